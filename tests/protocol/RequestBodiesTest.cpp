// The request and response bodies of the positional operations, byte for
// byte: which classes send their code first, which answers begin with the
// error, presence words before optional records, 32-bit times and byte
// blocks with their size standing twice.

#include "model/kestCustPropDefsInfo.h"
#include "model/kestDocRevInfo2.h"
#include "model/kestDocumentSummary.h"
#include "model/kestStatusInfo.h"
#include "protocol/XMLStoreException.h"
#include "protocol/kestCheckInInfo.h"
#include "protocol/kestPXVRequestInfo2.h"
#include "protocol/kestPXVResponseInfo2.h"
#include "protocol/kestReplaceAssociatedFileInfo.h"
#include "protocol/kestReplaceFileInfo.h"
#include "protocol/kestRequestAddAttachment.h"
#include "protocol/kestRequestArrayValidateStatusValue.h"
#include "protocol/kestRequestCanVaultUseDirectory.h"
#include "protocol/kestRequestDeleteRev.h"
#include "protocol/kestRequestDocumentInfo.h"
#include "protocol/kestRequestDocumentRevInfo.h"
#include "protocol/kestRequestGetCustPropInfo.h"
#include "protocol/kestRequestGetDocFullPath.h"
#include "protocol/kestRequestGetDocStatus.h"
#include "protocol/kestRequestGetDocumentSummary.h"
#include "protocol/kestRequestGetGlobalSettings.h"
#include "protocol/kestRequestGetGroupUsers.h"
#include "protocol/kestRequestGetHasAssociatedFile.h"
#include "protocol/kestRequestGetPreviewBitmap.h"
#include "protocol/kestRequestGetPropertyInfo.h"
#include "protocol/kestRequestGetRevisionLevel.h"
#include "protocol/kestRequestGetStatusInfo.h"
#include "protocol/kestRequestGetUpdateStamp.h"
#include "protocol/kestRequestGetUserInfo.h"
#include "protocol/kestRequestGetVaultStatus.h"
#include "protocol/kestRequestGetWhereUsed.h"
#include "protocol/kestRequestInfoNoParams.h"
#include "protocol/kestRequestIsTopLevel.h"
#include "protocol/kestRequestRemoveAttachment.h"
#include "protocol/kestRequestRenameDoc.h"
#include "protocol/kestRequestRestoreRev.h"
#include "protocol/kestRequestRevData.h"
#include "protocol/kestRequestRollbackToRev.h"
#include "protocol/kestRequestSetCustPropInfo.h"
#include "protocol/kestRequestSetForwardDocsCreatedTime.h"
#include "protocol/kestRequestSetOwnership.h"
#include "protocol/kestRequestSetStatusInfo.h"
#include "protocol/kestRequestSetStatusSet.h"
#include "protocol/kestRequestSetTreeUpdateMode.h"
#include "protocol/kestResponseArrayValidateStatusValue.h"
#include "protocol/kestResponseCanVaultUseDirectory.h"
#include "protocol/kestResponseGetCustPropInfo.h"
#include "protocol/kestResponseGetDocFullPath.h"
#include "protocol/kestResponseGetDocStatus.h"
#include "protocol/kestResponseGetDocumentSummary.h"
#include "protocol/kestResponseGetGroupUsers.h"
#include "protocol/kestResponseGetGroups.h"
#include "protocol/kestResponseGetHasAssociatedFile.h"
#include "protocol/kestResponseGetPreviewBitmap.h"
#include "protocol/kestResponseGetRevisionLevel.h"
#include "protocol/kestResponseGetStatusInfo.h"
#include "protocol/kestResponseGetTavrinVersion.h"
#include "protocol/kestResponseGetTreeUpdateMode.h"
#include "protocol/kestResponseGetUpdateStamp.h"
#include "protocol/kestResponseGetVaultStatus.h"
#include "protocol/kestResponseIsTopLevel.h"
#include "protocol/kestResponseRestoreRev.h"
#include "protocol/kestResponseRevData.h"
#include "support/StreamFailure.h"
#include "support/StreamFixture.h"
#include "support/WireBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// This is the success prefix that most responses read before their own fields: an error code of 0
// and then an empty message string. The cases that start without it are the responses with no
// error prefix.
const QByteArray kOk = Le32(0) + Wstr("");

// Builds a T from the constructor arguments, lets the lambda set its fields, and returns it as the
// XMLObj base so that requests of different classes can share one case array. T is named
// explicitly because it cannot be deduced from a generic lambda.
template <class T, class... Args> std::shared_ptr<XMLObj> make(std::function<void(T&)> fill, Args... args)
{
    auto object = std::make_shared<T>(args...);
    fill(*object);
    return object;
}

