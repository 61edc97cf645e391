// The bulk load without its window, against a running test vault: the Add of
// folders and files with its skips, references and rules, and the check-in
// run with its report, its refusals and its faults. The user's files are
// compared byte for byte after every failure.

#include "BulkLoadRunFixture.h"
#include "app/Screenshot.h"
#include "app/controls/kestListBox.h"
#include "model/kestDocumentSummary.h"
#include "operations/kestBulkCheckInReport.h"
#include "operations/kestRefInfo.h"
#include "platform/DxfDrawing.h"
#include "platform/FileCreationTime.h"
#include "platform/SystemFileName.h"
#include "protocol/kestFileStatus.h"
#include "protocol/kestServerPathMap.h"
#include "support/RawFileNames.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollBar>

#include <fcntl.h>
#include <optional>
#include <sys/stat.h>

namespace {

// The machine's mount table, while the answer lives: a file at path with
// these lines.
auto mountTableOf(const QString& path, const QByteArray& lines)
{
    QFile table(path);
    EXPECT_TRUE(table.open(QIODevice::WriteOnly));
    table.write(lines);
    table.close();
    kestServerPathMap::SetMountTablePath(path);
    return qScopeGuard([] { kestServerPathMap::SetMountTablePath(QString()); });
}

} // namespace

TEST_F(BulkLoadTest, AFolderAddedAndCheckedInReachesTheVaultPartsFirstWithItsReport)
{
    writeLoadFile(data("notes.txt"), "hello");
    writeLoadCad(data("frame.tvrasm"), {data("bracket.tvrprt")});
    writeLoadCad(data("bracket.tvrprt"));
    writeLoadCad(data("sub/plate.tvrprt"));

    ASSERT_TRUE(add(m_data));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn),
              (QStringList{"bracket.tvrprt", "frame.tvrasm", "notes.txt", "plate.tvrprt"}));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kRevisionColumn), (QStringList{"A", "A", "A", "A"}));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kProjectColumn), (QStringList{"P", "P", "P", "P"}));
    // The desktop knows no name for the CAD program's own kinds: ours stand.
    const QStringList types = column(kestBulkLoadFilesGrid::kTypeColumn);
    ASSERT_EQ(types.size(), 4);
    EXPECT_EQ((QStringList{types[0], types[1], types[3]}), (QStringList{str(644), str(645), str(644)}));
    EXPECT_EQ(log.AddedCount(), 4);
    EXPECT_TRUE(asked.isEmpty()) << askedTexts().join('|').toStdString();

    ASSERT_TRUE(run());
    for (const char* name : {"bracket.tvrprt", "frame.tvrasm", "notes.txt", "plate.tvrprt"}) {
        const TestVaultDocument document = vaultDocument(QString::fromLatin1(name));
        EXPECT_EQ(document.Project, QStringLiteral("P")) << name;
        ASSERT_EQ(document.Revisions.size(), 1) << name;
        EXPECT_EQ(document.Revisions.first().Name(), QStringLiteral("A")) << name;
    }
    EXPECT_EQ(load->m_checkedInNames,
              (QStringList{"bracket.tvrprt", "plate.tvrprt", "frame.tvrasm", "notes.txt"}));
    EXPECT_TRUE(load->m_failedNames.isEmpty());

    QFile fixture(QStringLiteral(":/operations/BulkLoadRunReport.txt"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QString expected = QString::fromUtf8(fixture.readAll());
    expected.replace(QStringLiteral("@REPORT@"), load->Report().GetReportPath());
    expected.replace(QStringLiteral("@DATA@"), m_data);
    EXPECT_EQ(reportText().toStdString(), expected.toStdString());
}

TEST_F(BulkLoadTest, SkippedFilesAndFoldersAreLoggedWithTheirReasons)
{
    writeLoadFile(data("keep.txt"), "k");
    writeLoadFile(data(".hidden.txt"), "h");
    writeLoadFile(data(".cache/inside.txt"), "c");
    writeLoadFile(data("frozen.txt"), "f");
    QFile::setPermissions(data("frozen.txt"), QFileDevice::ReadOwner | QFileDevice::ReadUser);
    writeLoadFile(data("closed/inside.txt"), "c");
    QFile::setPermissions(data("closed"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    writeLoadFile(data("other/keep.txt"), "another file of the same name");
    writeLoadFile(data("theirs.txt"), "t");
    writeLoadFile(data("secret.txt"), "s");
    m_server.State().AddUser("bob", "pw");
    ASSERT_EQ(m_server.State().Documents().AddDocument(inVault("theirs.txt", "bob", 1)), 0);
    ASSERT_EQ(m_server.State().Documents().AddDocument(inVault("secret.txt", "", 0)), 0);

    ASSERT_TRUE(add(m_data));
    QFile::setPermissions(data("closed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"keep.txt"}));
    EXPECT_EQ(log.AddedCount(), 1);
    EXPECT_EQ(log.SkippedByAttributeCount(), 2) << "the hidden file and the read-only file";
    EXPECT_EQ(log.SkippedFoldersCount(), 2) << "the hidden folder and the read-only folder";
    // Another file of a listed name, one owned by another user, one without access.
    EXPECT_EQ(log.SkippedFilesCount(), 3);
}

TEST_F(BulkLoadTest, TheCustomFilterMatchesWildcardsWithoutRegardToCase)
{
    const struct
    {
        const char* pattern;
        const char* name;
        bool passes;
    } cases[] = {
        {"*.*", "a.dwg", true},          {"*.*", "README", false},      {"*.", "a.dwg", false},
        {"*.dwg", "A.DWG", true},        {"*.dwg", "a.dw", false},      {"*.dwg", "a.dxf", false},
        {"*.dwg;*.txt", "b.txt", true},  {"*.dwg *.txt", "b.txt", true}, {"plate?.tvrprt", "plate7.tvrprt", true},
        {"", "a.dwg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestBulkLoad::MatchesCustomFilter(QString::fromLatin1(c.pattern), QString::fromLatin1(c.name)),
                  c.passes)
            << c.pattern << " " << c.name;

    writeLoadFile(data("a.dwg"), "0\nEOF\n");
    writeLoadFile(data("b.txt"), "b");
    load->m_nFilterIndex = kestBulkLoad::kCustomFilter;
    load->m_strCustomFilter = QStringLiteral("*.DWG");
    ASSERT_TRUE(add(m_data));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"a.dwg"}));
    EXPECT_EQ(log.SkippedFilesCount(), 1);
}

TEST_F(BulkLoadTest, AFolderLinkBackUpIsScannedOnce)
{
    writeLoadFile(data("a/one.txt"), "1");
    ASSERT_TRUE(QFile::link(m_data, data("a/up")));
    ASSERT_TRUE(add(m_data));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"one.txt"}));
}

