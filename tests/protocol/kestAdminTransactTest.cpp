/*
 * Drives kestAdminConnection against a scripted AdminPeer on loopback and checks, byte for byte,
 * what each admin call sends and how it turns the peer's reply into an error code and message.
 * Each case builds the expected parameter bytes from Le32, Wstr and WstrList pieces. It starts a
 * peer that answers with a fixed reply and points a fresh connection at it with initLoopback. It
 * then compares the returned error with the header, parameters and trailing bytes the peer saw.
 * Requests with a null argument or a failed validity check return 1 or 13 without the peer
 * accepting a connection. An unreachable port gives 41, and replies that are missing or cut short
 * give 40 with an empty message.
 */
#include "model/kestArrayOfCStringArrays.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestDeleteRevInfo.h"
#include "model/kestNotificationInfo.h"
#include "model/kestQvOleMappingInfo.h"
#include "model/kestRevisionInfo.h"
#include "model/kestStatusInfo.h"
#include "model/kestUserInfo.h"
#include "protocol/kestAdminConnection.h"
#include "protocol/kestRequestInfoNoParams.h"
#include "protocol/kestResponseInfo.h"
#include "support/AdminPeer.h"
#include "support/WireBytes.h"

namespace {

// A block of the positional value stream behind its length word.
class RefusingRequest : public kestRequestInfoNoParams
{
public:
    // The code 1050 is the same one the ordinary request uses later, so only IsValid differs.
    // Returning 0 makes Transact answer 13 without opening a connection.
    RefusingRequest() : kestRequestInfoNoParams(1050) {}
    int IsValid() const override { return 0; }
};

} // namespace

TEST(kestAdminTransact, UserRecordByteForByteAndTheServersAnswer)
{
    kestUserInfo user;
    user.m_UserName = "kim";
    user.m_Email = "k@x";
    user.m_IsAdmin = true;
    // Expected parameters for SetUserInfo: the code 1054, a leading word 1, and seven wide texts
    // of which only the first and third are filled. Unset fields therefore go out as empty
    // strings. A closing word 1 follows, the same value as m_IsAdmin set to true.
    const QByteArray request = block(Le32(1054) + Le32(1) + Wstr("kim") + Wstr("") + Wstr("k@x") + Wstr("") +
                                     Wstr("") + Wstr("") + Wstr("") + Le32(1));
    struct Case
    {
        const char* name;
        QByteArray reply;
        int code;
        QString message;
    };
    // Only a complete block holding a code word and a whole text counts as an answer. Every
    // shorter form collapses to 40 with an empty message, so a partly read code or text never
    // reaches the caller. The shorter forms range from no bytes at all, through a first word
    // claiming 40 bytes where only four follow, to a text cut before its count.
    const Case cases[] = {
        {"success", block(Le32(0) + Wstr("")), 0, ""},
        {"the server's code and text reach the caller", block(Le32(35) + Wstr("exists")), 35, "exists"},
        {"no block at all", {}, 40, ""},
        {"a block shorter than its length", Le32(40) + Le32(0), 40, ""},
        {"a block that ends inside the code", block(QByteArray(2, '\0')), 40, ""},
        {"an empty block", block({}), 40, ""},
        {"a block that ends before the text", block(Le32(0)), 40, ""},
        {"a text shorter than its count", block(Le32(0) + QByteArray::fromHex("fffeff05") + "a\0"), 40, ""},
    };
    for (const Case& c : cases) {
        // The second argument is the size of the expected parameter block, so the peer takes
        // exactly that much. Anything the connection sends beyond it lands in Seen.rest, which
        // must stay empty.
        AdminPeer peer([&](int) { return c.reply; }, int(request.size()));
        kestAdminConnection connection;
        initLoopback(connection, peer.Port());
        const kestError error = connection.SetUserInfo(user);
        EXPECT_EQ(error.GetErrorCode(), c.code) << c.name;
        EXPECT_EQ(error.GetErrorMessage(), c.message) << c.name;
        const Seen seen = peer.At(0);
        // The request code sits in the first header field, where 1e040000 is 1054 little-endian.
        // The last field is 1 here, while the lock test further down sees 0 once the lock is held.
        EXPECT_EQ(seen.header.toHex(), headerHex("1e040000", "00000000", "01000000")) << c.name;
        EXPECT_EQ(seen.parameters.toHex(), request.toHex()) << c.name;
        EXPECT_TRUE(seen.rest.isEmpty()) << c.name;
    }
}