// Same as make, but with no filling step, for cases whose constructor arguments alone (often a
// request code) fix the body.
template <class T, class... Args> std::shared_ptr<XMLObj> bare(Args... args)
{
    return std::make_shared<T>(args...);
}

} // namespace

// Hex strings are compared so that a mismatch prints readable bytes.
TEST(RequestBodies, RequestsWriteTheirFieldsWithTheCodeFirstOnlyWhereTheyShouldAndReadThemBack)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<XMLObj> request;
        QByteArray bytes;
    };
    // Each case pairs a request with its exact body. Where a class sends no request code, the body
    // starts directly with its first field. An empty counted list is the single word 0. In the
    // check-in case both times of -1 go out as -1, and the null record leaves only zero words. The
    // file replacement keeps the low 32 bits of 0x100000005, so 5 goes out.
    const Case cases[] = {
        {"summary with an empty name", make<kestRequestGetDocumentSummary>([](auto&) {}),
         Le32(12) + Wstr("")},
        {"document info sends no code", make<kestRequestDocumentInfo>([](auto& r) {
             // No code goes first: the document string, then the latest-only flag written as the
             // word 1.
             r.SetDoc("a");
             r.SetLatestOnly(true);
         }),
         Wstr("a") + Le32(1)},
        {"top level", make<kestRequestIsTopLevel>([](auto& r) { r.SetDoc("d"); }), Le32(76) + Wstr("d")},
        {"property info sends no code",
         make<kestRequestGetPropertyInfo>([](auto& r) { r.SetDocRevConfig("d", "B", "c"); }),
         Wstr("d") + Wstr("B") + Wstr("c")},
        {"update stamp", make<kestRequestGetUpdateStamp>([](auto& r) {
             // The update stamp needs both document and revision, and IsValid refuses it without
             // the revision.
             r.SetDoc("d");
             r.SetRev("B");
         }),
         Le32(83) + Wstr("d") + Wstr("B")},
        {"revision level names the revision alone",
         make<kestRequestGetRevisionLevel>([](auto& r) { r.SetRev("C"); }), Le32(84) + Wstr("C")},
        {"revision record sends no code", make<kestRequestDocumentRevInfo>([](auto& r) {
             // The revision record also goes without a code: the document, then the revision.
             r.SetDoc("d");
             r.SetRev("B");
         }),
         Wstr("d") + Wstr("B")},
        {"where used", make<kestRequestGetWhereUsed>([](auto& r) {
             // Code 112 is followed by three strings in the order document, revision, project.
             r.SetDoc("d");
             r.SetRev("B");
             r.SetProject("p");
         }),
         Le32(112) + Wstr("d") + Wstr("B") + Wstr("p")},
        {"associated file", make<kestRequestGetHasAssociatedFile>([](auto& r) {
             // No revision is set, yet its slot is still written as an empty string between the
             // document and the extension.
             r.SetDoc("d");
             r.SetExt("pdf");
         }),
         Le32(129) + Wstr("d") + Wstr("") + Wstr("pdf")},
        {"full path without hidden projects", make<kestRequestGetDocFullPath>([](auto& r) { r.SetDoc("d"); }),
         Wstr("d") + Le32(0)},
        {"full path with hidden projects", make<kestRequestGetDocFullPath>([](auto& r) {
             // Hidden projects go as a count followed by each name, so two projects give 2, "p",
             // "q". With none set, the count 0 ends the body.
             r.SetDoc("d");
             r.SetHiddenProjects({"p", "q"});
         }),
         Wstr("d") + Le32(2) + Wstr("p") + Wstr("q")},
        {"preview", make<kestRequestGetPreviewBitmap>([](auto& r) {
             // Code 13, then the document, revision and configuration strings.
             r.SetDoc("d");
             r.SetRev("B");
             r.SetConfig("c");
         }),
         Le32(13) + Wstr("d") + Wstr("B") + Wstr("c")},
        {"viewer file sends no code", make<kestPXVRequestInfo2>([](auto& r) {
             // This class has its fields set on the members directly. Its body is just two
             // strings.
             r.m_Doc = "d";
             r.m_Rev = "B";
         }),
         Wstr("d") + Wstr("B")},
        {"check-in with only a name: times -1, no record",
         bare<kestCheckInInfo>(QString("d"), QString(), QString(), QString(), QString(), qint64(-1),
                               qint64(-1), static_cast<kestDocRevInfo2*>(nullptr), 0, 0, QString(), false),
         Wstr("d") + Wstr("") + Wstr("") + Wstr("") + Wstr("") + Le32(-1) + Le32(-1) + Le32(0) + Le32(0) +
             Le32(0) + Le32(0) + Wstr("") + Wstr("") + Le32(0)},
        {"file replacement: user before note, low 32 bits of the time",
         bare<kestReplaceFileInfo>(QString("d"), QString("B"), QString("u"), QString("n"),
                                   qint64(0x100000005), true),
         Wstr("d") + Wstr("B") + Wstr("u") + Wstr("n") + Le32(5) + Le32(1)},
        {"associated file replacement",
         bare<kestReplaceAssociatedFileInfo>(QString("d"), QString("B"), QString(""), QString("pdf")),
         Wstr("d") + Wstr("B") + Wstr("") + Wstr("pdf")},
        {"rename", make<kestRequestRenameDoc>([](auto& r) {
             // Code 70, then the project, the current name and the new name.
             r.SetProject("p");
             r.SetDoc("d");
             r.SetNewDoc("e");
         }),
         Le32(70) + Wstr("p") + Wstr("d") + Wstr("e")},
        {"ownership", make<kestRequestSetOwnership>([](auto& r) {
             // Ownership sends no code: the document, then the owner.
             r.SetDoc("d");
             r.SetOwner("o");
         }),
         Wstr("d") + Wstr("o")},
        {"attachment: the document first, then the list", make<kestRequestAddAttachment>([](auto& r) {
             // The single document goes as a plain string, and the documents it attaches to follow
             // as a counted list.
             r.SetDocToAttach("a");
             r.SetAttachToDocuments({"x", "y"});
         }),
         Wstr("a") + WstrList({"x", "y"})},
        {"attachment removal", make<kestRequestRemoveAttachment>([](auto& r) {
             // Removal names both sides as plain strings, with no list.
             r.SetDocToRemove("a");
             r.SetRemoveFromDocument("x");
         }),
         Wstr("a") + Wstr("x")},
        {"creation times: one per document, whatever the configurations",
         make<kestRequestSetForwardDocsCreatedTime>([](auto& r) {
             // Three documents and three times, but one configuration. Both lists go first, then
             // one time per document. 0x100000002 keeps only its low 32 bits, so 2 goes out.
             r.SetDocsTimesConfigs({"a", "b", "c"}, {1, -1, 0x100000002}, {"k"});
         }),
         Le32(72) + WstrList({"a", "b", "c"}) + WstrList({"k"}) + Le32(1) + Le32(-1) + Le32(2)},
        {"revision data", make<kestRequestRevData>([](auto& r) {
             // Code 1062, the project, an empty string where no document was set, the archive
             // list, then a trailing word 0.
             r.SetProject("p");
             r.SetArchiveData({"x"});
         }),
         Le32(1062) + Wstr("p") + Wstr("") + WstrList({"x"}) + Le32(0)},
        {"revision deletion", make<kestRequestDeleteRev>([](auto& r) {
             // Code 64 is followed by an empty string before the document, then the revision list
             // and a trailing word 0.
             r.SetDoc("d");
             r.SetRevs({"A"});
         }),
         Le32(64) + Wstr("") + Wstr("d") + WstrList({"A"}) + Le32(0)},
        {"restore sends its empty missing folders",
         make<kestRequestRestoreRev>([](auto& r) { r.SetRestoreData({"x"}); }),
         Le32(73) + Wstr("") + Wstr("") + Le32(0) + WstrList({"x"}) + Le32(0)},
        {"rollback", make<kestRequestRollbackToRev>([](auto& r) { r.SetRev("A"); }),
         Le32(102) + Wstr("") + Wstr("") + Wstr("A")},
        {"status set without a set", bare<kestRequestSetStatusSet>(), Le32(67) + Le32(0)},
        {"workflow store without a record", bare<kestRequestSetStatusInfo>(), Le32(1046) + Le32(0)},
        {"workflow read on the admin port", bare<kestRequestGetStatusInfo>(1047), Le32(1047)},
        {"document status with an empty revision",
         make<kestRequestGetDocStatus>([](auto& r) { r.SetDocRev("d", ""); }), Wstr("d") + Wstr("")},
        {"status validation", make<kestRequestArrayValidateStatusValue>([](auto& r) {
             // Documents and statuses go as two counted lists; IsValid refuses them when the
             // lengths differ.
             r.SetDocs({"a", "b"});
             r.SetStatuses({"s", "t"});
         }),
         WstrList({"a", "b"}) + WstrList({"s", "t"})},
        {"custom properties under an admin code", bare<kestRequestGetCustPropInfo>(1065), Le32(1065)},
        {"custom property store without a list sends an empty one", bare<kestRequestSetCustPropInfo>(1045),
         Le32(1045) + Le32(0)},
        {"user info: an empty name and no code", bare<kestRequestGetUserInfo>(47), Wstr("")},
        {"revision scheme", bare<kestRequestInfoNoParams>(106), Le32(106)},
        {"tree update mode defaults to 1", bare<kestRequestSetTreeUpdateMode>(), Le32(80) + Le32(1)},
        {"directory", make<kestRequestCanVaultUseDirectory>([](auto& r) { r.SetDirectory("/v"); }),
         Le32(86) + Wstr("/v")},
        {"group members send no code", make<kestRequestGetGroupUsers>([](auto& r) { r.SetGroupName("g"); }),
         Wstr("g")},
        {"vault status", bare<kestRequestGetVaultStatus>(), Le32(85)},
    };
    for (const Case& c : cases) {
        // The first write checks the encoder on its own.
        EXPECT_EQ(WrittenBytes(*c.request).toHex(), c.bytes.toHex()) << c.name;
        // What the class writes it reads back, the leading code included.
        auto store = ReadingStoreOver(c.bytes);
        // Read returns 1 on success and overwrites the already filled fields with the same values.
        EXPECT_EQ(c.request->Read(*store), 1) << c.name;
        // Writing again gives identical bytes, which shows the read restored every field, code and
        // list sizes included.
        EXPECT_EQ(WrittenBytes(*c.request).toHex(), c.bytes.toHex()) << c.name;
    }
}