TEST_F(BulkLoadTest, PathsTheAddRefuses)
{
    writeLoadFile(data(".quiet/a.txt"), "a");
    writeLoadFile(data("stiff/a.txt"), "a");
    QFile::setPermissions(data("stiff"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        {QStringLiteral(""), str(401).arg(str(575))},
        {data("gone"), str(296).arg(data("gone"))},
        {data(".quiet"), str(402).arg(data(".quiet"))},
        {data("stiff"), str(666).arg(data("stiff"))},
    };
    for (const auto& c : cases) {
        asked.clear();
        EXPECT_FALSE(add(c.path)) << c.path.toStdString();
        EXPECT_EQ(askedTexts(), QStringList{c.message}) << c.path.toStdString();
    }
    QFile::setPermissions(data("stiff"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The documents folder may be read-only.
    load->m_strDocumentsFolder = data("stiff");
    QFile::setPermissions(data("stiff"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    asked.clear();
    EXPECT_TRUE(add(data("stiff")));
    EXPECT_TRUE(asked.isEmpty());
    QFile::setPermissions(data("stiff"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(BulkLoadTest, ReferencesOfCadDocuments)
{
    // The drawing uses the assembly; the assembly uses a part, a virtual
    // component and another assembly (external); two drawings use each other.
    writeLoadCad(data("lib/bolt.tvrprt"), {data("lib/stud.tvrprt")});
    writeLoadCad(data("lib/stud.tvrprt"));
    writeLoadCad(data("lib/sub.tvrasm"), {data("lib/bolt.tvrprt")});
    writeLoadCad(data("lib/frame.tvrasm"),
                 {data("lib/bolt.tvrprt"), data("lib/weld.tvrprt"), data("lib/sub.tvrasm")}, {"weld"},
                 {data("lib/sub.tvrasm")});
    writeLoadCad(data("top.tvrdrw"), {data("lib/frame.tvrasm"), data("detail.tvrdrw")});
    writeLoadCad(data("detail.tvrdrw"), {data("top.tvrdrw")});
    load->m_bSubProjects = true;

    ASSERT_TRUE(add(data("top.tvrdrw")));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn),
              (QStringList{"top.tvrdrw", "frame.tvrasm", "bolt.tvrprt", "detail.tvrdrw"}));
    // References below the added file's folder go to sub-projects of P.
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kProjectColumn),
              (QStringList{"P", "P\\lib", "P\\lib", "P"}));
    auto* part = dynamic_cast<kestBulkLoadQvFileData*>(grid.GetRowData(3));
    ASSERT_TRUE(part);
    EXPECT_EQ(*part->GetReferences(), QStringList{data("lib/stud.tvrprt")}) << "kept, without a row";
    auto* frame = dynamic_cast<kestBulkLoadQvFileData*>(grid.GetRowData(2));
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->GetReferences()->contains(data("lib/weld.tvrprt"))) << "a virtual component";
}

// A sub-assembly is external only when the assembly that uses it marks it
// so: then it gets no row and what it uses is not looked at; otherwise it
// is loaded with the assembly, and what it uses with it.
TEST_F(BulkLoadTest, ASubAssemblyIsLeftOutOnlyWhenTheAssemblyMarksItExternal)
{
    const struct
    {
        const char* name;
        bool marked;
        QStringList rows;
    } cases[] = {
        {"marked external", true, {"top.tvrasm", "plate.tvrprt"}},
        {"not marked", false, {"top.tvrasm", "sub.tvrasm", "pin.tvrprt", "plate.tvrprt"}},
    };
    for (const auto& c : cases) {
        const QString folder = caseFolder(QString::fromLatin1(c.name));
        const QString sub = folder + QStringLiteral("/sub.tvrasm");
        writeLoadCad(folder + QStringLiteral("/pin.tvrprt"));
        writeLoadCad(folder + QStringLiteral("/plate.tvrprt"));
        writeLoadCad(sub, {folder + QStringLiteral("/pin.tvrprt")});
        writeLoadCad(folder + QStringLiteral("/top.tvrasm"), {sub, folder + QStringLiteral("/plate.tvrprt")},
                     {}, c.marked ? QStringList{sub} : QStringList{});

        ASSERT_TRUE(add(folder + QStringLiteral("/top.tvrasm"))) << c.name;
        EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), c.rows) << c.name;
        auto* top = dynamic_cast<kestBulkLoadQvFileData*>(grid.GetRowData(1));
        ASSERT_TRUE(top) << c.name;
        EXPECT_EQ(*top->GetExternalReferences(), c.marked ? QStringList{sub} : QStringList{}) << c.name;
    }
}

TEST_F(BulkLoadTest, RevisionAndStatusRulesAskTheVault)
{
    TestVaultStatusInfo workflow;
    workflow.Active = 1;
    workflow.Items = {{QStringLiteral("Draft"), {}}, {QStringLiteral("Released"), {}}};
    TestVaultWorkflow::Store(m_server.State(), workflow);
    m_server.State().AddStatus(QStringLiteral("Draft"));
    m_server.State().AddStatus(QStringLiteral("Released"));
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.AllowStatusChangeOnCheckIn = 1;
    m_server.State().SetGlobalSettings(settings);
    ASSERT_EQ(app.RefreshGlobalSettings(), 0);
    EXPECT_EQ(load->FillStatusList(), (QStringList{"Draft", "Released"}));

    // A vault document: the vault validates statuses for the documents it has.
    TestVaultDocument known = inVault("a.txt", "ann", 1);
    known.Revisions.first().Status = QStringLiteral("Draft");
    ASSERT_EQ(m_server.State().Documents().AddDocument(known), 0);
    writeLoadFile(data("a.txt"), "a");
    ASSERT_TRUE(add(data("a.txt")));
    m_server.ClearConnections();

    load->m_nRevisionRule = kestBulkLoad::RevisionTyped;
    load->m_strTypedRevision = QStringLiteral("B");
    load->ApplyRevisionRule();
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kRevisionColumn), QStringList{"B"});
    // A revision the vault refuses leaves the row as it was.
    m_server.State().InjectError(11, 200, 1);
    load->m_strTypedRevision = QStringLiteral("C");
    load->ApplyRevisionRule();
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kRevisionColumn), QStringList{"B"});

    load->m_nStatusRule = kestBulkLoad::StatusChosen;
    load->m_strStatusChoice = QStringLiteral("Released");
    load->ApplyStatusRule();
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kStatusColumn), QStringList{"Released"});
    load->m_nStatusRule = kestBulkLoad::StatusFromVault;
    load->ApplyStatusRule();
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kStatusColumn), QStringList{"Draft"});
    // The vault lists a connection once it has closed it, which may come
    // just after the client read its reply.
    const auto port = TestVaultServer::Port::Request;
    const auto sent = [&] {
        QList<int> codes;
        for (const TestVaultRecord& record : m_server.Connections(port))
            codes.append(record.Header.Request);
        return codes.contains(11) && codes.contains(104) && codes.contains(82);
    };
    EXPECT_TRUE(QTest::qWaitFor(sent, 60000));
}