TEST(kestAdminTransact, RefusalsBeforeAnythingIsSent)
{
    AdminPeer peer([](int) { return block(Le32(0) + Wstr("")); });
    kestAdminConnection connection;
    initLoopback(connection, peer.Port());
    kestRequestInfoNoParams request(1050);
    kestResponseInfo response;

    // A null response gives 1 with nowhere to store it. A null request also gives 1 and writes 1
    // into the response, leaving the message empty.
    EXPECT_EQ(connection.Transact(&request, nullptr), 1);
    EXPECT_EQ(connection.Transact(nullptr, &response), 1);
    EXPECT_EQ(response.GetErrorCode(), 1);
    EXPECT_TRUE(response.GetError().GetErrorMessage().isEmpty());

    RefusingRequest refusing;
    kestResponseInfo refused;
    // The refusal comes back twice, as the return value and as the response's code.
    EXPECT_EQ(connection.Transact(&refusing, &refused), 13);
    EXPECT_EQ(refused.GetErrorCode(), 13);
    // None of the three refusals opened a connection, so all of these checks run before
    // connecting.
    EXPECT_EQ(peer.Accepted(), 0);

    // The one exchange that does go out follows them all, on a usable connection.
    kestResponseInfo answered;
    // A valid request on the same connection still goes out, so the refusals left the connection
    // usable; 1a040000 is the code 1050.
    EXPECT_EQ(connection.Transact(&request, &answered), 0);
    EXPECT_EQ(peer.At(0).header.toHex(), headerHex("1a040000", "00000000", "01000000"));
}

TEST(kestAdminTransact, UnreachableServerAndTheLockMode)
{
    kestAdminConnection dead;
    initLoopback(dead, peer::DeadPort());
    // An unreachable port gives 41 whether the call returns a kestError or a bare int.
    const kestError error = dead.SetUserInfo(kestUserInfo());
    EXPECT_EQ(error.GetErrorCode(), 41);
    EXPECT_TRUE(error.GetErrorMessage().isEmpty());
    EXPECT_EQ(dead.SetRevisionInfo(kestRevisionInfo()), 41);

    // The positional requests carry the connection's mode, 0 while it holds the lock.
    const QList<QByteArray> replies = {Le32(0), block(Le32(0) + Wstr(""))};
    AdminPeer peer([&](int index) { return replies.value(index); });
    kestAdminConnection connection;
    initLoopback(connection, peer.Port());
    // ASSERT, because the mode field checked below drops to 0 only once the lock is held.
    ASSERT_EQ(connection.LockVault(), 0);
    kestRequestInfoNoParams request(1050);
    kestResponseInfo response;
    EXPECT_EQ(connection.Transact(&request, &response), 0);
    // At(1) is the Transact connection, the second after the lock's.
    EXPECT_EQ(peer.At(1).header.toHex(), headerHex("1a040000", "00000000", "00000000"));
}