TEST(RequestBodies, RequestsThatFailTheirRuleAreRefused)
{
    // neither sets no project and no document and is still accepted; only naming both is refused.
    kestRequestRevData projectOnly, both, neither;
    projectOnly.SetProject("p");
    both.SetProject("p");
    both.SetDoc("d");
    // revsOnly has revisions but nothing to tie them to, which is refused. Archive data alone is
    // enough.
    kestRequestDeleteRev revsOnly, archiveOnly;
    revsOnly.SetRevs({"A"});
    archiveOnly.SetArchiveData({"x"});
    kestRequestRollbackToRev emptyRollback;
    // The revision is optional for the associated-file query; the extension is not.
    kestRequestGetHasAssociatedFile noRev, noExt;
    noRev.SetDoc("d");
    noRev.SetExt("pdf");
    noExt.SetDoc("d");
    noExt.SetRev("A");
    // none has two empty lists, and an empty validation is refused just like unequal lengths.
    kestRequestArrayValidateStatusValue twoAndOne, none;
    twoAndOne.SetDocs({"a", "b"});
    twoAndOne.SetStatuses({"s"});
    kestRequestAddAttachment noTargets;
    noTargets.SetDocToAttach("a");
    // Mode 2 passes and mode 3 is refused.
    kestRequestSetTreeUpdateMode mode3, mode2;
    mode3.SetMode(3);
    mode2.SetMode(2);
    // Validity depends only on the code given to the constructor: 1035 passes and 30 does not.
    kestRequestGetGlobalSettings admin(1035), other(30);
    kestRequestGetUpdateStamp noStampRev;
    noStampRev.SetDoc("d");
    kestRequestSetForwardDocsCreatedTime noConfigs;
    // An empty configuration list makes the setter return false and leaves the request empty. That
    // empty request still passes IsValid.
    const bool refusedSetter = noConfigs.SetDocsTimesConfigs({"a"}, {1}, {});
    kestRequestSetForwardDocsCreatedTime shortTimes;
    // Fewer times than documents is refused in the same way.
    const bool refusedShortTimes = shortTimes.SetDocsTimesConfigs({"a", "b"}, {1}, {"k"});
    kestCustPropDefsInfo blankName;
    // AddEntry adds a definition with a blank name. The definitions then fail their own
    // validation, and the request that carries them fails too.
    blankName.AddEntry();
    // noDefs carries no payload at all and is accepted.
    kestRequestSetCustPropInfo invalidDefs(1045), noDefs(1066);
    invalidDefs.SetPayload(&blankName);
    // A default check-in has no document and is invalid. The associated-file replacement below,
    // with an empty user, is valid.
    kestCheckInInfo noDoc;
    kestReplaceAssociatedFileInfo noUser("d", "A", "", "pdf");

    // Each case holds a reference to one of the locals above, which all live until the end of the
    // test.
    const struct
    {
        const char* name;
        const kestRequestInfo& request;
        bool valid;
    } cases[] = {
        {"revision data for a project", projectOnly, true},
        {"revision data naming project and document", both, false},
        {"revision data naming neither", neither, true},
        {"deletion with revisions but nothing to name them by", revsOnly, false},
        {"deletion with archive data alone", archiveOnly, true},
        {"rollback of nothing", emptyRollback, false},
        {"associated file without a revision", noRev, true},
        {"associated file without an extension", noExt, false},
        {"two documents and one status", twoAndOne, false},
        {"no documents to validate", none, false},
        {"attachment to no documents", noTargets, false},
        {"tree update mode 3", mode3, false},
        {"tree update mode 2", mode2, true},
        {"global settings on the admin port", admin, true},
        {"global settings under another code", other, false},
        {"update stamp without a revision", noStampRev, false},
        {"creation times whose setter refused", noConfigs, true},
        {"custom properties that do not validate", invalidDefs, false},
        {"custom property store without a list", noDefs, true},
        {"check-in without a document", noDoc, false},
        {"associated file replacement without a user", noUser, true},
    };
    // IsValid returns an int, so any non-zero value counts as valid.
    for (const auto& c : cases)
        EXPECT_EQ(c.request.IsValid() != 0, c.valid) << c.name;
    EXPECT_FALSE(refusedSetter);
    EXPECT_FALSE(refusedShortTimes);
    // A refused setter leaves the body of two empty lists and no times.
    EXPECT_EQ(WrittenBytes(noConfigs).toHex(), (Le32(72) + Le32(0) + Le32(0)).toHex());
}