TEST_F(BulkLoadTest, TargetProjectsFollowTheFoldersBelowTheAddRoot)
{
    load->m_bSubProjects = true;
    const struct
    {
        const char* name;
        const char* path;
        int mode;
        const char* root;
        const char* target;
    } cases[] = {
        {"a.txt", "/d/Data/a.txt", 1, "/d/Data", "P"},
        {"b.txt", "/d/Data/X/Y/b.txt", 1, "/d/Data", "P\\X\\Y"},
        {"asm1.tvrasm", "/d/Data/asm1.tvrasm", 2, "/d/Data/asm1.tvrasm", "P"},
        {"p.tvrprt", "/d/Data/Parts/p.tvrprt", 2, "/d/Data/asm1.tvrasm", "P\\Parts"},
        {"q.tvrprt", "/e/Lib/q.tvrprt", 2, "/d/Data/asm1.tvrasm", "P\\Data"},
        {"n.txt", "/d/Data/n.txt", 2, "/d/Data/n.txt", "P\\n.txt"},
        {"top.txt", "/top.txt", 2, "/top.txt", "P"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load->BulkTargetProject(c.name, c.path, c.mode, c.root), QString::fromLatin1(c.target)) << c.path;
    load->m_bSubProjects = false;
    EXPECT_EQ(load->BulkTargetProject("b.txt", "/d/Data/X/b.txt", 1, "/d/Data"), QStringLiteral("P"));
}

TEST_F(BulkLoadTest, AdmissionComparesCreationTimesAndRefusesBusyFiles)
{
    writeLoadCad(data("c.tvrprt"));
    const qint64 stored = PropertySetBytes::SummaryCreationTime;
    for (const auto& [vault, expected] : {std::pair{stored + 3600, 0}, std::pair{stored - 3600, 0},
                                          std::pair{stored + 3602, -1}, std::pair{stored - 3602, 1},
                                          std::pair{stored + 1, 0}})
        EXPECT_EQ(load->CompareCreationTimeWithVault(data("c.tvrprt"), vault), expected) << vault - stored;

    writeLoadFile(data("busy.txt"), "b");
    const int fd = ::open(QFile::encodeName(data("busy.txt")).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    EXPECT_TRUE(kestBulkLoad::IsFileBusy(data("busy.txt")));
    EXPECT_FALSE(add(data("busy.txt")));
    // Logged twice: as read-only or busy, then as refused.
    EXPECT_EQ(log.SkippedByAttributeCount(), 1);
    EXPECT_EQ(log.SkippedFilesCount(), 1);
    ::close(fd);
    EXPECT_FALSE(kestBulkLoad::IsFileBusy(data("busy.txt")));
}

TEST_F(BulkLoadTest, ARunIsRefusedBeforeItsReportWithoutRowsProjectOrRevision)
{
    EXPECT_FALSE(load->RunBulkCheckIn());
    EXPECT_EQ(askedTexts(), QStringList{str(439)});
    writeLoadFile(data("a.txt"), "a");
    ASSERT_TRUE(add(data("a.txt")));
    const struct
    {
        std::function<void()> prepare;
        QStringList expected;
    } cases[] = {
        {[this] { load->m_nRevisionRule = kestBulkLoad::RevisionTyped; }, {str(468)}},
        {[this] { load->m_nRevisionRule = kestBulkLoad::RevisionFromVault; answers = {IDNO}; },
         {str(460).arg("P")}},
        {[this] { answers = {IDYES, IDCANCEL}; }, {str(460).arg("P"), str(494)}},
        {[this] { load->m_bRevisionManaged = false; }, {str(454)}},
    };
    for (const auto& c : cases) {
        asked.clear();
        c.prepare();
        EXPECT_FALSE(load->RunBulkCheckIn());
        EXPECT_EQ(askedTexts(), c.expected);
    }
    EXPECT_FALSE(QFile::exists(load->Report().GetReportPath()));
    EXPECT_FALSE(vaultDocument("a.txt").Revisions.size());
}

TEST_F(BulkLoadTest, AFailedCheckInLeavesTheFileAsItWas)
{
    // A compound document gets the vault's values written into it before it
    // is sent; when the vault refuses it, the user's bytes come back.
    ASSERT_TRUE(PropertySetBytes::WriteDocument(data("summary.doc"), PropertySetBytes::DocumentSummary(),
                                                PropertySetBytes::Summary()));
    writeLoadFile(data("plain.txt"), "plain");
    const QByteArray before = loadedBytes(data("summary.doc"));
    ASSERT_TRUE(add(m_data));
    m_server.State().InjectError(61, 300);
    ASSERT_TRUE(run());
    EXPECT_EQ(loadedBytes(data("summary.doc")), before);
    EXPECT_EQ(loadedBytes(data("plain.txt")), QByteArray("plain"));
    EXPECT_EQ(load->m_failedNames, (QStringList{"plain.txt", "summary.doc"}));
    EXPECT_TRUE(reportText().contains(str(409).arg("summary.doc")));
    EXPECT_TRUE(reportText().contains(str(421).arg("summary.doc")));
    const QStringList leftOver = QDir(m_data).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(leftOver, (QStringList{"plain.txt", "summary.doc"})) << "no kept original stays behind";
}

TEST_F(BulkLoadTest, BusyAnswersAndBrokenTransfersDuringTheRun)
{
    writeLoadFile(data("a.txt"), "aaaa");
    ASSERT_TRUE(add(data("a.txt")));
    // A transfer cut short is a lost connection: the run asks once, and the
    // script answers Stop.
    const struct
    {
        const char* name;
        std::function<void()> fault;
        bool checkedIn;
        bool asked;
    } cases[] = {
        {"busy once", [this] { m_server.State().InjectError(61, 48, 1); }, true, false},
        {"busy twice", [this] { m_server.State().InjectError(61, 48, 2); }, false, false},
        {"cut mid-upload",
         [this] {
             TestVaultFault cut = TestVaultFault::closeAfterBytes(12);
             cut.connections = 1;
             m_server.SetFault(TestVaultServer::Port::Data, cut);
         },
         false, true},
        {"cut mid-reply",
         [this] {
             m_server.SetFault(TestVaultServer::Port::Request, TestVaultFault::truncateReply(6, 1));
         },
         false, true},
    };
    for (const auto& c : cases) {
        m_server.State().Documents().Update([](QList<TestVaultDocument>& all) {
            all.clear();
            return 0;
        });
        c.fault();
        load->Report().NewReportName();
        load->Report().SetReportPath(m_dir.filePath(QString::fromLatin1(c.name) + ".txt"));
        asked.clear();
        answers = {IDYES, IDNO, IDCANCEL};
        ASSERT_TRUE(load->RunBulkCheckIn()) << c.name;
        EXPECT_EQ(load->m_checkedInNames.size(), c.checkedIn ? 1 : 0) << c.name;
        EXPECT_EQ(asked.size(), c.asked ? 3 : 2) << c.name;
        EXPECT_EQ(loadedBytes(data("a.txt")), QByteArray("aaaa")) << c.name;
        m_server.ClearFaults();
        m_server.State().ClearInjectedErrors();
    }
}

TEST_F(BulkLoadTest, SubProjectsAreMadeBelowTheirParentsAndStay)
{
    m_server.State().AddProjects({{QStringLiteral("A"), QStringLiteral("P")}, {QStringLiteral("Q"), QString()},
                                  {QStringLiteral("Z"), QStringLiteral("Q")}});
    load->m_bSubProjects = true;
    QString project;
    ASSERT_TRUE(load->EnsureSubProjects("x.txt", "P\\A\\B", project));
    EXPECT_EQ(project, QStringLiteral("B"));
    kestProjectInfo info;
    ASSERT_EQ(app.m_adminConnection.GetProjectInfo(QStringLiteral("B"), info), 0);
    EXPECT_EQ(info.m_Parent, QStringLiteral("A"));
    EXPECT_FALSE(load->EnsureSubProjects("x.txt", "P\\Z", project)) << "Z lies below another parent";
    ASSERT_TRUE(load->EnsureSubProjects("x.txt", "\\P\\", project));
    EXPECT_EQ(project, QStringLiteral("P")) << "the root alone";
}

TEST_F(BulkLoadTest, CancelLetsTheDocumentInHandFinish)
{
    // The vault holds its answer to the upload of the first document until
    // the user has pressed Cancel: the run is in the middle of it then, and
    // an OLE document holds the vault's values already.
    struct Case
    {
        const char* name;
        bool ole;
    } const cases[] = {{"plain", false}, {"ole", true}};
    for (const Case& c : cases) {
        const QString inHand = addCaseFolder(QString::fromLatin1(c.name), c.ole, {"b.txt", "c.txt"});
        const QString folder = QFileInfo(inHand).absolutePath();
        const QString inHandName = QFileInfo(inHand).fileName();
        const QByteArray before = loadedBytes(inHand);
        kestBulkLoadProgressDialog progress;
        openProgress(progress);
        const auto gate = std::make_shared<TestVaultGate>();
        TestVaultFault hold = TestVaultFault::hold(gate);
        hold.connections = 1;
        m_server.SetFault(TestVaultServer::Port::Data, hold);
        bool pressed = false;
        bool uploading = false;
        QByteArray whenPressed;
        QString notice;
        load->m_duringTransfer = [&] {
            if (pressed || !gate->Holding())
                return;
            pressed = true;
            uploading = openHere(inHand);
            whenPressed = loadedBytes(inHand);
            QTest::mouseClick(progress.GetDlgItemAs<QAbstractButton>(kestBulkLoadProgressDialog::kCancelButton),
                              Qt::LeftButton);
            // Said at once, while the vault still holds its answer.
            notice = progress.GetDlgItemAs<QLabel>(kestBulkLoadProgressDialog::kNoticeText)->text();
            gate->Open();
        };
        ASSERT_TRUE(run()) << c.name;
        load->progress = nullptr;
        load->m_duringTransfer = nullptr;
        m_server.ClearFaults();

        ASSERT_TRUE(pressed) << c.name;
        EXPECT_TRUE(uploading) << c.name << ": Cancel came while the document was being sent";
        EXPECT_EQ(notice, str(9541).arg(inHandName)) << c.name;
        EXPECT_EQ(load->m_checkedInNames, QStringList{inHandName}) << c.name;
        EXPECT_TRUE(load->m_failedNames.isEmpty()) << c.name;
        const QString report = reportText();
        EXPECT_TRUE(report.contains(QStringLiteral("Bulk checkin canceled."))) << c.name;
        EXPECT_TRUE(report.contains(QStringLiteral("1 documents checked in, 0 failed, 2 not processed.")))
            << report.toStdString();
        EXPECT_FALSE(report.contains(QStringLiteral("may hold it"))) << report.toStdString();
        EXPECT_EQ(vaultDocument(inHandName).Revisions.size(), 1) << c.name;
        EXPECT_TRUE(vaultDocument("b.txt").Name.isEmpty()) << c.name;
        // The file holds what the vault took, and no original is left beside it.
        EXPECT_EQ(loadedBytes(inHand), whenPressed) << c.name;
        if (c.ole) {
            EXPECT_NE(whenPressed, before) << c.name;
        }
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, (QStringList{inHandName, "b.txt", "c.txt"})) << left.join(',').toStdString();
    }
}

TEST_F(BulkLoadTest, ASecondRunSkipsWhatTheVaultHasWithANote)
{
    writeLoadFile(data("mine.txt"), "m");
    ASSERT_TRUE(add(data("mine.txt")));
    ASSERT_TRUE(run());
    ASSERT_EQ(load->m_checkedInNames, QStringList{"mine.txt"});
    // The vault answered for it, but a plain file's record holds no values of
    // a configuration: nothing to take, and no server error to tell.
    asked.clear();
    ASSERT_TRUE(grid.RemoveAllRows());
    ASSERT_TRUE(add(data("mine.txt")));
    EXPECT_TRUE(asked.isEmpty()) << askedTexts().join('|').toStdString();

    load->Report().NewReportName();
    load->Report().SetReportPath(m_dir.filePath(QStringLiteral("again.txt")));
    ASSERT_TRUE(run(IDYES));
    // Passed over at the user's word: skipped, not failed, in the box and the report.
    EXPECT_TRUE(load->m_failedNames.isEmpty());
    EXPECT_EQ(load->m_skippedNames, QStringList{"mine.txt"});
    const QString report = reportText();
    EXPECT_TRUE(report.contains(str(433) + str(495).arg("mine.txt")));
    EXPECT_EQ(load->finishedSummary, str(9520).arg("0", "0", "1", "0", str(419).arg("0", "0", "0"),
                                                    load->Report().GetReportPath()));
    EXPECT_TRUE(report.contains(load->finishedSummary.replace('\n', "\r\n")));
    EXPECT_TRUE(report.contains(str(458) + "\r\n" + kestBulkCheckInReport::kSeparator.chopped(1) + "\r\n" +
                                str(9521) + "\r\n    mine.txt\r\n"))
        << report.toStdString();
    EXPECT_EQ(load->m_nRevisionRule, kestBulkLoad::RevisionFromDocument);
}

TEST_F(BulkLoadTest, TheRunScriptsSamplesGoIntoTheDemoVault)
{
    m_server.State().Documents().Update([](QList<TestVaultDocument>& all) {
        all.clear();
        return 0;
    });
    TestVaultSeed::Demo(m_server.State());
    m_server.State().SetAdminUsers(QString(), {"admin", "ann"});
    load->m_strProjectName = QStringLiteral("Pump");
    load->m_revisionChoices.clear();
    ASSERT_TRUE(load->CreatePropertyReaders());
    load->LoadProjectInfo();
    load->LoadNewDocumentDefaults();
    ASSERT_TRUE(SampleDocuments::Write(m_data));

    ASSERT_TRUE(add(m_data));
    EXPECT_EQ(grid.RowCount(), 6);
    ASSERT_TRUE(run());
    EXPECT_EQ(load->m_failedNames, QStringList()) << reportText().toStdString();
    EXPECT_EQ(load->m_checkedInNames.size(), 6);
    EXPECT_EQ(vaultDocument("pump unit.tvrasm").Project, QStringLiteral("Pump"));
    EXPECT_EQ(vaultDocument("pump unit.tvrasm").Revisions.value(0).Name(), load->m_strDefaultRev);
}

TEST_F(BulkLoadTest, WithoutTheCadComponentOtherFilesStillGoIn)
{
    load = std::make_unique<RecordingBulkLoad>(app.m_connection, app.m_adminConnection);
    load->SetGrid(&grid);
    load->m_docManagerFactory = [] { return nullptr; };
    load->m_strProjectName = QStringLiteral("P");
    load->Report().m_strHomeFolder = m_dir.path();
    EXPECT_FALSE(load->CreateDocManagerApp());
    EXPECT_FALSE(load->CreatePropertyReaders()) << "no CAD reader";
    load->LoadProjectInfo();
    load->LoadNewDocumentDefaults();
    load->Report().NewReportName();
    load->Report().SetReportPath(m_dir.filePath(QStringLiteral("report.txt")));
    writeLoadFile(data("a.txt"), "a");
    writeLoadCad(data("b.tvrprt"));
    ASSERT_TRUE(add(m_data));
    ASSERT_TRUE(run());
    EXPECT_EQ(load->m_checkedInNames, QStringList{"a.txt"});
    EXPECT_EQ(load->m_failedNames, QStringList{"b.tvrprt"});
}

TEST_F(BulkLoadTest, ARowThatWentDuringTheRunIsPassedOver)
{
    for (const char* name : {"a.txt", "b.txt"})
        writeLoadFile(data(name), name);
    ASSERT_TRUE(add(m_data));
    load->m_beforeStep = [this] {
        if (grid.RowCount() == 2) {
            grid.RemoveRowData(2);
            grid.RemoveRows(2, 2);
        }
    };
    ASSERT_TRUE(run());
    EXPECT_EQ(load->m_checkedInNames, QStringList{"a.txt"});
    EXPECT_TRUE(load->m_failedNames.isEmpty());
}

TEST_F(BulkLoadTest, AStoppedServerIsSaidAndNothingIsAdded)
{
    writeLoadFile(data("a.txt"), "a");
    m_server.Stop();
    EXPECT_FALSE(add(data("a.txt")));
    // The request connection reports a server it cannot reach as a failed
    // exchange: the question of a lost server, answered Stop, and the account.
    EXPECT_EQ(askedTexts(), (QStringList{str(9720).arg(app.m_connection.GetHost(), "a.txt", "40", "1"),
                                         str(9722).arg("a.txt", "40", "0", "1")}));
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST_F(BulkLoadTest, CancelInTheLogStopsTheScanAndKeepsWhatWasAdded)
{
    for (const char* name : {"a/1.txt", "a/2.txt", "b/3.txt", "b/4.txt"})
        writeLoadFile(data(name), name);
    int steps = 0;
    // Steps: the folder, folder a, its two files, folder b, ...
    load->m_beforeStep = [&] {
        if (++steps == 5)
            log.OnCancel();
    };
    EXPECT_TRUE(add(m_data));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"1.txt", "2.txt"}));
    EXPECT_EQ(log.AddedCount(), 2);
}

