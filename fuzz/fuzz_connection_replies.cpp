// The readers of the request port's positional answers, the start-up status,
// the vault tree's containers, the previews and every data-port answer: one
// operation of the connection reads the fuzz bytes as the server's reply.
//
// Input: byte 0 chooses the operation, the rest is what the server sends
// (after the header exchange on the request port, from the first byte on the
// data port).

#include "model/kestAcadDrawingData.h"
#include "model/kestArrayOfCStringArrays.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestDeleteRevInfo.h"
#include "model/kestDocRevInfo2.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestDocumentSummary.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestPropertyInfo.h"
#include "model/kestQvOleMappingInfo.h"
#include "model/kestRevisionInfo.h"
#include "model/kestStatusInfo.h"
#include "model/kestStatusSet.h"
#include "model/kestTreeItem.h"
#include "model/kestUserInfo.h"
#include "model/kestVaultStatusInfo.h"
#include "platform/CMemFile.h"
#include "platform/CStringArray.h"
#include "platform/CTime.h"
#include "protocol/kestPreviewInfo.h"
#include "protocol/kestPreviewWindow.h"
#include "readers/kestPreviewRenderer.h"

#include "ReplayConnection.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using Operation = std::function<void(ReplayConnection&)>;

// Returns the same list on every call, built on the first. Inputs pick an entry by position, so
// inserting or reordering entries changes which operation each saved corpus input reaches.
const std::vector<Operation>& operations()
{
    static const std::vector<Operation> all = {
        // The start-up status and the vault tree's containers.
        [](ReplayConnection& c) {
            // Each call opens its own socket pair preloaded with the whole reply, so these calls,
            // like every call that reads an answer in the lambdas below, see the same bytes from
            // the start.
            int ready, low, high, position, phase, code;
            c.GetServerStartupStatus(ready, low, high, position, phase, code);
        },
        [](ReplayConnection& c) {
            kestTreeItem root;
            kestProjects projects;
            kestGlobalSettings settings;
            CStringArray first, second;
            CTime time;
            int code = 0;
            // What the reply built into the tree and the project list is handed to DeleteTree and
            // DeleteList before the lambda ends, so each run finishes without keeping that data.
            c.GetVaultTree(0, time, &root, &projects, &settings, first, second, code);
            kestProjects::DeleteList(projects);
            kestTreeItem::DeleteTree(&root, false);
        },
        [](ReplayConnection& c) {
            kestTreeItem root;
            CStringArray list;
            int code = 0;
            c.GetWholeVaultTree(&root, list, code);
            kestTreeItem::DeleteTree(&root, false);
        },
        [](ReplayConnection& c) {
            kestProjects projects;
            int code = 0;
            c.GetProjectList(&projects, code);
            kestProjects::DeleteList(projects);
        },
        [](ReplayConnection& c) {
            kestGlobalSettings settings;
            int code = 0;
            c.GetGlobalSettings(&settings, code);
        },
        // The data port.
        [](ReplayConnection& c) {
            CMemFile file;
            qint64 t1, t2;
            int code = 0;
            // Goes through openDataSocket, which reports nothing handed over and returns a paired
            // socket, so the answer is read from its first byte with no request-port header
            // exchange in front.
            c.GetDocumentFile("d", "A", "P", &file, nullptr, t1, t2, code);
        },
        [](ReplayConnection& c) {
            CMemFile file;
            qint64 t1, t2;
            int code = 0;
            c.GetAssociatedFile("d", "A", "pdf", "P", &file, nullptr, t1, t2, code);
        },
        [](ReplayConnection& c) {
            CMemFile file;
            int code = 0;
            c.DownloadUpdater(&file, nullptr, code);
        },
        [](ReplayConnection& c) {
            int version, extra, code;
            QString text1, text2;
            // The three readers parse the same reply one after another, each into the same
            // outputs, so a later reader starts from whatever an earlier one left in them.
            c.GetServerVersion(2, version, code);
            c.GetServerVersionEx(2, version, extra, text1, code);
            c.GetServerVersionInfo(2, version, text1, text2, extra, code);
        },
        [](ReplayConnection& c) {
            CMemFile source;
            // Writing leaves the position at the end; seeking back to 0 lets the check-in read the
            // four bytes from the start rather than finding nothing left to send.
            source.Write("part", 4);
            source.Seek(0, CFile::begin);
            kestDocRevInfo2 record;
            int code = 0;
            c.CheckInDocument("d", "A", "P", "note", 1, 1, &record, 0, QString(), false, &source, nullptr, code);
        },
        // The positional exchanges.
        [](ReplayConnection& c) {
            kestDocumentSummary summary;
            int code = 0;
            c.GetDocumentSummary("d", "P", &summary, code);
        },
        [](ReplayConnection& c) {
            qint32 size = 0, type = 0;
            QByteArray data;
            int code = 0;
            // One buffer and size serve all three readers, so the PXV readers get whatever the
            // bitmap reader left in them.
            c.GetPreviewBitmap("d", "A", "c", "P", size, type, data, code);
            c.GetPXVFile("d", "A", data, size, code);
            c.GetPXVFile2("d", "A", data, size, code);
        },
        [](ReplayConnection& c) {
            kestUserInfo user;
            c.GetUserInfo("u", &user);
            // Writes back the record exactly as the reply built it, so the writer meets every
            // shape the reader accepts.
            c.SetUserInfo(&user);
        },
        [](ReplayConnection& c) {
            kestDocumentInfo2 info;
            int code = 0;
            c.GetDocumentInfo("d", true, &info, code);
        },
        [](ReplayConnection& c) {
            kestDeleteRevInfo info;
            info.m_Project = "P";
            // RestoreRev gets the same record after DeleteRev has read into it.
            c.DeleteRev(&info);
            c.RestoreRev(&info);
        },
        [](ReplayConnection& c) {
            kestCustPropDefsInfo defs;
            int code = 0;
            c.GetCustPropInfo(&defs, code);
            c.GetCustPropInfoAlt(&defs, code);
        },
        [](ReplayConnection& c) {
            kestStatusInfo workflow;
            int code = 0;
            c.GetStatusInfo(&workflow, code);
        },
        [](ReplayConnection& c) {
            QString name = "d";
            c.RenameDoc("P", "d", name);
            bool flag = false;
            int code = 0;
            c.IsTopLevel("d", flag);
            c.GetHasAssociatedFile("d", "pdf", "A", flag, code);
        },
        [](ReplayConnection& c) {
            kestAcadDrawingDataMap map;
            kestAcadTitleBlockOptions options;
            c.GetAcadDrawingInfo(&map, &options);
        },
        [](ReplayConnection& c) {
            QStringList users, groups;
            c.GetGroups(groups);
            c.GetGroupUsers("g", users, groups);
        },
        [](ReplayConnection& c) {
            kestQvOleMappingInfo mapping;
            c.GetQvMappingInfo(&mapping);
            c.GetOleMappingInfo(&mapping);
        },
        [](ReplayConnection& c) {
            kestPropertyInfo info;
            c.GetPropertyInfo("d", "A", "c", &info);
        },
        [](ReplayConnection& c) {
            int value = 0;
            bool flag = false;
            QString text;
            c.GetTreeUpdateMode(value);
            c.GetDocStatus("d", "A", text, flag);
            c.GetUpdateStamp("d", "A", value);
            c.GetRevisionLevel("A", value, flag);
            c.CanVaultUseDirectory("/v", flag);
            c.GetTavrinVersion("d", "A", value);
        },
        [](ReplayConnection& c) {
            kestVaultStatusInfo status;
            c.GetVaultStatus(&status);
            kestRevSchemeInfo scheme;
            c.GetRevSchemeInfo(&scheme);
        },
        [](ReplayConnection& c) {
            kestDocRevInfo2 info;
            c.GetDocumentRevInfo("d", "A", &info);
        },
        [](ReplayConnection& c) {
            QList<kestError> results;
            // The two lists have two entries each, so the readers expect answers for two
            // documents.
            c.ArrayValidateStatusValue({"d", "e"}, {"s", "t"}, results);
            kestArrayValidStatuses statuses;
            c.ArrayValidStatuses({"d", "e"}, &statuses);
        },
        [](ReplayConnection& c) {
            QString path;
            c.GetDocFullPath("d", path, {"hidden"});
            kestResponseInfo response;
            c.GetWhereUsed("d", "A", "P", &response);
            kestResponseInfo access;
            c.GetDocAccessInfo("d", &access);
        },
        // The previews, drawn by the program's own drawer.
        [](ReplayConnection& c) {
            // The drawer is a local of this lambda; setting the connection's drawer back to
            // nullptr before the lambda returns keeps the connection from holding a pointer to it
            // after it is gone.
            kestPreviewRenderer drawer;
            c.SetPreviewDrawer(&drawer);
            // The window's 64x48 size matches the width and height passed to each preview call
            // below.
            kestPreviewWindow window(QSize(64, 48));
            kestPreviewInfo info;
            kestPreviewBitmap bitmap;
            int code = 0;
            c.GetPreviewInfo("d", "A", "c", &window, &info, 64, 48, 2, code);
            c.DrawPreview("d", "A", "c", "P", &window, bitmap, 64, 48, 2, code);
            c.GetPreviewInfoAlt("d", "A", "c", "P", &window, 64, 48, info, code);
            c.SetPreviewDrawer(nullptr);
        },
        [](ReplayConnection& c) {
            kestStatusSet set;
            int code = 0;
            c.SetStatusSet(&set, code);
            kestError error;
            c.Login(error);
        },
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An empty input has no selector byte. A one-byte input still runs, with an empty reply.
    if (size < 1)
        return 0;
    const std::vector<Operation>& all = operations();
    // The reply is everything after the selector byte, and every socket the connection opens gets
    // a full copy of it.
    ReplayConnection connection(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    // The address and port are never dialled: Connect is overridden to return a paired socket
    // instead.
    connection.Init("127.0.0.1", 1, 2, "u", "p", 2, 0);
    // There are 29 operations, so byte 30 picks entry 1 (the vault tree) and byte 0 the start-up
    // status. Since 256 = 29·8 + 24, entries 0 to 23 are each reached by nine byte values and
    // entries 24 to 28 by eight.
    all[data[0] % all.size()](connection);
    return 0;
}