TEST(RequestBodies, ResponsesReadTheirAnswers)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        std::function<void(const QByteArray&)> check;
    };
    const Case cases[] = {
        {"top level", kOk + Le32(1),
         [](const QByteArray& b) {
             // Each check builds a fresh response from its own bytes, so no state passes between
             // cases.
             kestResponseIsTopLevel r;
             r.Read(*ReadingStoreOver(b));
             EXPECT_TRUE(r.GetIsTopLevel());
         }},
        {"update stamp", kOk + Le32(77),
         [](const QByteArray& b) {
             kestResponseGetUpdateStamp r;
             r.Read(*ReadingStoreOver(b));
             EXPECT_EQ(r.GetUpdateStamp(), 77);
         }},
        {"revision level", kOk + Le32(3) + Le32(1),
         [](const QByteArray& b) {
             kestResponseGetRevisionLevel r;
             // After the prefix come the level and then a flag word; 1 reads as a working copy.
             r.Read(*ReadingStoreOver(b));
             EXPECT_EQ(r.GetRevLevel(), 3);
             EXPECT_TRUE(r.GetWorkingCopy());
         }},
        {"CAD version after a server error", Le32(9) + Wstr("no") + Le32(2012),
         [](const QByteArray& b) {
             kestResponseGetTavrinVersion r;
             // An error code of 9 does not stop the read: the message and then the version are
             // still read and kept.
             r.Read(*ReadingStoreOver(b));
             EXPECT_EQ(r.GetErrorCode(), 9);
             EXPECT_EQ(r.GetError().GetErrorMessage(), "no");
             EXPECT_EQ(r.GetTavrinVersion(), 2012);
         }},
        {"full path carries no error", Wstr("\\p\\d"),
         [](const QByteArray& b) {
             kestResponseGetDocFullPath r;
             // There is no error prefix here; the body is the path string alone, and the error
             // code stays 0.
             EXPECT_EQ(r.Read(*ReadingStoreOver(b)), 1);
             EXPECT_EQ(r.GetDocFullPath(), "\\p\\d");
             EXPECT_EQ(r.GetErrorCode(), 0);
         }},
        {"document status carries no error; any non-zero flag is set", Wstr("Released") + Le32(2),
         [](const QByteArray& b) {
             kestResponseGetDocStatus r;
             // The status string comes first, then a flag word in which 2 reads as true.
             r.Read(*ReadingStoreOver(b));
             EXPECT_EQ(r.GetStatus(), "Released");
             EXPECT_TRUE(r.GetIsNewDocStatus());
             EXPECT_EQ(r.GetErrorCode(), 0);
         }},
        {"revision data", kOk + WstrList({"a"}) + WstrList({"b", "c"}),
         [](const QByteArray& b) {
             kestResponseRevData r;
             r.Read(*ReadingStoreOver(b));
             QStringList archive, restore;
             // Each getter fills the caller's list and returns its count: 1 archive entry and 2
             // restore entries.
             EXPECT_EQ(r.GetArchiveData(archive), 1);
             EXPECT_EQ(r.GetRestoreData(restore), 2);
         }},
        {"missing folders replaced by an empty list", kOk + Le32(0),
         [](const QByteArray& b) {
             kestResponseRestoreRev r;
             // The list set before the read is replaced by the empty one read.
             r.SetMissingDirs({"old"});
             r.Read(*ReadingStoreOver(b));
             QStringList dirs{"caller"};
             // The getter also replaces the caller's list, so "caller" is gone and the count is 0.
             EXPECT_EQ(r.GetMissingDirs(dirs), 0);
             EXPECT_TRUE(dirs.isEmpty());
         }},
        {"groups", kOk + WstrList({"g", "h"}),
         [](const QByteArray& b) {
             kestResponseGetGroups r;
             r.Read(*ReadingStoreOver(b));
             QStringList groups;
             r.GetArray(groups);
             EXPECT_EQ(groups, QStringList({"g", "h"}));
         }},
        {"group members", kOk + WstrList({"u"}) + WstrList({"g"}),
         [](const QByteArray& b) {
             kestResponseGetGroupUsers r;
             r.Read(*ReadingStoreOver(b));
             QStringList users, groups;
             r.GetUsers(users);
             r.GetGroups(groups);
             EXPECT_EQ(users, QStringList({"u"}));
             EXPECT_EQ(groups, QStringList({"g"}));
         }},
        {"directory", kOk + Le32(1),
         [](const QByteArray& b) {
             kestResponseCanVaultUseDirectory r;
             r.Read(*ReadingStoreOver(b));
             EXPECT_TRUE(r.GetCanUseDirectory());
         }},
        {"tree update mode over its initial 1", kOk + Le32(2),
         [](const QByteArray& b) {
             kestResponseGetTreeUpdateMode r;
             // The mode is 1 before any read, and the read overwrites it with 2.
             EXPECT_EQ(r.GetMode(), 1);
             r.Read(*ReadingStoreOver(b));
             EXPECT_EQ(r.GetMode(), 2);
         }},
        {"status validation: one record per document, no error of its own",
         Le32(2) + Le32(0) + Wstr("") + Le32(7) + Wstr("bad"),
         [](const QByteArray& b) {
             // The body is a count followed by one code-and-message record per document, with no
             // prefix, so the response's own error code stays 0.
             kestResponseArrayValidateStatusValue r;
             r.Read(*ReadingStoreOver(b));
             ASSERT_EQ(r.GetResults().size(), 2);
             EXPECT_EQ(r.GetResults()[1].GetCode(), 7);
             EXPECT_EQ(r.GetResults()[1].GetErrorMessage(), "bad");
             EXPECT_EQ(r.GetErrorCode(), 0);
         }},
        {"status validation of size 0 keeps the list", Le32(0),
         [](const QByteArray& b) {
             kestResponseArrayValidateStatusValue r;
             // Unlike the restore response, a count of 0 leaves the earlier list untouched.
             r.SetResults({kestError(3)});
             r.Read(*ReadingStoreOver(b));
             EXPECT_EQ(r.GetResults().size(), 1);
         }},
        {"vault status is the progress record alone",
         Le32(85) + Wstr("copy") + Le32(3) + Le32(10) + Le32(4) + Wstr("late"),
         [](const QByteArray& b) {
             // The body is the progress record alone: request code, a string, position, maximum,
             // then an error code and message.
             kestResponseGetVaultStatus r;
             r.Read(*ReadingStoreOver(b));
             qint32 pos = 0, maxPos = 0;
             r.GetInfo().GetProgress(pos, maxPos);
             kestError error;
             r.GetInfo().GetError(error);
             EXPECT_EQ(r.GetInfo().GetRequest(), 85);
             EXPECT_EQ(pos, 3);
             EXPECT_EQ(maxPos, 10);
             EXPECT_EQ(error.GetCode(), 4);
             EXPECT_EQ(error.GetErrorMessage(), "late");
             EXPECT_EQ(r.GetErrorCode(), 0);
         }},
        {"a message-queue test answer keeps its text for the caller to show", Le32(750) + Wstr("queue down"),
         [](const QByteArray& b) {
             // The base response keeps code 750 and its message as read; Read does not act on the
             // code.
             kestResponseInfo r;
             r.Read(*ReadingStoreOver(b));
             EXPECT_EQ(r.GetErrorCode(), 750);
             EXPECT_EQ(r.GetError().GetErrorMessage(), "queue down");
         }},
    };
    for (const Case& c : cases) {
        // The trace names the case in any failure raised inside the check.
        SCOPED_TRACE(c.name);
        c.check(c.bytes);
    }
}