// The bar stands at the files looked at so far, added or passed over, out of
// all the Add has to look at: those below the folder but in hidden or
// read-only folders.
TEST_F(BulkLoadTest, TheAddsBarFollowsTheFilesLookedAt)
{
    for (const char* name : {"5.txt", ".quiet.txt", "a/1.txt", "a/2.txt", "b/3.txt", "b/4.txt", ".cache/x.txt"})
        writeLoadFile(data(name), name);
    // A file of a name the grid has already is passed over, and counts.
    writeLoadFile(data("b/again/1.txt"), "another 1.txt");
    ASSERT_TRUE(log.Create());
    const auto* bar = log.GetDlgItemAs<QProgressBar>(kestBulkAddProgressDialog::kProgressBar);
    ASSERT_TRUE(bar);
    QList<int> values;
    QList<int> done;
    load->m_beforeStep = [&] {
        if (bar->maximum() != 7)
            return;
        values.append(bar->value());
        done.append(grid.RowCount() + log.SkippedByAttributeCount() + log.SkippedFilesCount());
    };
    ASSERT_TRUE(add(m_data));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"5.txt", "1.txt", "2.txt", "3.txt", "4.txt"}));
    // Before each folder and file, once the files are counted.
    EXPECT_EQ(values, (QList<int>{0, 1, 2, 2, 3, 4, 4, 5, 6, 6}));
    EXPECT_EQ(values, done);
    EXPECT_EQ(log.SkippedFilesCount(), 1);
    EXPECT_EQ(bar->maximum(), 7);
    EXPECT_EQ(bar->value(), 7) << "full at the end";
    log.DestroyWindow();
}

