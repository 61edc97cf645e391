// The positional operations of the request-port connection against scripted
// peers on loopback: what each sends, what it hands back, and how failures
// become codes without anything escaping.

#include "model/kestDeleteRevInfo.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestUserInfo.h"
#include "model/kestVaultStatusInfo.h"
#include "platform/CException.h"
#include "protocol/XMLStore.h"
#include "protocol/kestConnection.h"
#include "protocol/kestPreviewDrawer.h"
#include "protocol/kestPreviewInfo.h"
#include "protocol/kestPreviewWindow.h"
#include "protocol/kestRequestInfoNoParams.h"
#include "protocol/kestResponseInfo.h"
#include "support/RequestPeer.h"
#include "support/FakePreviewDrawer.h"
#include "support/LoopbackPeer.h"
#include "support/WireBytes.h"

#include <QList>

#include <gtest/gtest.h>

#include <mutex>
#include <new>

namespace {

// Err 0 and an empty text: the start of an accepting reply, before the operation's own fields.
const QByteArray kOk = Le32(0) + Wstr("");

// A server that accepts the header and answers every body with the next
// reply of its list; it keeps the headers and bodies it received.
class ScriptedServer
{
public:
    // The header reply carries headerErr, with the text "refused" when it is nonzero; on a refusal
    // no body is read and an empty body is recorded. Otherwise the reply for connection index is
    // m_replies.value(index), an empty QByteArray once the list runs out, and mid(4) stores the
    // body without its length prefix.
    explicit ScriptedServer(QList<QByteArray> replies, int headerErr = 0)
        : m_replies(std::move(replies)), m_peer([this, headerErr](int fd, int index) {
              const QByteArray header = peer::ReceiveBlock(fd);
              peer::Send(fd, block(Le32(headerErr) + Wstr(headerErr ? "refused" : "")));
              QByteArray body;
              if (headerErr == 0) {
                  body = peer::ReceiveBlock(fd).mid(4);
                  peer::Send(fd, block(m_replies.value(index)));
              }
              // The lists are shared with the test's readers, so the handler appends under the
              // same mutex.
              std::lock_guard<std::mutex> lock(m_mutex);
              m_headers << header;
              m_bodies << body;
          })
    {
    }

    quint16 Port() const { return m_peer.Port(); }
    int Accepted() const { return m_peer.Accepted(); }
    QList<QByteArray> Bodies()
    {
        // Waits for every accepted connection's handler to finish, so no body is still missing
        // from the copy.
        m_peer.WaitHandled(m_peer.Accepted());
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bodies;
    }
    // The Project field of a received header (user "ab", password "p").
    QByteArray HeaderProject(int index)
    {
        m_peer.WaitHandled(index + 1);
        std::lock_guard<std::mutex> lock(m_mutex);
        // Skips the 4-byte length, the 12-byte user field of "ab" and the 10-byte password field
        // of "p"; the project field is two ints, the second its text's byte count, so "P" gives 8
        // + 2 = 10 bytes.
        const QByteArray project = m_headers.value(index).mid(4 + 12 + 10);
        // A header shorter than that returns what is there rather than reading a count past its
        // end.
        if (project.size() < 8)
            return project;
        return project.left(8 + qFromLittleEndian<qint32>(project.constData() + 4));
    }

private:
    QList<QByteArray> m_replies;
    std::mutex m_mutex;
    QList<QByteArray> m_headers;
    QList<QByteArray> m_bodies;
    // Declared last so it is built after the replies, the mutex and the lists its handler uses.
    LoopbackPeer m_peer;
};

} // namespace

// A whole document answer with the given code.
QByteArray documentReply(int code)
{
    // A kestDocumentInfo2 for doc "doc" carrying the given error code, written through XMLStore as
    // a reply body.
    kestDocumentInfo2 info;
    info.SetError(code, QString());
    info.SetDoc("doc");
    XMLStore out(XMLStore::modeWrite);
    info.Write(out);
    return out.GetBytes();
}