TEST(RequestBodies, OptionalRecordsBehindPresenceWords)
{
    // Presence 0 leaves the lent record exactly as it was.
    kestDocumentSummary summary;
    summary.m_Number = "keep";
    kestResponseGetDocumentSummary noSummary;
    // SetSummary returns the record it replaces, null on a fresh response.
    EXPECT_EQ(noSummary.SetSummary(&summary), nullptr);
    noSummary.Read(*ReadingStoreOver(kOk + Le32(0)));
    EXPECT_EQ(summary.m_Number, "keep");
    // The summary was lent, so the response does not own it.
    EXPECT_FALSE(noSummary.OwnsPayload());

    kestStatusInfo workflow;
    // The record's bytes are taken before the read and compared afterwards to prove it was not
    // touched.
    const QByteArray workflowBytes = WrittenBytes(workflow);
    kestResponseGetStatusInfo noWorkflow;
    // A null payload is refused with false, while a real record is accepted.
    EXPECT_FALSE(noWorkflow.SetPayload(nullptr, false));
    EXPECT_TRUE(noWorkflow.SetPayload(&workflow, false));
    noWorkflow.Read(*ReadingStoreOver(kOk + Le32(0)));
    EXPECT_EQ(WrittenBytes(workflow), workflowBytes);

    // Presence 1 with nothing lent makes a record of the response's own.
    kestDocumentSummary sent;
    sent.m_Number = "N-1";
    kestResponseGetDocumentSummary made;
    // Presence 1 is followed by the record's own written form.
    made.Read(*ReadingStoreOver(kOk + Le32(1) + WrittenBytes(sent)));
    ASSERT_NE(made.GetSummary(), nullptr);
    // The record came from the read, so this response owns it.
    EXPECT_TRUE(made.OwnsPayload());
    EXPECT_EQ(made.GetSummary()->m_Number, "N-1");

    // The stored workflow always arrives in a record the request owns.
    kestStatusInfo lent;
    kestRequestSetStatusInfo store;
    store.SetPayload(&lent);
    // Even with a record lent, presence 1 makes the request read into a new record, and the lent
    // one is left aside.
    store.Read(*ReadingStoreOver(Le32(1046) + Le32(1) + workflowBytes));
    EXPECT_NE(store.GetPayload(), &lent);
}