// Every positional operation: the block it sends, and what it makes of the answer.
TEST(kestAdminTransact, PositionalOperationsByteForByte)
{
    // A successful reply starts with code 0 and an empty text, and rows append the operation's
    // outputs after it. block is applied only in the loop.
    const QByteArray ok = Le32(0) + Wstr("");
    kestUserInfo user;
    // m_Comment starts stale so the checks can see it emptied, both by a successful read and,
    // after the second row stales it again, by a refusal.
    user.m_Comment = "stale";
    kestCustPropDefsInfo defs;
    kestStatusInfo workflow;
    kestNotificationInfo notify;
    kestQvOleMappingInfo mapping;
    kestUnusedNonRevManagedDocsInfo unused;
    // The last three rows share revs and run in table order. GetRevData replaces m_ArchiveData
    // with a1, which DeleteRev then sends. RestoreRev sends no m_MissingDirs but fills it from the
    // answer.
    kestDeleteRevInfo revs;
    revs.m_Project = "P";
    revs.m_ArchiveData = QStringList{"old"};
    revs.m_RestoreData = QStringList{"old"};
    revs.m_Revs = QStringList{"A"};
    revs.m_MissingDirs = QStringList{"never sent"};
    // The user answer after the ok prefix is a word 1, seven texts in the order SetUserInfo sends
    // them, and a final word 1. The checks find the second text in m_DisplayName and m_IsAdmin
    // set.
    QByteArray userAnswer = Le32(1);
    for (const char* text : {"kim", "Kim", "k@x", "", "", "", ""})
        userAnswer += Wstr(text);
    userAnswer += Le32(1);

    struct Case
    {
        const char* name;
        std::function<kestError(kestAdminConnection&)> call;
        QByteArray request;
        QByteArray reply;
        int code;
        QString message;
        std::function<bool()> outputs;
    };
    // Several operations return a bare int, so code wraps it in kestError to let every row be
    // compared the same way, with an empty message.
    auto code = [](int value) { return kestError(value); };
    // Each row gives the call, the parameter bytes it must send before block is applied, the reply
    // body, the expected code and message, and an optional check of what the call wrote. The MSMQ
    // test and most reads send only their request code. GetUnusedNonRevManagedDocsInfo drops the
    // server's text, while a nonzero code such as 8 still lets GetRevData take the lists that
    // follow it.
    const Case cases[] = {
        {"user record read after clearing it", [&](auto& c) { return c.GetUserInfo("kim", user); },
         Wstr("kim"), ok + userAnswer, 0, "",
         [&] { return user.m_DisplayName == "Kim" && user.m_IsAdmin && user.m_Comment.isEmpty(); }},
        {"user record refused is still cleared",
         [&](auto& c) {
             // The previous row cleared the comment, so it is made stale again to show that a
             // refused read also clears the whole record.
             user.m_Comment = "stale";
             return c.GetUserInfo("nobody", user);
         },
         Wstr("nobody"), Le32(23) + Wstr("unknown") + Le32(0), 23, "unknown",
         [&] { return user.m_UserName.isEmpty() && user.m_Comment.isEmpty(); }},
        {"queue test brings its text", [&](auto& c) { return c.TestMSMQConnection(); }, Le32(1050),
         Le32(750) + Wstr("queue down"), 750, "queue down", nullptr},
        {"custom property definitions", [&](auto& c) { return code(c.GetCustPropInfo(defs)); }, Le32(1044),
         ok + Le32(1) + Wstr("Title") + Le32(0) + Le32(1) + Le32(0) + WstrList({}), 0, "",
         [&] { return defs.GetCount() == 1; }},
        {"the other code of the definitions", [&](auto& c) { return code(c.GetCustPropInfoAlt(defs)); },
         Le32(1065), ok + Le32(0), 0, "", [&] { return defs.GetCount() == 0; }},
        {"definitions stored", [&](auto& c) { return code(c.SetCustPropInfoAlt(defs)); },
         Le32(1066) + Le32(0), ok, 0, "", nullptr},
        {"workflow read", [&](auto& c) { return code(c.GetStatusInfo(workflow)); }, Le32(1047), ok + Le32(0),
         0, "", nullptr},
        {"notifications read", [&](auto& c) { return code(c.GetNotificationInfo(notify)); }, Le32(1048),
         ok + Le32(1) + Le32(0) + Le32(1) + Le32(0).repeated(12) + Wstr("fmt"), 0, "",
         [&] { return notify.m_CheckInNotify && notify.m_FormatName == "fmt"; }},
        {"mapping refused", [&](auto& c) { return c.GetQvMappingInfo(mapping); }, Le32(1061),
         Le32(20) + Wstr("no") + Le32(0), 20, "no", nullptr},
        {"OLE mapping code", [&](auto& c) { return c.GetOleMappingInfo(mapping); }, Le32(1059), ok + Le32(0),
         0, "", nullptr},
        {"unused documents give the code alone",
         [&](auto& c) { return c.GetUnusedNonRevManagedDocsInfo(unused); }, Le32(1501),
         Le32(5) + Wstr("text") + Le32(0), 5, "", nullptr},
        {"revision data replaces both lists", [&](auto& c) { return c.GetRevData(revs); },
         Le32(1062) + Wstr("P") + Wstr("") + WstrList({"old"}) + WstrList({"old"}),
         Le32(8) + Wstr("partly") + WstrList({"a1"}) + WstrList({}), 8, "partly",
         [&] { return revs.m_ArchiveData == QStringList{"a1"} && revs.m_RestoreData.isEmpty(); }},
        {"revisions deleted", [&](auto& c) { return c.DeleteRev(revs); },
         Le32(64) + Wstr("P") + Wstr("") + WstrList({"A"}) + WstrList({"a1"}), ok, 0, "", nullptr},
        {"restore sends no missing folders and takes the server's",
         [&](auto& c) { return c.RestoreRev(revs); },
         Le32(73) + Wstr("P") + Wstr("") + WstrList({"A"}) + WstrList({}) + WstrList({}),
         Le32(9) + Wstr("") + WstrList({"D:\\gone"}), 9, "",
         [&] { return revs.m_MissingDirs == QStringList{"D:\\gone"}; }},
    };
    // A fresh peer and connection per row keep each exchange separate.
    for (const Case& c : cases) {
        const QByteArray request = block(c.request);
        // The reply is wrapped here so that the rows hold only the payload.
        AdminPeer peer([&](int) { return block(c.reply); }, int(request.size()));
        kestAdminConnection connection;
        initLoopback(connection, peer.Port());
        const kestError error = c.call(connection);
        EXPECT_EQ(error.GetErrorCode(), c.code) << c.name;
        EXPECT_EQ(error.GetErrorMessage(), c.message) << c.name;
        // Rows with a null check test the codes alone.
        if (c.outputs) {
            EXPECT_TRUE(c.outputs()) << c.name;
        }
        const Seen seen = peer.At(0);
        EXPECT_EQ(seen.parameters.toHex(), request.toHex()) << c.name;
        EXPECT_TRUE(seen.rest.isEmpty()) << c.name;
    }
}

TEST(kestAdminTransact, RequestsThatRefuseThemselves)
{
    AdminPeer peer([](int) { return block(Le32(0) + Wstr("")); });
    kestAdminConnection connection;
    initLoopback(connection, peer.Port());
    kestDeleteRevInfo nothing;
    nothing.m_Revs = QStringList{"A"};
    // Validity checks on the record refuse with 13 before any connection. The rejected records are
    // revisions without a project, a record naming both a project and a document, and a property
    // definition added without a name.
    EXPECT_EQ(connection.DeleteRev(nothing).GetErrorCode(), 13);
    kestDeleteRevInfo both;
    both.m_Project = "P";
    both.m_Doc = "d.prt";
    EXPECT_EQ(connection.GetRevData(both).GetErrorCode(), 13);
    kestCustPropDefsInfo unnamed;
    unnamed.AddEntry();
    EXPECT_EQ(connection.SetCustPropInfo(unnamed), 13);
    // The peer accepted nothing for any of the three calls.
    EXPECT_EQ(peer.Accepted(), 0);
}