TEST(kestConnectionXmlOperations, DocumentInfoIsAskedOnceMoreOn48)
{
    const struct
    {
        const char* name;
        QList<QByteArray> replies;
        int code;
        // Connections made: a 48 earns exactly one more, a second 48 is final, and other codes
        // earn none.
        int exchanges;
    } cases[] = {
        {"48 then success", {documentReply(48), documentReply(0)}, 0, 2},
        {"a second 48 is final", {documentReply(48), documentReply(48)}, 48, 2},
        {"another code is not retried", {documentReply(5)}, 5, 1},
    };
    for (const auto& c : cases) {
        ScriptedServer server(c.replies);
        kestConnection connection;
        initLoopback(connection, server.Port());
        kestDocumentInfo2 info;
        int code = -1;
        EXPECT_EQ(connection.GetDocumentInfo("doc", true, &info, code), c.code == 0) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(info.GetDoc(), "doc") << c.name;
        const QList<QByteArray> bodies = server.Bodies();
        ASSERT_EQ(bodies.size(), c.exchanges) << c.name;
        // Each retry repeats the same body: the document text and the true flag as 1.
        for (const QByteArray& body : bodies)
            EXPECT_EQ(body.toHex(), (Wstr("doc") + Le32(1)).toHex()) << c.name;
    }
}

TEST(kestConnectionXmlOperations, StatusValidationReplacesTheCallersList)
{
    // Two results follow: code 0 with an empty text, then code 12 with its text; they replace the
    // caller's three entries.
    ScriptedServer server({Le32(2) + Le32(0) + Wstr("") + Le32(12) + Wstr("not allowed")});
    kestConnection connection;
    initLoopback(connection, server.Port());
    QList<kestError> results{kestError(99), kestError(98), kestError(97)};
    const kestError error = connection.ArrayValidateStatusValue({"a", "b"}, {"s", "t"}, results);
    EXPECT_EQ(error.GetCode(), 0);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1].GetCode(), 12);
    // The per-document texts are data, not the exchange's message.
    EXPECT_EQ(results[1].GetErrorMessage(), "not allowed");
    EXPECT_EQ(server.Bodies().value(0).toHex(), (WstrList({"a", "b"}) + WstrList({"s", "t"})).toHex());

    // Unequal lists never reach the server.
    EXPECT_EQ(connection.ArrayValidateStatusValue({"a", "b"}, {"s"}, results).GetCode(), 13);
    // Still one connection: the mismatched call failed with 13 before connecting.
    EXPECT_EQ(server.Accepted(), 1);
}

TEST(kestConnectionXmlOperations, VaultStatusReplacesTheCallersRecord)
{
    ScriptedServer server({Le32(0) + Wstr("done") + Le32(10) + Le32(10) + Le32(0) + Wstr("")});
    kestConnection connection;
    initLoopback(connection, server.Port());
    kestVaultStatusInfo status;
    // m_Request is the body sent, 85 as one int; the reply then overwrites the record, leaving
    // m_Request 0 and the old error 3 gone.
    status.m_Request = 85;
    status.SetError(kestError(3, "old"));
    EXPECT_EQ(connection.GetVaultStatus(&status).GetCode(), 0);
    EXPECT_EQ(status.m_Request, 0);
    QString value;
    status.GetValue(value);
    EXPECT_EQ(value, "done");
    kestError error;
    status.GetError(error);
    EXPECT_EQ(error.GetCode(), 0);
    EXPECT_EQ(server.Bodies().value(0).toHex(), Le32(85).toHex());
}