TEST_F(BulkLoadTest, WheneverTheAddLetsTheGridPaintItShowsTheRowPlacedLast)
{
    for (int i = 1; i <= 8; ++i)
        writeLoadFile(data(QStringLiteral("%1.txt").arg(i)), "x");
    // Room for a row or two, so no scroll is cut short by the end of the rows.
    grid.resize(400, grid.horizontalHeader()->sizeHint().height() +
                         grid.horizontalScrollBar()->sizeHint().height() + 30);
    grid.show();
    QList<int> rows;
    QList<int> tops;
    // What the dialog's pump would paint.
    load->m_beforeStep = [&] {
        QCoreApplication::processEvents();
        rows.append(grid.RowCount());
        tops.append(grid.verticalScrollBar()->value());
    };
    ASSERT_TRUE(add(m_data));
    // A step for the folder, then one before each file.
    ASSERT_EQ(rows, (QList<int>{0, 0, 1, 2, 3, 4, 5, 6, 7}));
    // The row two above the one placed last is at the top.
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(tops[i], std::max(0, rows[i] - 3)) << rows[i] << " rows";
    // In the end the first new row is in view.
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
}

// A new document takes the creation time the file's status gives, the one
// the run sends the vault: the birth time, else the creation time the file
// system keeps beside it, else the last write; never a time stored inside
// a document, nor none where the file has one.
TEST_F(BulkLoadTest, ANewDocumentTakesTheCreationTimeTheRunSends)
{
    constexpr qint64 kBorn = 1262304000;
    constexpr qint64 kWritten = 1300000000;
    writeLoadFile(data("notes.txt"), "b");
    writeLoadCad(data("part.tvrprt"));
    for (const char* name : {"notes.txt", "part.tvrprt"}) {
        const struct timespec times[2] = {{0, UTIME_OMIT}, {kWritten, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(data(name)).constData(), times, 0), 0);
    }
    const auto lookAsTheSystem = qScopeGuard([] { FileCreationTime::SetBirthTimeSeam({}); });
    const struct
    {
        const char* name;
        std::optional<qint64> birth;
        qint64 expected;
    } cases[] = {
        {"notes.txt", kBorn, kBorn},
        {"notes.txt", std::nullopt, kWritten},
        {"part.tvrprt", kBorn, kBorn},
        {"part.tvrprt", std::nullopt, kWritten},
        {"missing.txt", kBorn, -1},
    };
    for (const auto& c : cases) {
        FileCreationTime::SetBirthTimeSeam([&c](const QByteArray&) { return c.birth; });
        qint64 time = 0;
        EXPECT_TRUE(load->GetFileCreationTime(data(c.name), time));
        EXPECT_EQ(time, c.expected) << c.name << (c.birth ? " with" : " without") << " a birth time";
        EXPECT_EQ(time, kestFileStatus::GetFileStatus(data(c.name)).GetCreatedTime()) << c.name;
    }
    FileCreationTime::SetBirthTimeSeam([](const QByteArray&) { return std::optional<qint64>(); });
    ASSERT_TRUE(add(data("notes.txt")));
    ASSERT_NE(grid.GetRowData(1), nullptr);
    EXPECT_EQ(grid.GetRowData(1)->GetRefInfo()->m_nCreationTime, kWritten);
}

