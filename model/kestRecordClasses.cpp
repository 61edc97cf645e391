#include "model/kestRecordClasses.h"

#include "model/kestCustPropReserved.h"
#include "model/kestDocumentSummary.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjectInfo.h"
#include "model/kestProjects.h"
#include "platform/CObject.h"

void RegisterRecordClasses()
{
    // In the order the archive's class list has always had them; the records
    // of the document tree, the file-data table and the request header join
    // the list in their places from their own folders.
    const CRuntimeClass* classes[] = {
        RUNTIME_CLASS(kestDocumentSummary),
        RUNTIME_CLASS(kestProjectInfo),
        RUNTIME_CLASS(kestGlobalSettings),
        RUNTIME_CLASS(kestProjects),
    };
    for (const CRuntimeClass* cls : classes)
        CRuntimeClass::Register(cls);
    GetCustPropReserved();
}
