#include "model/kestRecordClasses.h"

#include "model/kestCatalogStatus.h"
#include "model/kestCustPropReserved.h"
#include "model/kestDeleteRevInfo.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjectInfo.h"
#include "model/kestProjects.h"
#include "model/kestRevisionInfo.h"
#include "model/kestServerInfo.h"
#include "model/kestVaultRepairInfo.h"
#include "model/kestVaultStartupInfo.h"
#include "platform/CObject.h"

void RegisterRecordClasses()
{
    // In the order the archive's class list has always had them; the records
    // of the document tree, the file-data table and the request header join
    // the list in their places from their own folders.
    const CRuntimeClass* classes[] = {
        RUNTIME_CLASS(kestProjectInfo),      RUNTIME_CLASS(kestGlobalSettings),
        RUNTIME_CLASS(kestProjects),         RUNTIME_CLASS(kestDeleteRevInfo),
        RUNTIME_CLASS(kestRevisionInfo),     RUNTIME_CLASS(kestServerInfo),
        RUNTIME_CLASS(kestVaultRepairInfo),  RUNTIME_CLASS(kestCatalogStatus),
        RUNTIME_CLASS(kestVaultStartupInfo),
    };
    for (const CRuntimeClass* cls : classes)
        CRuntimeClass::Register(cls);
    GetCustPropReserved();
}
