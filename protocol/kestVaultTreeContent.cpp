#include "protocol/kestVaultTreeContent.h"
#include "protocol/kestFailureCodes.h"
#include "protocol/kestReplyCodes.h"

#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CTime.h"

#include <algorithm>
#include <functional>
#include <new>

namespace {


// Runs the reads and gives the code of whatever stopped them. Archive and
// file errors, and a tree or list the server could not have meant, all say
// the bytes that came are not a usable answer.
int codeOf(const std::function<void()>& reads)
{
    using namespace kestReplyCodes;
    return RunForFailureCode(reads, {kMemory, kCommunication, kCommunication, kCommunication, kCommunication,
                                     kCommunication});
}

} // namespace

int kestVaultTreeContent::Read(CArchive& ar, kestTreeItem& root, CTime* time, kestProjects* firstProject,
                               kestGlobalSettings* settings)
{
    CTime localTime;
    kestProjects localProject;
    kestGlobalSettings localSettings;
    kestProjects& projects = firstProject ? *firstProject : localProject;
    const int code = codeOf([&] {
        ar >> (time ? *time : localTime);
        root.SerializeTree(ar);
        kestProjects::ReceiveList(ar, projects);
        (settings ? *settings : localSettings).Serialize(ar);
    });
    kestProjects::DeleteList(localProject);
    return code;
}

int kestVaultTreeContent::ReadResultAndTree(CArchive& ar, qint32& result, kestTreeItem& root)
{
    return codeOf([&] {
        ar >> result;
        if (result == 0)
            root.SerializeTree(ar);
    });
}