TEST(RequestBodies, ByteBlocksCarryTheirSizeTwice)
{
    kestResponseGetPreviewBitmap preview;
    // The preview type goes out ahead of the two size words.
    preview.SetPreviewType(1);
    preview.SetData(QByteArray("abc"), 3);
    // Layout: prefix, type, the stated size, the size of the bytes held, then the bytes
    // themselves.
    const QByteArray bytes = kOk + Le32(1) + Le32(3) + Le32(3) + QByteArray("abc");
    EXPECT_EQ(WrittenBytes(preview).toHex(), bytes.toHex());

    kestResponseGetPreviewBitmap read;
    read.Read(*ReadingStoreOver(bytes));
    EXPECT_EQ(read.GetPreviewType(), 1);
    // DetachData hands the bytes out once; a second call finds them gone.
    EXPECT_EQ(read.DetachData(), QByteArray("abc"));
    EXPECT_TRUE(read.DetachData().isEmpty());

    // A stated size above the bytes held never sends memory that is not there.
    kestResponseGetPreviewBitmap overstated;
    // A stated size of 9 with two bytes held: the first size word keeps 9, the second gives 2, and
    // only two bytes follow. The type was never set and goes out as 0.
    overstated.SetData(QByteArray("ab"), 9);
    EXPECT_EQ(WrittenBytes(overstated).toHex(),
              (kOk + Le32(0) + Le32(9) + Le32(2) + QByteArray("ab")).toHex());

    // Data Size 0 ends the body.
    kestResponseGetPreviewBitmap empty;
    // After a stated size of 0, no second size word or data is read.
    empty.Read(*ReadingStoreOver(kOk + Le32(1) + Le32(0)));
    EXPECT_TRUE(empty.DetachData().isEmpty());

    // A block that promises more than arrived is a short read.
    kestResponseGetPreviewBitmap cut;
    // Both sizes say 5, but only two bytes arrive, so Read throws instead of returning.
    EXPECT_TRUE(ThrowsStreamException(
        [&] { cut.Read(*ReadingStoreOver(kOk + Le32(1) + Le32(5) + Le32(5) + QByteArray("ab"))); }));
}