TEST(kestConnectionXmlOperations, AssociatedFileQuestionIsTrimmedOrRefused)
{
    ScriptedServer server({kOk + Le32(1), Le32(7) + Wstr("") + Le32(1)});
    kestConnection connection;
    initLoopback(connection, server.Port());
    bool has = false;
    int code = -1;
    EXPECT_TRUE(connection.GetHasAssociatedFile(" d ", "\tpdf", "B ", has, code));
    EXPECT_TRUE(has);
    // Each argument is trimmed before it goes out, and the body puts the revision before the
    // extension: 129, "d", "B", "pdf".
    EXPECT_EQ(server.Bodies().value(0).toHex(), (Le32(129) + Wstr("d") + Wstr("B") + Wstr("pdf")).toHex());

    // A server code other than 0 leaves the flag false whatever it sent.
    EXPECT_FALSE(connection.GetHasAssociatedFile("d", "pdf", "B", has, code));
    EXPECT_EQ(code, 7);
    EXPECT_FALSE(has);

    // Arguments that are empty or blank after trimming fail with 13 and open no connection,
    // keeping Accepted at 2.
    for (const auto& [doc, ext, rev] : {std::tuple{"d", "pdf", "  "}, {"", "pdf", "B"}, {"d", " ", "B"}}) {
        EXPECT_FALSE(connection.GetHasAssociatedFile(doc, ext, rev, has, code));
        EXPECT_EQ(code, 13);
    }
    EXPECT_EQ(server.Accepted(), 2);
}

TEST(kestConnectionXmlOperations, GroupListsOnFailure)
{
    // The header refusal: groups are emptied, members are left alone.
    ScriptedServer server({}, 5);
    kestConnection connection;
    initLoopback(connection, server.Port());
    QStringList groups{"old"};
    EXPECT_EQ(connection.GetGroups(groups).GetCode(), 5);
    EXPECT_TRUE(groups.isEmpty());

    QStringList users{"u"}, memberGroups{"g"};
    EXPECT_EQ(connection.GetGroupUsers("team", users, memberGroups).GetCode(), 5);
    EXPECT_EQ(users, QStringList{"u"});
    EXPECT_EQ(memberGroups, QStringList{"g"});
}

TEST(kestConnectionXmlOperations, GroupMembersArriveOnSuccess)
{
    // Reply: Err 0, the text "hello", then the user list and the group list, which replace the
    // caller's stale entries.
    ScriptedServer server({Le32(0) + Wstr("hello") + WstrList({"u1", "u2"}) + WstrList({"g1"})});
    kestConnection connection;
    initLoopback(connection, server.Port());
    QStringList users{"stale"}, groups{"stale"};
    const kestError error = connection.GetGroupUsers("team", users, groups);
    EXPECT_EQ(error.GetCode(), 0);
    // No server message reaches the caller.
    EXPECT_EQ(error.GetErrorMessage(), "");
    EXPECT_EQ(users, QStringList({"u1", "u2"}));
    EXPECT_EQ(groups, QStringList{"g1"});
    EXPECT_EQ(server.Bodies().value(0).toHex(), Wstr("team").toHex());
}

TEST(kestConnectionXmlOperations, RestoreReplacesTheMissingFolders)
{
    // The first restore reports two missing folders, the second a count of 0, which empties the
    // list again.
    ScriptedServer server({kOk + WstrList({"/a", "/b"}), kOk + Le32(0)});
    kestConnection connection;
    initLoopback(connection, server.Port());
    kestDeleteRevInfo info;
    info.m_Project = "p";
    info.m_Doc = "d";
    info.m_Revs = {"A"};
    info.m_RestoreData = {"ignored"};
    info.m_MissingDirs = {"stale"};
    EXPECT_EQ(connection.RestoreRev(&info).GetCode(), 0);
    EXPECT_EQ(info.m_MissingDirs, QStringList({"/a", "/b"}));
    EXPECT_EQ(connection.RestoreRev(&info).GetCode(), 0);
    EXPECT_TRUE(info.m_MissingDirs.isEmpty());
    // The restore data and missing folders always go out empty.
    EXPECT_EQ(server.Bodies().value(0).toHex(),
              (Le32(73) + Wstr("p") + Wstr("d") + WstrList({"A"}) + Le32(0) + Le32(0)).toHex());
}