TEST_F(BulkLoadTest, AFileThatIsNoWholeCompoundDocumentKeepsTheVaultsValues)
{
    // One that starts like a compound document and breaks off, and one that
    // is none at all.
    writeLoadCad(data("whole.tvrprt"));
    QByteArray bytes = loadedBytes(data("whole.tvrprt"));
    QFile::remove(data("whole.tvrprt"));
    writeLoadFile(data("cut.dat"), bytes.left(600));
    writeLoadFile(data("plain.dat"), "not a compound document");
    TestVaultDocument known = inVault("plain.dat", "", 1);
    known.Number = QStringLiteral("N-7");
    known.Description = QStringLiteral("From the vault");
    ASSERT_EQ(m_server.State().Documents().AddDocument(known), 0);

    ASSERT_TRUE(add(m_data));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"cut.dat", "plain.dat"}));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNumberColumn), (QStringList{"", "N-7"}));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kDescriptionColumn), (QStringList{"", "From the vault"}));
    EXPECT_TRUE(asked.isEmpty()) << askedTexts().join('|').toStdString();
}

TEST_F(BulkLoadTest, ANewLibraryPartIsListedWithoutRevisionsAndGoesToItsLibrary)
{
    const QString library = kestToolboxUtils::ToolboxReferencesProject();
    m_server.State().AddProject(library);
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.ToolboxFolders = {data("lib")};
    settings.ToolboxProjects = {library};
    m_server.State().SetGlobalSettings(settings);
    ASSERT_TRUE(load->ReadPropertyNamesAndSettings());
    writeLoadCad(data("lib/washer.tvrprt"));
    writeLoadCad(data("frame.tvrasm"), {data("lib/washer.tvrprt")});

    ASSERT_TRUE(add(data("frame.tvrasm")));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"frame.tvrasm", "washer.tvrprt"}));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kRevisionColumn),
              (QStringList{"A", kestBulkLoadFilesGrid::NotRevisionManaged()}));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kProjectColumn), (QStringList{"P", ""}));

    ASSERT_TRUE(run());
    EXPECT_EQ(load->m_failedNames, QStringList()) << reportText().toStdString();
    EXPECT_EQ(vaultDocument("washer.tvrprt").Project, library);
}

TEST_F(BulkLoadTest, LibraryFoldersInTheServersFormPutTheirDocumentsInTheirProjectAndSubFolder)
{
    // The vault names its library folders as the server has them: a share
    // this machine mounts, and a server drive the path map covers.
    const auto restore = mountTableOf(m_dir.filePath(QStringLiteral("mounts")),
                                      "//fs/Std " + QFile::encodeName(data("std")) + " cifs rw 0 0\n");
    ASSERT_TRUE(kestServerPathMap::SetMapping(QStringLiteral("D:"), data("d")));
    const QString library = kestToolboxUtils::ToolboxReferencesProject();
    TestVaultProjectInfo fasteners;
    fasteners.Folder = QStringLiteral("\\\\fs\\Std");
    ASSERT_EQ(m_server.State().CreateProject(QStringLiteral("Fasteners"), fasteners), 0);
    TestVaultProjectInfo toolbox;
    toolbox.Folder = QStringLiteral("D:\\Vault\\Lib");
    ASSERT_EQ(m_server.State().CreateProject(library, toolbox), 0);
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.ToolboxFolders = {QStringLiteral("\\\\fs\\Std"), QStringLiteral("D:\\Vault\\Lib")};
    settings.ToolboxProjects = {QStringLiteral("Fasteners"), library};
    m_server.State().SetGlobalSettings(settings);
    ASSERT_TRUE(load->ReadPropertyNamesAndSettings());
    writeLoadCad(data("std/Screws/M6/screw.tvrprt"));
    writeLoadCad(data("d/Vault/Lib/Bolts/bolt.tvrprt"));
    writeLoadCad(data("frame.tvrasm"),
                 {data("std/Screws/M6/screw.tvrprt"), data("d/Vault/Lib/Bolts/bolt.tvrprt")});

    ASSERT_TRUE(add(data("frame.tvrasm")));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kRevisionColumn),
              (QStringList{"A", kestBulkLoadFilesGrid::NotRevisionManaged(),
                           kestBulkLoadFilesGrid::NotRevisionManaged()}));
    ASSERT_TRUE(run());
    EXPECT_EQ(load->m_failedNames, QStringList()) << reportText().toStdString();
    const struct
    {
        const char* name;
        QString project;
        qint32 kind;
        const char* subFolder;
    } expected[] = {
        {"screw.tvrprt", QStringLiteral("Fasteners"), kestToolboxUtils::OtherLibraryDocument,
         "\\SCREWS\\M6\\"},
        {"bolt.tvrprt", library, kestToolboxUtils::ToolboxDocument, "\\BOLTS\\"},
        {"frame.tvrasm", QStringLiteral("P"), kestToolboxUtils::NotLibrary, ""},
    };
    for (const auto& e : expected) {
        const TestVaultDocument document = vaultDocument(e.name);
        EXPECT_EQ(document.Project, e.project) << e.name;
        EXPECT_EQ(document.LibraryKind, e.kind) << e.name;
        EXPECT_EQ(document.LibrarySubFolder, e.subFolder) << e.name;
    }
}