TEST(RequestBodies, ViewerFileAnswersCarryTheirOwnError)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        int read;
        qint32 error;
        QByteArray data;
    };
    const Case cases[] = {
        {"a server error is the one int", Le32(5) + Le32(1), 1, 5, {}},
        {"success without data", Le32(0) + Le32(0), 1, 0, {}},
        {"data announced with size 0", Le32(0) + Le32(1) + Le32(0), 0, 1, {}},
        {"data announced but an empty block", Le32(0) + Le32(1) + Le32(4) + Le32(0), 0, 1, {}},
        {"data", Le32(0) + Le32(1) + Le32(2) + Le32(2) + QByteArray("xy"), 1, 0, "xy"},
    };
    for (const Case& c : cases) {
        kestPXVResponseInfo2 response(false);
        // When data is announced but no bytes come, Read returns 0 and the response sets its own
        // error 1.
        EXPECT_EQ(response.Read(*ReadingStoreOver(c.bytes)), c.read) << c.name;
        EXPECT_EQ(response.GetError(), c.error) << c.name;
        EXPECT_EQ(response.GetSize(), c.data.size()) << c.name;
        EXPECT_EQ(response.GetData(), c.data) << c.name;
    }
    // The class without the 2 writes the same layout for two bytes: error 0, presence 1, both
    // sizes 2, then the bytes.
    kestPXVResponseInfo written;
    written.SetData("xy");
    EXPECT_EQ(WrittenBytes(written).toHex(),
              (Le32(0) + Le32(1) + Le32(2) + Le32(2) + QByteArray("xy")).toHex());
}