TEST(kestConnectionXmlOperations, RenameTrimsTheCallersNewName)
{
    ScriptedServer server({kOk});
    kestConnection connection;
    initLoopback(connection, server.Port());
    QString newName = "  e.prt ";
    // The trimmed name goes into the body and back into the caller's variable.
    EXPECT_EQ(connection.RenameDoc("p", "d.prt", newName).GetCode(), 0);
    EXPECT_EQ(newName, "e.prt");
    EXPECT_EQ(server.Bodies().value(0).toHex(),
              (Le32(70) + Wstr("p") + Wstr("d.prt") + Wstr("e.prt")).toHex());
}

TEST(kestConnectionXmlOperations, ThePreviewSetsTheCurrentProjectAndHandsOverTheBytes)
{
    // Reply: Err 0, type 3, size 4, then a counted block of the four bytes handed back in data;
    // the second reply is server code 41 with zeroed fields.
    ScriptedServer server({kOk + Le32(3) + Le32(4) + Le32(4) + QByteArray("\x89PNG", 4),
                           Le32(41) + Wstr("") + Le32(0) + Le32(0)});
    kestConnection connection;
    initLoopback(connection, server.Port());
    qint32 size = 0, type = -1;
    QByteArray data;
    int code = -1;
    EXPECT_TRUE(connection.GetPreviewBitmap("d", "B", "c", "P", size, type, data, code));
    EXPECT_EQ(type, 3);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(data, QByteArray("\x89PNG", 4));
    // The project argument goes into the header and stays as the connection's current project.
    EXPECT_EQ(server.HeaderProject(0).toHex(), Wstr("P").toHex());
    EXPECT_EQ(connection.GetProject(), "P");

    EXPECT_FALSE(connection.GetPreviewBitmap("d", "B", "c", "", size, type, data, code));
    EXPECT_EQ(code, 41);
    // On failure type is reset to 0 and data emptied, not left from the first call.
    EXPECT_EQ(type, 0);
    EXPECT_TRUE(data.isEmpty());
}

TEST(kestConnectionXmlOperations, ViewerFilesRunTheirOwnExchange)
{
    // The viewer replies have no text after the result word: result, 1, size 3, a count of 3 and
    // the bytes; the second reply is only a result of 6.
    ScriptedServer server({Le32(0) + Le32(1) + Le32(3) + Le32(3) + QByteArray("pxv"), Le32(6)});
    kestConnection connection;
    initLoopback(connection, server.Port());
    QByteArray data;
    qint32 size = 0;
    int code = -1;
    EXPECT_TRUE(connection.GetPXVFile("d", "B", data, size, code));
    EXPECT_EQ(data, QByteArray("pxv"));
    EXPECT_EQ(size, 3);
    EXPECT_FALSE(connection.GetPXVFile2("d", "B", data, size, code));
    EXPECT_EQ(code, 6);
    EXPECT_TRUE(data.isEmpty());
    // GetPXVFile sends only the document and the revision.
    EXPECT_EQ(server.Bodies().value(0).toHex(), (Wstr("d") + Wstr("B")).toHex());

    EXPECT_FALSE(connection.GetPXVFile("", "B", data, size, code));
    EXPECT_EQ(code, 13);
    // The empty document fails with 13 without a third connection.
    EXPECT_EQ(server.Accepted(), 2);
}

namespace {

// A response whose read throws what the case gives it.
class ThrowingResponse : public kestResponseInfo
{
public:
    // Reads the store through kestResponseInfo first, so the raise happens after a whole reply was
    // read.
    explicit ThrowingResponse(std::function<void()> raise) : m_raise(std::move(raise)) {}
    int Read(XMLStore& store) override
    {
        kestResponseInfo::Read(store);
        m_raise();
        return 1;
    }

private:
    std::function<void()> m_raise;
};

// A framework exception of no specific kind, expected to end as 40 like the archive and file ones.
class OtherFrameworkException : public CException
{
public:
    QString GetErrorMessage() const override { return "other"; }
};

} // namespace