TEST_F(BulkLoadTest, AFileWithABackslashInANameIsRefusedWithItsReasonAndTheOthersGoIn)
{
    // A library on an NFS share. On its top, names that the vault's forms
    // would read as the folders Screws\M6 and as a climb out of the share,
    // and a folder's name; the real Screws/M6 beside them.
    const auto restore = mountTableOf(m_dir.filePath(QStringLiteral("mounts")),
                                      "nas:/lib " + QFile::encodeName(data("lib")) + " nfs4 rw 0 0\n");
    TestVaultProjectInfo fasteners;
    fasteners.Folder = QStringLiteral("\\\\nas\\lib");
    ASSERT_EQ(m_server.State().CreateProject(QStringLiteral("Fasteners"), fasteners), 0);
    TestVaultGlobalSettings settings = m_server.State().GlobalSettings();
    settings.ToolboxFolders = {QStringLiteral("\\\\nas\\lib")};
    settings.ToolboxProjects = {QStringLiteral("Fasteners")};
    m_server.State().SetGlobalSettings(settings);
    ASSERT_TRUE(load->ReadPropertyNamesAndSettings());
    writeLoadCad(data("lib/Screws/M6/screw.tvrprt"));
    const QStringList refused = {data("lib/Screws\\M6\\twin.tvrprt"),
                                 data("lib/a\\..\\..\\..\\..\\Windows\\evil.tvrprt"),
                                 data("lib/we\\ird/plate.tvrprt")};
    for (const QString& path : refused)
        writeLoadCad(path);
    writeLoadFile(data("notes.txt"), "n");
    // An assembly elsewhere that uses the twin and the real screw.
    const QString frame = m_dir.filePath(QStringLiteral("asm/frame.tvrasm"));
    writeLoadCad(frame, {refused[0], data("lib/Screws/M6/screw.tvrprt")});
    ASSERT_TRUE(log.Create());
    const auto refusedLine = [](const QString& path) { return path + QStringLiteral(" : ") + str(9740); };

    ASSERT_TRUE(add(m_data));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"screw.tvrprt", "notes.txt"}));
    EXPECT_EQ(log.AddedCount(), 2);
    EXPECT_EQ(log.SkippedFilesCount(), 3);
    QStringList expected;
    for (const QString& path : refused)
        expected.append(refusedLine(path));
    EXPECT_EQ(addLogLines(), expected);
    SaveScreenshot(&log, QStringLiteral("BulkAddLogBackslashName"));

    ASSERT_TRUE(add(frame));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn),
              (QStringList{"screw.tvrprt", "notes.txt", "frame.tvrasm"}));
    EXPECT_EQ(addLogLines(), QStringList{refusedLine(refused[0])});
    EXPECT_TRUE(asked.isEmpty()) << askedTexts().join('|').toStdString();

    ASSERT_TRUE(run());
    EXPECT_EQ(load->m_failedNames, QStringList()) << reportText().toStdString();
    const TestVaultDocument screw = vaultDocument("screw.tvrprt");
    EXPECT_EQ(screw.Project, QStringLiteral("Fasteners"));
    EXPECT_EQ(screw.LibrarySubFolder, "\\SCREWS\\M6\\");
    EXPECT_EQ(vaultDocument("notes.txt").Project, QStringLiteral("P"));
    EXPECT_EQ(vaultDocument("frame.tvrasm").Project, QStringLiteral("P"));
    for (const char* name : {"twin.tvrprt", "evil.tvrprt", "plate.tvrprt"})
        EXPECT_TRUE(vaultDocument(name).Name.isEmpty()) << name;
}

TEST_F(BulkLoadTest, ARowWhoseFileHasABackslashInANameIsNeitherWrittenNorSent)
{
    // A row the Add never made: the run refuses it on its own.
    const QString path = data("Screws\\M6\\twin.txt");
    writeLoadFile(path, "t");
    writeLoadFile(data("plain.txt"), "p");
    ASSERT_TRUE(add(data("plain.txt")));
    const int row = grid.AddFileRow(kestBulkLoad::OtherRow, "twin.txt", "Text", "A", QString(), QString(),
                                    QString(), "P", path);
    kestBulkLoadFileData* record = NewBulkLoadFileData("twin.txt", 0);
    grid.SetRowData(row, record);
    record->SetRefInfo(new kestRefInfo);
    const QByteArray before = loadedBytes(path);

    ASSERT_TRUE(run());
    EXPECT_EQ(load->m_checkedInNames, QStringList{"plain.txt"});
    EXPECT_EQ(load->m_failedNames, QStringList{"twin.txt"});
    EXPECT_TRUE(vaultDocument("twin.txt").Name.isEmpty());
    EXPECT_EQ(loadedBytes(path), before);
    EXPECT_TRUE(reportText().contains(str(9741).arg(kestBulkCheckInReport::Field(path))))
        << reportText().toStdString();
}

TEST_F(BulkLoadTest, TheExternalReferencesOfADxfDrawingAreAddedAndSent)
{
    // The plan uses the grid drawing beside it and one that is gone.
    writeLoadFile(data("site/plan.dxf"),
                  DxfText({}, {{QStringLiteral("GRID"), QStringLiteral("grid.dxf")},
                               {QStringLiteral("GONE"), QStringLiteral("gone.dxf")}}));
    writeLoadFile(data("site/grid.dxf"), DxfText({}));
    ASSERT_TRUE(add(data("site/plan.dxf")));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"plan.dxf", "grid.dxf"}));

    ASSERT_TRUE(run());
    EXPECT_EQ(load->m_checkedInNames, (QStringList{"plan.dxf", "grid.dxf"}));
    const TestVaultDocument plan = vaultDocument("plan.dxf");
    ASSERT_EQ(plan.Revisions.size(), 1);
    QStringList listed;
    for (const TestVaultConfig& config : plan.Revisions.first().Record.Configs)
        if (config.Lists[TestVaultConfig::Ref])
            for (const TestVaultItem& item : *config.Lists[TestVaultConfig::Ref])
                listed << item.Name + "/" + item.Rev;
    EXPECT_EQ(listed, QStringList{"grid.dxf/A"});
}

TEST_F(BulkLoadTest, ADrawingCutShortGoesInWithoutItsReferencesAndTheLogSaysWhy)
{
    // The plan lacks only its closing EOF group: what it holds up to there
    // is not taken for the whole drawing, and the log says why.
    const QByteArray whole = DxfText({}, {{QStringLiteral("GRID"), QStringLiteral("grid.dxf")}});
    writeLoadFile(data("site/plan.dxf"), whole.first(whole.lastIndexOf("0\nEOF\n")));
    writeLoadFile(data("site/grid.dxf"), DxfText({}));
    DxfDrawing drawing;
    ASSERT_FALSE(DxfDrawing::Read(data("site/plan.dxf"), drawing));
    ASSERT_TRUE(drawing.error.contains("is not its closing EOF group")) << drawing.error.toStdString();
    ASSERT_TRUE(log.Create());
    ASSERT_TRUE(add(data("site/plan.dxf")));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), QStringList{"plan.dxf"});
    EXPECT_EQ(addLogLines(), QStringList{str(9349).arg(data("site/plan.dxf"), drawing.error)});
    // A whole drawing goes in without a word.
    ASSERT_TRUE(add(data("site/grid.dxf")));
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"plan.dxf", "grid.dxf"}));
    EXPECT_EQ(addLogLines(), QStringList());
}

