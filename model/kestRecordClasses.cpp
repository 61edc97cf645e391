#include "model/kestRecordClasses.h"

#include "model/kestCustPropReserved.h"
#include "model/kestDocumentTreeItem.h"
#include "model/kestGlobalSettings.h"
#include "model/kestLinkTreeItem.h"
#include "model/kestProjectInfo.h"
#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "platform/CObject.h"

void RegisterRecordClasses()
{
    // In the order the archive's class list has always had them; the records
    // of the file-data table and the request header join the list in their
    // places from their own folders.
    const CRuntimeClass* classes[] = {
        RUNTIME_CLASS(kestProjectInfo),
        RUNTIME_CLASS(kestGlobalSettings),
        RUNTIME_CLASS(kestProjects),
        RUNTIME_CLASS(kestTreeItem),
        RUNTIME_CLASS(kestDocumentTreeItem),
        RUNTIME_CLASS(kestLinkTreeItem),
    };
    for (const CRuntimeClass* cls : classes)
        CRuntimeClass::Register(cls);
    GetCustPropReserved();
}