TEST(kestConnectionXmlOperations, NothingEscapesAndNothingMissingIsTouched)
{
    const struct
    {
        const char* name;
        std::function<void()> raise;
        // Memory and allocation failures give 1, archive, file and other framework exceptions 40,
        // and a thrown int becomes the code itself.
        int code;
    } cases[] = {
        {"memory", [] { throw new CMemoryException(); }, 1},
        {"archive", [] { throw new CArchiveException(CArchiveException::endOfFile); }, 40},
        {"file", [] { throw new CFileException(CFileException::endOfFile, 0); }, 40},
        {"another framework exception", [] { throw new OtherFrameworkException(); }, 40},
        {"allocation", [] { throw std::bad_alloc(); }, 1},
        {"a thrown code", [] { throw 44; }, 44},
    };
    for (const auto& c : cases) {
        ScriptedServer server({kOk});
        kestConnection connection;
        initLoopback(connection, server.Port());
        kestRequestInfoNoParams request(74);
        ThrowingResponse response(c.raise);
        int code = -1;
        // Nothing thrown by the response's Read may leave RunRequest.
        EXPECT_NO_THROW(EXPECT_FALSE(connection.RunRequest(&request, &response, code))) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
    }

    ScriptedServer server({});
    kestConnection connection;
    initLoopback(connection, server.Port());
    int code = -1;
    kestRequestInfoNoParams request(74);
    // Null outputs are refused before connecting: 1 from RunRequest and GetDocumentInfo, false
    // from the two bool calls, 13 from the rest, with Accepted at 0.
    EXPECT_FALSE(connection.RunRequest(&request, nullptr, code));
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(connection.GetDocumentInfo("d", nullptr, code));
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(connection.GetWhereUsed("d", "B", "p", nullptr));
    EXPECT_FALSE(connection.GetDocAccessInfo("d", nullptr));
    EXPECT_EQ(connection.GetUserInfo("u", nullptr).GetCode(), 13);
    EXPECT_EQ(connection.GetVaultStatus(nullptr).GetCode(), 13);
    EXPECT_EQ(connection.DeleteRev(nullptr).GetCode(), 13);
    EXPECT_EQ(connection.RestoreRev(nullptr).GetCode(), 13);
    EXPECT_EQ(server.Accepted(), 0);
}

TEST(kestConnectionXmlOperations, UserInfoIsClearedThenFilled)
{
    kestUserInfo sent;
    sent.m_UserName = "kim";
    sent.m_IsAdmin = true;
    XMLStore out(XMLStore::modeWrite);
    sent.Write(out);
    // The first reply holds Err 0, an int 1 and the user record written through XMLStore; the
    // second is code 9 with a 0.
    ScriptedServer server({kOk + Le32(1) + out.GetBytes(), Le32(9) + Wstr("") + Le32(0)});
    kestConnection connection;
    initLoopback(connection, server.Port());
    kestUserInfo info;
    EXPECT_EQ(connection.GetUserInfo("kim", &info).GetCode(), 0);
    EXPECT_EQ(info.m_UserName, "kim");
    EXPECT_TRUE(info.m_IsAdmin);
    // A failed read still leaves a cleared record, never the old user.
    EXPECT_EQ(connection.GetUserInfo("kim", &info).GetCode(), 9);
    EXPECT_EQ(info.m_UserName, "");
    EXPECT_EQ(server.Bodies().value(0).toHex(), Wstr("kim").toHex());
}

namespace {

QByteArray previewReply(qint32 kind, const QByteArray& data)
{
    // Kind and byte count, then a counted block of the bytes only when there are any;
    // previewReply(1, "ok") is kOk, 1, 2, 2, "ok".
    return kOk + Le32(kind) + Le32(qint32(data.size())) +
           (data.isEmpty() ? QByteArray() : Le32(data.size()) + data);
}

} // namespace