// A named pipe among the user's files is there, only it is no file to read
// and send: the log says so, in a folder as on its own, and the Add does not
// wait on it for a writer. A file gone by the time it is looked at is still
// one that cannot be found.
TEST_F(BulkLoadTest, APipeIsSkippedAsNoRegularFileAndAGoneFileAsNotFound)
{
    writeLoadFile(data("keep.txt"), "k");
    const QString pipe = data("feed.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    ASSERT_TRUE(log.Create());
    const QString pipeLine = pipe + QStringLiteral(" : ") + str(9880);
    const struct
    {
        const char* name;
        QString path;
        QStringList rows;
    } adds[] = {{"the folder", m_data, {"keep.txt"}}, {"the pipe alone", pipe, {"keep.txt"}}};
    for (const auto& a : adds) {
        asked.clear();
        add(a.path);
        EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), a.rows) << a.name;
        const auto* list = log.GetDlgItemAs<kestListBox>(kestBulkAddProgressDialog::kLogList);
        ASSERT_EQ(list->GetCount(), 1) << a.name;
        EXPECT_EQ(list->GetText(0), pipeLine) << a.name;
        EXPECT_EQ(log.SkippedFilesCount(), 1) << a.name;
    }

    const QString gone = data("gone.txt");
    for (const QString& path : {pipe, gone}) {
        kestRefInfo info;
        info.m_strPath = path;
        info.m_bMissing = true;
        info.m_bNewDocument = true;
        kestDocumentSummary summary;
        int kind = 0;
        int reason = 0;
        EXPECT_FALSE(load->AdmitBulkFile(&info, kind, -1, &summary, reason)) << path.toStdString();
        EXPECT_EQ(reason, path == pipe ? SkipNotRegularFile : SkipFileNotFound) << path.toStdString();
    }
}

// A link among the user's files that leads to no file has no mode bits of
// its own to call it read-only: the log says where it leads, and it counts
// with the files passed over for a reason, not with the hidden, read-only
// or system ones. Every link of a chain that ends nowhere is such a link.
TEST_F(BulkLoadTest, ALinkLeadingNowhereOrRoundInALoopIsSkippedAsSuch)
{
    ASSERT_TRUE(log.Create());
    const struct
    {
        const char* name;
        QList<QPair<QString, QString>> links; // link, what it names
        unsigned int reasonText;
    } cases[] = {
        {"dangling", {{"gone.txt", "nowhere.txt"}}, 9950},
        {"dangling chain", {{"via.txt", "gone.txt"}, {"gone.txt", "nowhere.txt"}}, 9950},
        {"into a gone folder", {{"deep.txt", "nowhere/inside.txt"}}, 9950},
        {"loop", {{"round.txt", "about.txt"}, {"about.txt", "round.txt"}}, 9951},
        {"itself", {{"self.txt", "self.txt"}}, 9951},
    };
    for (const auto& c : cases) {
        const QString folder = caseFolder(QString::fromLatin1(c.name));
        writeLoadFile(folder + QStringLiteral("/keep.txt"), "k");
        QStringList expected;
        for (const auto& [link, target] : c.links) {
            ASSERT_TRUE(QFile::link(target, folder + QLatin1Char('/') + link)) << c.name;
            expected << folder + QLatin1Char('/') + link + QStringLiteral(" : ") + str(c.reasonText);
        }
        add(folder);
        EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), QStringList{"keep.txt"}) << c.name;
        const auto* list = log.GetDlgItemAs<kestListBox>(kestBulkAddProgressDialog::kLogList);
        QStringList lines;
        for (int i = 0; i < list->GetCount(); ++i)
            lines << list->GetText(i);
        lines.sort();
        expected.sort();
        EXPECT_EQ(lines, expected) << c.name;
        EXPECT_EQ(log.SkippedFilesCount(), expected.size()) << c.name;
        EXPECT_EQ(log.SkippedByAttributeCount(), 0) << c.name;
        SaveScreenshot(&log, QStringLiteral("BulkAddLogLink-") + folder.section(QLatin1Char('/'), -1));
    }
}

// A file and a folder whose names are no UTF-8 text lie beside good ones:
// their paths in text name other files, or none, so neither is added (the
// check-in would read one file and write another) and nothing below the
// folder is looked at; the log says which and why, and the good ones go in.
// Chosen on its own, such a path is refused with the reason before the log.
TEST_F(BulkLoadTest, NamesThatAreNoTextAreRefusedWithTheirReasonAndTheOthersGoIn)
{
    ASSERT_TRUE(log.Create());
    const QString folder = caseFolder(QStringLiteral("names"));
    writeLoadFile(folder + QStringLiteral("/good.txt"), "g");
    writeLoadFile(folder + QStringLiteral("/goodsub/in.txt"), "i");
    const auto cleanup = qScopeGuard([&folder] { RemoveRawTree(QFile::encodeName(folder)); });
    MakeRawEntry(folder, "bad\xff.txt", false);
    MakeRawEntry(folder, "sub\xfe", true);
    MakeRawEntry(folder, "sub\xfe/inner.txt", false);
    const QString lost(QChar::ReplacementCharacter);
    const QString badFile = folder + QStringLiteral("/bad") + lost + QStringLiteral(".txt");
    const QString badFolder = folder + QStringLiteral("/sub") + lost;

    ASSERT_TRUE(add(folder));
    QStringList names = column(kestBulkLoadFilesGrid::kNameColumn);
    names.sort();
    EXPECT_EQ(names, (QStringList{"good.txt", "in.txt"}));
    QStringList lines = addLogLines();
    lines.sort();
    EXPECT_EQ(lines, (QStringList{badFile + QStringLiteral(" : ") + str(9952),
                                  badFolder + QStringLiteral(" : ") + str(9952)}));
    EXPECT_EQ(log.AddedCount(), 2);
    EXPECT_EQ(log.SkippedFilesCount(), 1);
    EXPECT_TRUE(asked.isEmpty()) << askedTexts().join('|').toStdString();
    SaveScreenshot(&log, QStringLiteral("BulkAddLogNameNotText"));

    for (const QString& path : {badFile, badFolder, badFolder + QStringLiteral("/inner.txt")}) {
        asked.clear();
        EXPECT_FALSE(add(path)) << path.toStdString();
        EXPECT_EQ(askedTexts(), QStringList{SystemFileName::RefusalText(path)}) << path.toStdString();
    }
    names = column(kestBulkLoadFilesGrid::kNameColumn);
    names.sort();
    EXPECT_EQ(names, (QStringList{"good.txt", "in.txt"}));
}