TEST(RequestBodies, StreamFailuresInsideBodies)
{
    // Three requests keep what went before and answer 0.
    kestRequestDocumentInfo documentInfo;
    // The document string reads in full, but one stray byte cannot form the flag word. Read
    // returns 0 and keeps the document already read.
    EXPECT_EQ(documentInfo.Read(*ReadingStoreOver(Wstr("d") + QByteArray("\x01", 1))), 0);
    EXPECT_EQ(documentInfo.GetDoc(), "d");
    kestRequestGetPreviewBitmap preview;
    // Two bytes are too few for the 32-bit code, so Read returns 0.
    EXPECT_EQ(preview.Read(*ReadingStoreOver(QByteArray("\x0d\x00", 2))), 0);

    // The custom property answer turns the failure into its own error 40.
    kestCustPropDefsInfo defs;
    kestResponseGetCustPropInfo custProp;
    custProp.SetPayload(&defs);
    // After the prefix, the definitions run out. Read still returns 1 but records error 40 with a
    // non-empty message.
    EXPECT_EQ(custProp.Read(*ReadingStoreOver(kOk)), 1);
    EXPECT_EQ(custProp.GetErrorCode(), 40);
    EXPECT_FALSE(custProp.GetError().GetErrorMessage().isEmpty());

    // The others leave it to the exchange.
    kestResponseGetRevisionLevel level;
    // The level reads, but the flag word after it is missing, so the exception reaches the caller.
    EXPECT_TRUE(ThrowsStreamException([&] { level.Read(*ReadingStoreOver(kOk + Le32(1))); }));
    kestRequestGetDocFullPath fullPath;
    // A hidden-projects count of 1000000 with nothing behind it throws rather than returning 0.
    EXPECT_TRUE(ThrowsStreamException([&] { fullPath.Read(*ReadingStoreOver(Wstr("d") + Le32(1000000))); }));
    kestRequestSetForwardDocsCreatedTime times;
    EXPECT_TRUE(ThrowsStreamException([&] {
        // Two documents and an empty configuration list are followed by only one time, so reading
        // the second time throws.
        times.Read(*ReadingStoreOver(Le32(72) + WstrList({"a", "b"}) + Le32(0) + Le32(1)));
    }));
    kestResponseArrayValidateStatusValue validation;
    // A record count of 0x10000000 with no records behind it throws.
    EXPECT_TRUE(ThrowsStreamException([&] { validation.Read(*ReadingStoreOver(Le32(0x10000000))); }));
}

TEST(RequestBodies, CheckInIsTheTopOfItsRecordsQueryChain)
{
    auto record = std::make_unique<kestDocRevInfo2>();
    {
        // Passing the record to the constructor makes the record point back at the check-in as its
        // parent query.
        kestCheckInInfo checkIn("d", "B", "p", "u", "n", 1, 2, record.get(), 0, 0, "", false);
        EXPECT_EQ(record->GetParentQuery(), &checkIn);
        const struct
        {
            qint32 field;
            qint32 mode;
            const char* answer;
        } questions[] = {{0, 1, "d"}, {1, 1, "B"}, {2, 1, "p"}, {4, 1, "u"}, {3, 1, ""}, {0, 3, ""}};
        for (const auto& q : questions)
            EXPECT_EQ(checkIn.GetQueryValue(QueryParams(1, q.field, q.mode)), q.answer);

        // A record that arrives is the request's own, with the check-in above it.
        kestCheckInInfo server;
        // The check-in's own bytes are read into a default check-in.
        server.Read(*ReadingStoreOver(WrittenBytes(checkIn)));
        ASSERT_NE(server.GetDocRevInfo(), nullptr);
        EXPECT_NE(server.GetDocRevInfo(), record.get());
        // The record from the read is a new one, and its parent is the reading check-in, not the
        // lent record's parent.
        EXPECT_EQ(server.GetDocRevInfo()->GetParentQuery(), &server);
        // The round trip gives identical bytes, so the record written out matches the one read in.
        EXPECT_EQ(WrittenBytes(server), WrittenBytes(checkIn));
    }
    // The lent record outlives the check-in and no longer points at it.
    EXPECT_EQ(record->GetParentQuery(), nullptr);
}