TEST(kestConnectionXmlOperations, PreviewsAreDecodedIntoTheHolder)
{
    const struct
    {
        const char* name;
        QByteArray reply;
        bool result;
        // Kinds 1 and 3 both end as kindBitmap, 2 as kindMetafile; a payload that does not draw or
        // form a metafile, a 0 kind or a server error ends as kindNone.
        int kind;
    } cases[] = {
        {"a bitmap that draws", previewReply(1, "ok"), true, kestPreviewInfo::kindBitmap},
        {"an encoded picture that draws", previewReply(3, "ok"), true, kestPreviewInfo::kindBitmap},
        {"a bitmap that does not draw holds nothing", previewReply(1, "bad"), false,
         kestPreviewInfo::kindNone},
        {"metafile bits", previewReply(2, "wmf"), true, kestPreviewInfo::kindMetafile},
        {"bits that form no metafile", previewReply(2, "xyz"), false, kestPreviewInfo::kindNone},
        {"no preview", previewReply(0, ""), true, kestPreviewInfo::kindNone},
        {"a server error", Le32(41) + Wstr("") + Le32(0) + Le32(0), false, kestPreviewInfo::kindNone},
    };
    for (const auto& c : cases) {
        ScriptedServer server({c.reply});
        kestConnection connection;
        initLoopback(connection, server.Port());
        FakePreviewDrawer drawer;
        connection.SetPreviewDrawer(&drawer);
        connection.SetProject("P");
        kestPreviewWindow window(QSize(10, 10));
        kestPreviewInfo info;
        int code = -1;
        EXPECT_EQ(connection.GetPreviewInfo("d", "B", "c", &window, &info, 10, 10, 1, code), c.result)
            << c.name;
        EXPECT_EQ(info.m_nKind, c.kind) << c.name;
        // m_bitmap holds an image only when the kind is kindBitmap.
        EXPECT_EQ(info.m_bitmap.IsNull(), c.kind != kestPreviewInfo::kindBitmap) << c.name;
        // The preview always goes out under an empty project, which stays.
        EXPECT_EQ(server.HeaderProject(0).toHex(), Wstr("").toHex()) << c.name;
        EXPECT_EQ(connection.GetProject(), "") << c.name;
    }

    kestConnection connection;
    initLoopback(connection, peer::DeadPort());
    int code = -1;
    // Null window and info fail with 13 before the dead port is tried.
    EXPECT_FALSE(connection.GetPreviewInfo("d", "B", "c", nullptr, nullptr, 10, 10, 1, code));
    EXPECT_EQ(code, 13);
}

TEST(kestConnectionXmlOperations, DrawPreviewReportsWhetherItDrew)
{
    ScriptedServer server(
        {previewReply(1, "ok"), previewReply(1, "bad"), Le32(7) + Wstr("") + Le32(0) + Le32(0)});
    kestConnection connection;
    initLoopback(connection, server.Port());
    FakePreviewDrawer drawer;
    connection.SetPreviewDrawer(&drawer);
    kestPreviewWindow window(QSize(10, 10));
    kestPreviewBitmap bitmap;
    int code = -1;
    EXPECT_TRUE(connection.DrawPreview("d", "B", "c", "P", &window, bitmap, 10, 10, 1, code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(bitmap.IsNull());
    // The drawer was handed the two bytes of "ok".
    EXPECT_EQ(drawer.sizes.value(0), 2);
    EXPECT_FALSE(connection.DrawPreview("d", "B", "c", "P", &window, bitmap, 10, 10, 1, code));
    // A bitmap that does not draw gives code 1 even though the server answered 0.
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(connection.DrawPreview("d", "B", "c", "P", &window, bitmap, 10, 10, 1, code));
    EXPECT_EQ(code, 7);
    // The drawer ran for the two replies with data, not for the server's 7.
    EXPECT_EQ(drawer.kinds.size(), 2);
    // DrawPreview's project "P" goes into the header, unlike GetPreviewInfo's.
    EXPECT_EQ(server.HeaderProject(0).toHex(), Wstr("P").toHex());
}
