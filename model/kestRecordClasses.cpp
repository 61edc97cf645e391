/*
 * Registers the runtime class of each archived record type, in a fixed order, and then calls
 * GetCustPropReserved. A record type left out of the array gets no registration from this
 * function.
 */
#include "model/kestRecordClasses.h"

#include "model/kestCatalogStatus.h"
#include "model/kestCustPropReserved.h"
#include "model/kestDeleteRevInfo.h"
#include "model/kestDocumentSummary.h"
#include "model/kestDocumentTreeItem.h"
#include "model/kestFileData.h"
#include "model/kestGlobalSettings.h"
#include "model/kestLinkTreeItem.h"
#include "model/kestProjectInfo.h"
#include "model/kestProjects.h"
#include "model/kestRevisionInfo.h"
#include "model/kestServerInfo.h"
#include "model/kestTreeItem.h"
#include "model/kestVaultRepairInfo.h"
#include "model/kestVaultStartupInfo.h"
#include "platform/CObject.h"
#include "protocol/kestRequestHeader.h"

void RegisterRecordClasses()
{
    // In the order the archive's class list has always had them; the document
    // summary joins the list in its place, before the project settings.
    const CRuntimeClass* classes[] = {
        RUNTIME_CLASS(kestDocumentSummary),
        RUNTIME_CLASS(kestProjectInfo),      RUNTIME_CLASS(kestGlobalSettings),
        RUNTIME_CLASS(kestProjects),         RUNTIME_CLASS(kestFileData),
        RUNTIME_CLASS(kestTreeItem),         RUNTIME_CLASS(kestDocumentTreeItem),
        RUNTIME_CLASS(kestLinkTreeItem),     RUNTIME_CLASS(kestDeleteRevInfo),
        RUNTIME_CLASS(kestRevisionInfo),     RUNTIME_CLASS(kestServerInfo),
        RUNTIME_CLASS(kestVaultRepairInfo),  RUNTIME_CLASS(kestCatalogStatus),
        RUNTIME_CLASS(kestVaultStartupInfo), RUNTIME_CLASS(kestRequestHeader),
    };
    // Registration follows the array order, which the comment above ties to the archive's class
    // list.
    for (const CRuntimeClass* cls : classes)
        CRuntimeClass::Register(cls);
    // Called after all classes are registered; its return value is thrown away, so the call is
    // made only for its effect.
    GetCustPropReserved();
}
