// The copy-project dialog against a running test vault, driven by control
// id: what it loads, the new top project's checks, the rename rule, and the
// copy with its checks, its order of requests, the vault afterwards and a
// failure at each step.

#include "CopyProjectFixtures.h"
#include "app/ResourceLibrary.h"
#include "app/Screenshot.h"
#include "app/kestContactingServerDialog.h"
#include "app/kestRequestWait.h"
#include "app/kestStatusDialog.h"
#include "app/kestVaultStatusProgressDialog.h"
#include "model/kestTreeItem.h"
#include "operations/kestCopyProjectDlg.h"
#include "operations/kestCopyProjectGrid.h"
#include "operations/kestCopyProjectRows.h"
#include "operations/kestOperationsRegistration.h"
#include "operations/kestSelectReplaceDialog.h"
#include "pages/projects/kestProjectCommandOpeners.h"
#include "platform/ResourceSet.h"
#include "platform/Socket.h"
#include "platform/ui/WidgetMessageBox.h"
#include "protocol/kestStringUtils.h"
#include "support/PageFixture.h"
#include "testvault/TestVaultCopyJob.h"
#include "testvault/TestVaultGate.h"
#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultWorkflow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using Rows = kestCopyProjectRows;
using Port = TestVaultServer::Port;

QStringList requestCodes(const QList<TestVaultRecord>& records)
{
    QList<TestVaultRecord> sorted = records;
    std::sort(sorted.begin(), sorted.end(),
              [](const TestVaultRecord& a, const TestVaultRecord& b) { return a.Sequence < b.Sequence; });
    QStringList codes;
    for (const TestVaultRecord& record : sorted)
        codes.append(QString::number(record.Header.Request));
    return codes;
}

} // namespace

class CopyProjectDlgTest : public PageTestBase
{
protected:
    void SetUp() override
    {
        PageTestBase::SetUp();
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann",
                                          "pw", 2, 0));
        TestVaultState& state = m_server.State();
        state.AddUser("bob", "pw");
        auto project = [&](const char* name, const char* description, const char* parent) {
            TestVaultProjectInfo info;
            info.Description = description;
            info.Parent = parent;
            ASSERT_EQ(state.CreateProject(name, info), 0);
        };
        project("Main", "Main parts", "");
        project("Sub", "Below", "Main");
        project("Other", "Elsewhere", "");
        for (const TestVaultDocument& d :
             {CopySourceDocument("frame.tvrasm", "Main", {"bolt.tvrprt"}),
              CopySourceDocument("bolt.tvrprt", "Main"), CopySourceDocument("lid.tvrprt", "Sub")})
            ASSERT_EQ(state.Documents().AddDocument(d), 0);
        ASSERT_EQ(state.SetProjectAccess("Main", false, {"ann", "bob"}), 0);
        ASSERT_EQ(state.SetProjectAccess("Main", true, {"bob"}), 0);
        ASSERT_EQ(state.SetProjectAccess("Sub", false, {"bob"}), 0);
        ASSERT_EQ(state.SetProjectAccess("Sub", true, {"ann"}), 0);
        // The vault-status window's template lies in the UI-utility set.
        ASSERT_TRUE(LoadUiUtilResourceLibraryFrom(EnglishResourceFolder()));
        ResourceSet::SetCurrentRoot(MainResourceRoot());
        // The copy takes a document per status poll.
        state.CopyJob().SetStepPause(TestVaultCopyJob::kUntilPolled);
    }

    // Runs the dialog on the source (Main unless told) with act once it is
    // up; its result.
    int run(const std::function<void(kestCopyProjectDlg&)>& act, int statusPollMs = 5,
            const QString& source = "Main")
    {
        kestCopyProjectDlg dialog;
        dialog.m_strSourceProject = source;
        dialog.m_nStatusPollMs = statusPollMs;
        // The loading keeps events flowing while it waits for the vault: act
        // once the dialog is up.
        std::function<void()> whenShown = [&] {
            if (!dialog.isVisible()) {
                QTimer::singleShot(5, &dialog, whenShown);
                return;
            }
            act(dialog);
            if (dialog.isVisible())
                dialog.EndDialog(IDCANCEL);
        };
        QTimer::singleShot(0, &dialog, whenShown);
        return dialog.DoModal();
    }
    static QString text(kestCopyProjectDlg& d, int id) { return d.GetDlgItemText(id); }
    static QStringList column(kestCopyProjectDlg& d, ROWCOL id)
    {
        QStringList values;
        for (ROWCOL row = 1; row <= d.GetDlgItemAs<kestCopyProjectGrid>(1452)->GetRowCount(); ++row)
            values.append(d.Rows()->Cell(row, id));
        return values;
    }
    static ROWCOL rowOf(kestCopyProjectDlg& d, const QString& oldName)
    {
        return ROWCOL(column(d, Rows::kOldName).indexOf(oldName) + 1);
    }
    static void includeSubProjects(kestCopyProjectDlg& d) { d.GetDlgItemAs<QCheckBox>(1406)->click(); }
    static bool copyEnabled(kestCopyProjectDlg& d) { return d.GetDlgItem(1459)->isEnabled(); }
    QString projectOf(const QString& document)
    {
        TestVaultDocument found;
        return m_server.State().Documents().FindDocument(document, &found) ? found.Project : QString();
    }
    QStringList access(const QString& project, bool write)
    {
        QStringList names;
        m_server.State().GetProjectAccess(project, write, &names);
        return names;
    }
    QString parentOf(const QString& project)
    {
        TestVaultProjectInfo info;
        return m_server.State().GetProjectInfo(project, &info) == 0 ? info.Parent : QStringLiteral("<none>");
    }
    // The account a copy that did not end as asked ends with, line by line.
    static QString account(const QStringList& lines) { return lines.join('\n'); }
    static QString line(unsigned int id, const QString& step, int code)
    {
        return FormatString(str(id), step, code);
    }
    static QString holds(int held, int of) { return FormatString(str(9370), held, of); }
    static QString created(const QString& names) { return FormatString(str(9372), names); }
    static QString listsDiffer(const QString& names) { return FormatString(str(9374), names); }
    static QString listsNotCopied(const QString& names) { return FormatString(str(9800), names); }
    static QString creating(const QString& project) { return FormatString(str(9365), project); }
    static QString listsOf(const QString& project) { return FormatString(str(9369), project); }
    // A fault on one connection of the port only, after skip others.
    static TestVaultFault once(TestVaultFault fault, int skip = 0)
    {
        fault.connections = 1;
        fault.skip = skip;
        return fault;
    }
    // A picture of the box a request shows, laid out as when it is shown.
    static void screenshotBox(MessageBoxRequest request, const QString& name)
    {
        // The dialog that owned it may be gone by now.
        request.owner = nullptr;
        std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(request));
        box->show();
        box->adjustSize();
        SaveScreenshot(box.get(), name);
        box->hide();
    }
    // The documents the copy has made so far ("<name><suffix>.ext").
    int copiesInVault(const QString& suffix = " Copy")
    {
        int count = 0;
        for (const TestVaultDocument& d : m_server.State().Documents().Documents())
            count += d.Name.contains(suffix + ".") ? 1 : 0;
        return count;
    }
    // Takes a project out of the vault with the documents it holds.
    void removeProject(const QString& project)
    {
        m_server.State().Documents().Update([&](QList<TestVaultDocument>& all) {
            all.removeIf([&](const TestVaultDocument& d) { return d.Project == project; });
            return 0;
        });
        QList<QStringList> blockers;
        m_server.State().DeleteProject(project, &blockers);
    }
    // Presses the Cancel of each contacting window that comes up, once, and
    // counts them: a copy that gives up on a silent vault shows none after
    // the Cancel that gave up.
    struct CancelEachWait : QObject
    {
        QList<QPointer<QWidget>> cancelled;
        // Unset: from the start. A wait before it is the vault's own pace,
        // which a busy machine may slow past the window's delay.
        std::function<bool()> from;
        CancelEachWait() { qApp->installEventFilter(this); }
        ~CancelEachWait() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = qobject_cast<kestContactingServerDialog*>(watched);
            if (event->type() == QEvent::Show && window && (!from || from()) &&
                !cancelled.contains(static_cast<QWidget*>(window))) {
                cancelled.append(window);
                QTimer::singleShot(0, window, [window] {
                    window->GetDlgItemAs<QPushButton>(IDCANCEL)->click();
                });
            }
            return false;
        }
    };
    // A wait that ignored its Cancel would end only at the exchange
    // deadline; shortened, a failing case ends in a minute, not five.
    struct ShortDeadline
    {
        const int before = Socket::ExchangeTimeout();
        ShortDeadline() { Socket::SetExchangeTimeout(60000); }
        ~ShortDeadline() { Socket::SetExchangeTimeout(before); }
    };
    // The request-port requests since the connections were last cleared,
    // when accepted stood at the given count.
    QStringList requestPortCodes(int acceptedBefore)
    {
        m_server.WaitForConnections(Port::Request, m_server.Accepted(Port::Request) - acceptedBefore);
        return requestCodes(m_server.Connections(Port::Request));
    }
};

TEST_F(CopyProjectDlgTest, TheProjectPagesCopyCommandOpensTheDialog)
{
    RegisterOperations();
    EXPECT_TRUE(bool(ProjectCommandOpeners().CopyProject));
}

TEST_F(CopyProjectDlgTest, OpensOnTheSourceWithItsRowsAndShowsConflicts)
{
    // A document of the vault already has the name the rule gives frame.
    ASSERT_EQ(m_server.State().Documents().AddDocument(CopySourceDocument("frame Copy.tvrasm", "Other")), 0);
    run([&](kestCopyProjectDlg& d) {
        EXPECT_EQ(text(d, 1403), "ann");
        auto* source = d.GetDlgItemAs<QComboBox>(1455);
        EXPECT_EQ(source->currentText(), "Main");
        QStringList entries;
        for (int i = 0; i < source->count(); ++i)
            entries.append(source->itemText(i));
        EXPECT_EQ(entries, (QStringList{"Main", "  Sub", "Other"}));
        EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1461)->itemText(0), str(157));
        EXPECT_EQ(text(d, 1437), "Main Copy");
        EXPECT_EQ(text(d, 1522), "Main parts Copy");
        EXPECT_EQ(text(d, 1525), " Copy") << "the suffix shows first";
        // bolt is listed below frame, which uses it: its first place in the tree.
        EXPECT_EQ(column(d, Rows::kIndentedName), (QStringList{"frame Copy.tvrasm", "  bolt Copy.tvrprt"}));
        // The status line says why Copy is grey.
        EXPECT_EQ(text(d, 1528), FormatString(str(659), 2, 2) + " " + str(9801));
        // The taken name: red with its tip, one conflict, no copy.
        auto* grid = d.GetDlgItemAs<kestCopyProjectGrid>(1452);
        const ROWCOL frame = rowOf(d, "frame.tvrasm");
        EXPECT_EQ(grid->CellTooltip(frame, d.Rows()->Col(Rows::kIndentedName)), str(662));
        EXPECT_EQ(d.Rows()->ConflictCount(), 1);
        EXPECT_FALSE(copyEnabled(d));
        // The new top project: a taken name and a taken description.
        d.GetDlgItemAs<QLineEdit>(1437)->setText("other");
        EXPECT_FALSE(d.IsNameFree());
        EXPECT_EQ(d.GetDlgItem(1437)->toolTip(), str(661));
        EXPECT_EQ(text(d, 1528), FormatString(str(659), 2, 2) + " " + str(9801));
        d.GetDlgItemAs<QLineEdit>(1522)->setText("ELSEWHERE");
        EXPECT_FALSE(d.IsDescriptionFree());
        EXPECT_EQ(d.GetDlgItem(1522)->toolTip(), str(660));
        d.resize(980, 640);
        SaveScreenshot(&d, "CopyProjectDialog");
        // Once the rows are free, the new project's taken name is the reason.
        grid->Model()->SetValue(frame, d.Rows()->Col(Rows::kCheck), "0");
        EXPECT_FALSE(copyEnabled(d));
        EXPECT_EQ(text(d, 1528), FormatString(str(659), 1, 2) + " " + str(9802));
        d.GetDlgItemAs<QLineEdit>(1437)->setText("Fresh");
        d.GetDlgItemAs<QLineEdit>(1522)->setText("Fresh parts");
        EXPECT_TRUE(d.IsNameFree() && d.IsDescriptionFree());
        EXPECT_TRUE(d.GetDlgItem(1437)->toolTip().isEmpty());
        // With the row in conflict unchecked, nothing holds the copy.
        EXPECT_TRUE(copyEnabled(d));
        EXPECT_EQ(text(d, 1528), FormatString(str(659), 1, 2));
    });
}

TEST_F(CopyProjectDlgTest, ACopyOfACopyListsItsOwnDocumentsAndCopiesAgain)
{
    // frame uses bolt. The copy of the copy finds the copied frame using
    // the copied bolt, not the old one, whose new name the first copy took.
    TestVaultCopyJob& job = m_server.State().CopyJob();
    for (const char* source : {"Main", "Main Copy"}) {
        SCOPED_TRACE(source);
        const QString copy = QString(source) + " Copy";
        const int result = run(
            [&](kestCopyProjectDlg& d) {
                const QString suffix = copy.mid(4);
                EXPECT_EQ(column(d, Rows::kIndentedName),
                          (QStringList{"frame" + suffix + ".tvrasm", "  bolt" + suffix + ".tvrprt"}));
                EXPECT_EQ(d.Rows()->ConflictCount(), 0);
                EXPECT_EQ(text(d, 1528), FormatString(str(659), 2, 2));
                EXPECT_TRUE(copyEnabled(d));
                d.GetDlgItemAs<QPushButton>(1459)->click();
            },
            5, source);
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(asked.isEmpty()) << askedTexts().join("|").toStdString();
        job.SetStepPause(0);
        job.WaitUntilIdle();
        job.SetStepPause(TestVaultCopyJob::kUntilPolled);
    }
    TestVaultDocument frame;
    ASSERT_TRUE(m_server.State().Documents().FindDocument("frame Copy Copy.tvrasm", &frame));
    EXPECT_EQ(frame.Project, "Main Copy Copy");
    const TestVaultItemList& uses = *frame.FindRevision(QString())->Record.Configs[0].Lists[TestVaultConfig::Ref];
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].Name, "bolt Copy Copy.tvrprt");
    EXPECT_EQ(projectOf("bolt Copy Copy.tvrprt"), "Main Copy Copy");
}

TEST_F(CopyProjectDlgTest, ASourceThatCannotBeCopiedKeepsThePreviousRows)
{
    m_server.State().SetProjectKind("Other", 3);
    run([&](kestCopyProjectDlg& d) {
        auto* source = d.GetDlgItemAs<QComboBox>(1455);
        source->setCurrentIndex(2);
        EXPECT_EQ(askedTexts(), QStringList{str(635)});
        EXPECT_EQ(source->currentIndex(), 0);
        EXPECT_EQ(column(d, Rows::kOldName), (QStringList{"frame.tvrasm", "bolt.tvrprt"}));
    });
}

TEST_F(CopyProjectDlgTest, TheRenameRuleSwapsTheSuffixOrPrefixAndRemoveTakesItAway)
{
    run([&](kestCopyProjectDlg& d) {
        includeSubProjects(d);
        auto* rule = d.GetDlgItemAs<QLineEdit>(1525);
        auto* position = d.GetDlgItemAs<QComboBox>(1524);
        struct Step
        {
            int position;
            QString text;
            int button;
            QStringList names;
        };
        const Step steps[] = {
            {0, "_v2", 1476, {"Sub_v2", "  lid_v2.tvrprt", "frame_v2.tvrasm", "  bolt_v2.tvrprt"}},
            {1, "X-", 1476, {"X-Sub_v2", "  X-lid_v2.tvrprt", "X-frame_v2.tvrasm", "  X-bolt_v2.tvrprt"}},
            {0, "ignored", 1537, {"X-Sub", "  X-lid.tvrprt", "X-frame.tvrasm", "  X-bolt.tvrprt"}},
            {1, "", 1537, {"Sub", "  lid.tvrprt", "frame.tvrasm", "  bolt.tvrprt"}},
        };
        for (const Step& s : steps) {
            position->setCurrentIndex(s.position);
            rule->setText(s.text);
            d.GetDlgItemAs<QPushButton>(s.button)->click();
            EXPECT_EQ(column(d, Rows::kIndentedName), s.names) << s.text.toStdString();
        }
        // The old names are taken: every row is in conflict now.
        EXPECT_EQ(d.Rows()->ConflictCount(), 4);
        // The position shows its own text.
        position->setCurrentIndex(0);
        EXPECT_EQ(rule->text(), "");
    });
}

TEST_F(CopyProjectDlgTest, ApplyToAllChangesOnlyNamesThatCarryTheOldText)
{
    run([&](kestCopyProjectDlg& d) {
        // Select-and-replace makes frame's new name into something else.
        kestSelectReplaceSettings replace;
        replace.Action = kestSelectReplaceSettings::kReplace;
        replace.SearchText = "frame Copy";
        replace.ReplaceText = "frame-twin";
        d.Rows()->ApplySelectReplaceToColumn(replace, Rows::kIndentedName);
        EXPECT_EQ(column(d, Rows::kNewName), (QStringList{"frame-twin.tvrasm", "bolt Copy.tvrprt"}));
        struct Step
        {
            const char* rule;
            QStringList names;
        };
        // The rule replaces itself where it is and nowhere else.
        for (const Step& s : {Step{" B", {"frame-twin.tvrasm", "bolt B.tvrprt"}},
                              Step{" C", {"frame-twin.tvrasm", "bolt C.tvrprt"}},
                              Step{" C", {"frame-twin.tvrasm", "bolt C.tvrprt"}}}) {
            d.GetDlgItemAs<QLineEdit>(1525)->setText(s.rule);
            d.GetDlgItemAs<QPushButton>(1476)->click();
            EXPECT_EQ(column(d, Rows::kNewName), s.names) << s.rule;
        }
    });
}

TEST_F(CopyProjectDlgTest, AnAssemblysPartsFromAnyProjectAreListedAndCopiedAndLinksAreNot)
{
    // pump uses frame and bolt, and shaft of another project; frame uses
    // bolt too, so below pump bolt is shown again: a link. Every document
    // carries a state of its own in the vault's tree, which keeps none out.
    TestVaultState& vault = m_server.State();
    ASSERT_EQ(vault.Documents().AddDocument(CopySourceDocument("shaft.tvrprt", "Other")), 0);
    ASSERT_EQ(vault.Documents().AddDocument(
                  CopySourceDocument("pump.tvrasm", "Main", {"frame.tvrasm", "bolt.tvrprt", "shaft.tvrprt"})),
              0);
    vault.Documents().Update([](QList<TestVaultDocument>& all) {
        for (TestVaultDocument& document : all)
            document.TreeState = 2;
        return 0;
    });
    const int result = run([&](kestCopyProjectDlg& d) {
        includeSubProjects(d);
        EXPECT_EQ(column(d, Rows::kIndentedName),
                  (QStringList{"Sub Copy", "  lid Copy.tvrprt", "frame Copy.tvrasm", "  bolt Copy.tvrprt",
                               "pump Copy.tvrasm", "  shaft Copy.tvrprt"}));
        // The vault sent a link, and no row stands for one.
        int links = 0;
        for (ROWCOL row = 1; row <= d.GetDlgItemAs<kestCopyProjectGrid>(1452)->GetRowCount(); ++row) {
            const kestTreeItem* node = d.Rows()->NodeOf(row);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->LinkFlag1(), 0) << node->Name().toStdString();
            for (const kestTreeItem* child = node->m_Child; child; child = child->m_Sibling)
                links += child->LinkFlag1() != 0 ? 1 : 0;
        }
        EXPECT_EQ(links, 1) << "bolt shown again below pump";
        d.GetDlgItemAs<QPushButton>(1459)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(asked.isEmpty()) << askedTexts().join("|").toStdString();
    vault.CopyJob().SetStepPause(0);
    vault.CopyJob().WaitUntilIdle();
    // A referenced document goes into the project of the rows above it.
    for (const char* name : {"frame Copy.tvrasm", "bolt Copy.tvrprt", "pump Copy.tvrasm", "shaft Copy.tvrprt"}) {
        EXPECT_EQ(projectOf(name), "Main Copy") << name;
    }
    EXPECT_EQ(projectOf("lid Copy.tvrprt"), "Sub Copy");
    EXPECT_EQ(projectOf("shaft.tvrprt"), "Other") << "the part stays where it was";
    EXPECT_EQ(copiesInVault(), 5);
}

TEST_F(CopyProjectDlgTest, TheCopyCreatesParentsFirstThenCopiesThenTheAccessLists)
{
    int acceptedBefore = 0;
    const int result = run([&](kestCopyProjectDlg& d) {
        includeSubProjects(d);
        d.GetDlgItemAs<QComboBox>(1461)->setCurrentIndex(3); // "Other"
        auto* grid = d.GetDlgItemAs<kestCopyProjectGrid>(1452);
        grid->Model()->SetValue(rowOf(d, "bolt.tvrprt"), d.Rows()->Col(Rows::kNewOwner), "bob");
        clearRequests();
        acceptedBefore = m_server.Accepted(Port::Request);
        d.GetDlgItemAs<QPushButton>(1459)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(asked.isEmpty()) << askedTexts().join("|").toStdString();
    EXPECT_EQ(requests(),
              (QList<int>{1024, 1020, 1024, 1020, 1064, 1008, 1019, 1009, 1020, 1008, 1019, 1009, 1020}));
    // The server went on after answering; the window followed it over several polls.
    EXPECT_GE(requestPortCodes(acceptedBefore).count("85"), 3);
    m_server.State().CopyJob().WaitUntilIdle();
    EXPECT_EQ(parentOf("Main Copy"), "Other");
    EXPECT_EQ(parentOf("Sub Copy"), "Main Copy");
    // The source's own documents go into the new top project, though the
    // rows list them after the sub-project's.
    EXPECT_EQ(projectOf("frame Copy.tvrasm"), "Main Copy");
    EXPECT_EQ(projectOf("bolt Copy.tvrprt"), "Main Copy");
    EXPECT_EQ(projectOf("lid Copy.tvrprt"), "Sub Copy");
    TestVaultDocument bolt;
    ASSERT_TRUE(m_server.State().Documents().FindDocument("bolt Copy.tvrprt", &bolt));
    EXPECT_EQ(bolt.Owner, "bob");
    EXPECT_EQ(access("Main Copy", false), access("Main", false));
    EXPECT_EQ(access("Main Copy", true), access("Main", true));
    EXPECT_EQ(access("Sub Copy", true), QStringList{"ann"});
    // The source is left as it was.
    EXPECT_EQ(projectOf("frame.tvrasm"), "Main");
    EXPECT_EQ(access("Main", true), QStringList{"bob"});
}

TEST_F(CopyProjectDlgTest, ChecksStopTheCopyBeforeAnyRequest)
{
    struct Case
    {
        const char* name;
        std::function<void(kestCopyProjectDlg&)> spoil;
        unsigned int message;
    };
    const Case cases[] = {
        {"taken top description",
         [](kestCopyProjectDlg& d) { d.GetDlgItemAs<QLineEdit>(1522)->setText("below"); }, 619},
        {"taken sub-project name",
         [](kestCopyProjectDlg& d) {
             auto* grid = d.GetDlgItemAs<kestCopyProjectGrid>(1452);
             const ROWCOL sub = rowOf(d, "Sub");
             d.Rows()->OnGridStartEditing(sub, d.Rows()->Col(Rows::kIndentedName));
             grid->Model()->SetValue(sub, d.Rows()->Col(Rows::kIndentedName), "Other");
             d.Rows()->OnGridEndEditing(sub, d.Rows()->Col(Rows::kIndentedName));
         },
         627},
        {"taken sub-project description",
         [](kestCopyProjectDlg& d) {
             auto* grid = d.GetDlgItemAs<kestCopyProjectGrid>(1452);
             grid->Model()->SetValue(rowOf(d, "Sub"), d.Rows()->Col(Rows::kNewDescription), "Main parts");
         },
         619},
        {"nothing checked", [](kestCopyProjectDlg& d) { d.GetDlgItemAs<QPushButton>(1490)->click(); }, 626},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        const int result = run([&](kestCopyProjectDlg& d) {
            includeSubProjects(d);
            c.spoil(d);
            clearRequests();
            d.OnOK();
            EXPECT_TRUE(d.isVisible()) << "the dialog stays open";
        });
        EXPECT_NE(result, IDOK);
        EXPECT_EQ(askedTexts(), QStringList{str(c.message)});
        EXPECT_TRUE(requests().isEmpty());
    }
}

TEST_F(CopyProjectDlgTest, AProjectThatCannotBeCreatedStopsTheCopyBeforeAnyDocumentMoves)
{
    const int result = run([&](kestCopyProjectDlg& d) {
        includeSubProjects(d);
        // Made behind the dialog's back: its creation is refused.
        TestVaultProjectInfo info;
        ASSERT_EQ(m_server.State().CreateProject("Sub Copy", info), 0);
        clearRequests();
        d.GetDlgItemAs<QPushButton>(1459)->click();
        EXPECT_TRUE(d.isVisible());
        // Then the account: the lists of the project that was made, old and new.
        EXPECT_EQ(requests(), (QList<int>{1024, 1020, 1024, 1008, 1008, 1009, 1009}));
        // What was made is taken now: the same copy cannot be sent again.
        EXPECT_FALSE(d.IsNameFree());
        EXPECT_FALSE(d.Rows()->GetRowFlags(rowOf(d, "Sub")).NameFree) << "the name the vault refused";
        EXPECT_FALSE(copyEnabled(d));
    });
    EXPECT_NE(result, IDOK);
    // The project made before is named; nothing was copied.
    EXPECT_EQ(askedTexts(), QStringList{account({line(9362, creating("Sub Copy"), 1004), holds(0, 3),
                                                 created("Main Copy"), listsDiffer("Main Copy")})});
    EXPECT_EQ(projectOf("frame Copy.tvrasm"), "");
    EXPECT_TRUE(access("Sub Copy", false).isEmpty()) << "no list was written over the other project";
}

TEST_F(CopyProjectDlgTest, EachLaterFailureIsToldAndOnlyWhatWasReadIsWritten)
{
    struct Case
    {
        const char* name;
        qint32 request;
        int times;
        QList<int> admin;
        QStringList boxes;
        QStringList mainCopyRead;
    };
    const QStringList mainRead{"ann", "bob"};
    const Case cases[] = {
        // The new project takes its lists all the same; the account reads
        // them back beside the old ones.
        {"copy refused",
         1064,
         1,
         {1024, 1020, 1064, 1008, 1019, 1009, 1020, 1008, 1008, 1009, 1009},
         {account({line(9362, str(9367), 13), holds(0, 2), created("Copy 1064")})},
         mainRead},
        {"copy failed on the server",
         85,
         -1,
         {1024, 1020, 1064, 1008, 1019, 1009, 1020, 1008, 1008, 1009, 1009},
         {account({FormatString(str(9363), 13), holds(2, 2), created("Copy 85")})},
         mainRead},
        {"read list unreadable",
         1008,
         1,
         {1024, 1020, 1064, 1008, 1009, 1020},
         {str(9283) + "\n" + FormatString(str(9284), QString("Main"), 13)},
         {}},
        {"read list unwritable",
         1019,
         1,
         {1024, 1020, 1064, 1008, 1019, 1009, 1020},
         {str(9283) + "\n" + FormatString(str(9286), QString("Copy 1019"), 13)},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        const QString top = QString("Copy %1").arg(c.request);
        run([&](kestCopyProjectDlg& d) {
            d.GetDlgItemAs<QLineEdit>(1437)->setText(top);
            d.GetDlgItemAs<QLineEdit>(1522)->setText(top);
            // Each case copies under names of its own.
            d.GetDlgItemAs<QLineEdit>(1525)->setText(QString(" %1").arg(c.request));
            d.GetDlgItemAs<QPushButton>(1476)->click();
            clearRequests();
            m_server.State().InjectError(c.request, 13, c.times);
            d.GetDlgItemAs<QPushButton>(1459)->click();
            m_server.State().ClearInjectedErrors();
        });
        EXPECT_EQ(requests(), c.admin);
        EXPECT_EQ(askedTexts(), c.boxes);
        m_server.State().CopyJob().WaitUntilIdle();
        EXPECT_EQ(access(top, false), c.mainCopyRead);
        EXPECT_EQ(access("Main", false), mainRead);
    }
}

// A Cancel in the status window only closes it while the vault answers: the
// vault finishes the copy, and the access lists are still copied. So too
// when the window still said the vault had not answered, though its answer
// had come before the click.
TEST_F(CopyProjectDlgTest, CancelInTheStatusWindowLeavesTheServerToFinishAndStillCopiesTheLists)
{
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(m_server.State().Documents().AddDocument(
                      CopySourceDocument(QString("washer%1.tvrprt").arg(i), "Main")),
                  0);
    }
    for (const bool silentFirst : {false, true}) {
        SCOPED_TRACE(silentFirst ? "on the silent words, answered meanwhile" : "on the vault's answer");
        removeProject("Main Copy");
        TestVaultCopyJob& job = m_server.State().CopyJob();
        job.SetStepPause(TestVaultCopyJob::kUntilPolled);
        // The vault holds the copy before its first document until the test
        // lets it go: it is still copying when the window goes, however many
        // polls a busy machine lets the window make first.
        job.HoldAfter(0);
        // The window's first poll is held at the gate from before it is
        // sent, so the window says the vault is silent; the user presses
        // Cancel once the vault has answered and the window's worker has
        // the answer, before the window shows it.
        auto gate = std::make_shared<TestVaultGate>();
        std::atomic<bool> opened{false};
        std::mutex mutex;
        std::condition_variable posted;
        bool answerPosted = false;
        const QString silent = str(9384);
        bool cancelled = false;
        struct StatusWindows : QObject
        {
            std::function<void(kestVaultStatusProgressDialog*)> made;
            QList<QPointer<QObject>> seen;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                auto* window = qobject_cast<kestVaultStatusProgressDialog*>(watched);
                if (event->type() == QEvent::ChildAdded && window && !seen.contains(watched)) {
                    seen.append(watched);
                    made(window);
                }
                return false;
            }
        } windows;
        windows.made = [&](kestVaultStatusProgressDialog* window) {
            if (!silentFirst)
                return;
            // On the worker's thread, before its first poll.
            QObject::connect(window, &kestVaultStatusProgressDialog::captionPosted, window,
                             [&] { m_server.SetFault(Port::Request, TestVaultFault::hold(gate, 0)); },
                             Qt::DirectConnection);
            QObject::connect(
                window, &kestVaultStatusProgressDialog::statusTextPosted, window,
                [&](const QString& text) {
                    if (!opened.load() || text == silent)
                        return;
                    std::lock_guard<std::mutex> lock(mutex);
                    answerPosted = true;
                    posted.notify_all();
                },
                Qt::DirectConnection);
            QObject::connect(
                window, &kestVaultStatusProgressDialog::statusTextPosted, window,
                [&, window](const QString& text) {
                    if (cancelled || text != silent)
                        return;
                    cancelled = true;
                    m_server.ClearFault(Port::Request);
                    opened = true;
                    gate->Open();
                    {
                        std::unique_lock<std::mutex> lock(mutex);
                        EXPECT_TRUE(
                            posted.wait_for(lock, std::chrono::minutes(1), [&] { return answerPosted; }));
                    }
                    EXPECT_EQ(window->GetDlgItemText(1003), silent);
                    static_cast<QPushButton*>(window->GetDlgItem(IDCANCEL))->click();
                },
                Qt::QueuedConnection);
        };
        qApp->installEventFilter(&windows);
        // Cancel once the window shows the vault's first answer: the vault
        // answers, and the window waits between two polls.
        auto* tick = new QTimer;
        QObject::connect(tick, &QTimer::timeout, [&] {
            auto* window = qobject_cast<kestVaultStatusProgressDialog*>(QApplication::activeModalWidget());
            if (silentFirst || !window || window->GetDlgItemText(1003).isEmpty())
                return;
            tick->stop();
            cancelled = true;
            static_cast<QPushButton*>(window->GetDlgItem(IDCANCEL))->click();
        });
        tick->start(5);
        asked.clear();
        // A pause between polls that only the window's end cuts short.
        const int result =
            run([&](kestCopyProjectDlg& d) { d.GetDlgItemAs<QPushButton>(1459)->click(); }, 600000);
        delete tick;
        qApp->removeEventFilter(&windows);
        m_server.ClearFault(Port::Request);
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(job.IsRunning()) << "the window went before the server was done";
        // What the vault holds so far is told.
        ASSERT_EQ(asked.size(), 1) << askedTexts().join("|").toStdString();
        EXPECT_EQ(asked[0].text, account({str(9364), holds(0, 8), str(9371), created("Main Copy")}));
        EXPECT_EQ(access("Main Copy", false), access("Main", false));
        EXPECT_EQ(access("Main Copy", true), access("Main", true));
        // The server goes on without the window.
        job.HoldAfter(-1);
        job.SetStepPause(0);
        job.WaitUntilIdle();
        EXPECT_EQ(projectOf("bolt Copy.tvrprt"), "Main Copy");
        EXPECT_EQ(copiesInVault(), 8);
    }
}

TEST_F(CopyProjectDlgTest, ALoadingThatFailsShowsTheCodeAndLeavesNothingToCopy)
{
    struct Case
    {
        const char* name;
        std::function<void()> spoil;
        QString box;
        int projects;
        ROWCOL columns;
    };
    const Case cases[] = {
        {"users", [&] { m_server.State().InjectError(1002, 13, 1); }, "Error: 13\r\n", 0, 0},
        {"workflow", [&] { m_server.State().InjectError(1047, 23, 1); }, "Error: 23\r\n", 0, 0},
        {"vault tree", [&] { m_server.State().InjectError(51, 13, 1); }, "Error: 13\r\n", 0, 0},
        {"vault tree cut", [&] { m_server.SetFault(Port::Request, TestVaultFault::truncateReply(40, 1)); },
         "", 0, 0},
        {"defaults", [&] { m_server.State().InjectError(12, 13, 1); }, "Error: 13\r\n", 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        c.spoil();
        run([&](kestCopyProjectDlg& d) {
            m_server.ClearFault(Port::Request);
            EXPECT_EQ(d.GetDlgItemAs<QComboBox>(1455)->count(), c.projects);
            EXPECT_EQ(d.GetDlgItemAs<kestCopyProjectGrid>(1452)->GetColCount(), c.columns);
            EXPECT_EQ(d.GetDlgItemAs<kestCopyProjectGrid>(1452)->GetRowCount(), 0u);
            clearRequests();
            d.OnOK();
            EXPECT_TRUE(requests().isEmpty());
        });
        ASSERT_FALSE(asked.isEmpty());
        if (!c.box.isEmpty()) {
            EXPECT_EQ(asked.first().text, c.box);
        } else {
            EXPECT_TRUE(asked.first().text.startsWith("Error: ")) << asked.first().text.toStdString();
        }
        m_server.State().ClearInjectedErrors();
    }
}

TEST_F(CopyProjectDlgTest, SelectAndReplaceOpensOnTheChosenColumnsAndAppliesItsChoices)
{
    run([&](kestCopyProjectDlg& d) {
        auto* grid = d.GetDlgItemAs<kestCopyProjectGrid>(1452);
        // What the select-and-replace window showed when it came up.
        struct Seen
        {
            QList<int> entries;
            QString search;
            bool okEnabled = false;
        };
        QList<Seen> seen;
        auto answer = [&](std::function<void(kestSelectReplaceDialog&)> fill) {
            auto* timer = new QTimer(&d);
            timer->setInterval(5);
            QObject::connect(timer, &QTimer::timeout, [&seen, fill, timer] {
                auto* s = qobject_cast<kestSelectReplaceDialog*>(QApplication::activeModalWidget());
                if (!s)
                    return;
                timer->stop();
                timer->deleteLater();
                Seen now;
                auto* list = s->GetDlgItemAs<QListWidget>(1217);
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->isSelected())
                        now.entries.append(i);
                now.search = s->GetDlgItemText(1479);
                now.okEnabled = s->GetDlgItem(1476)->isEnabled();
                seen.append(now);
                fill(*s);
            });
            timer->start();
        };
        auto cancel = [](kestSelectReplaceDialog& s) { s.EndDialog(IDCANCEL); };

        // The owner's header opens nothing; the check box's header opens the name.
        d.Rows()->OnHeaderDoubleClick(0, d.Rows()->Col(Rows::kNewOwner));
        EXPECT_TRUE(seen.isEmpty());
        answer([](kestSelectReplaceDialog& s) {
            EXPECT_FALSE(s.GetDlgItem(1478)->isEnabled());
            s.GetDlgItemAs<QComboBox>(1461)->setCurrentIndex(3);
            EXPECT_TRUE(s.GetDlgItem(1476)->isEnabled());
            EXPECT_TRUE(s.GetDlgItem(1478)->isEnabled());
            s.GetDlgItemAs<QLineEdit>(1479)->setText("bolt");
            s.GetDlgItemAs<QLineEdit>(1478)->setText("_B");
            s.resize(480, 340);
            SaveScreenshot(&s, "SelectReplaceDialog");
            s.GetDlgItemAs<QPushButton>(1476)->click();
        });
        d.Rows()->OnHeaderDoubleClick(0, d.Rows()->Col(Rows::kCheck));
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].entries, QList<int>{0});
        EXPECT_FALSE(seen[0].okEnabled) << "no action, no check action";
        EXPECT_EQ(column(d, Rows::kNewName), (QStringList{"frame Copy.tvrasm", "bolt Copy_B.tvrprt"}));

        // The button takes the selected columns; the last choices come back.
        grid->selectionModel()->select(grid->Model()->index(1, int(d.Rows()->Col(Rows::kNewNumber)) - 1),
                                       QItemSelectionModel::Select);
        grid->selectionModel()->select(grid->Model()->index(1, int(d.Rows()->Col(Rows::kNewDescription)) - 1),
                                       QItemSelectionModel::Select);
        answer(cancel);
        d.GetDlgItemAs<QPushButton>(1508)->click();
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen[1].entries, (QList<int>{1, 2}));
        EXPECT_EQ(seen[1].search, "bolt");
        EXPECT_TRUE(seen[1].okEnabled);
    });
}

TEST_F(CopyProjectDlgTest, WithAWorkflowTheStatusHasAColumnOfItsOwnThatTheCopySends)
{
    TestVaultStatusInfo workflow;
    workflow.Active = 1;
    workflow.Items = {{"Draft", {}}, {"Released", {}}};
    TestVaultWorkflow::Store(m_server.State(), workflow);
    m_server.State().Documents().Update([](QList<TestVaultDocument>& all) {
        for (TestVaultDocument& d : all)
            if (d.Name == "frame.tvrasm")
                d.Revisions[0].Status = "Released";
        return 0;
    });
    const int result = run([&](kestCopyProjectDlg& d) {
        auto* grid = d.GetDlgItemAs<kestCopyProjectGrid>(1452);
        const ROWCOL status = d.Rows()->Col(Rows::kStatus);
        EXPECT_EQ(status, 17u) << "after the owner";
        EXPECT_FALSE(grid->IsColHidden(status));
        EXPECT_EQ(grid->GetValueRowCol(0, status), str(592));
        EXPECT_EQ(grid->Model()->GetLook(0, status).choiceList,
                  str(269) + "\n" + str(268) + "\nDraft\nReleased\n");
        EXPECT_EQ(column(d, Rows::kStatus), (QStringList{"Draft", "Draft"}))
            << "the first status to start with";
        struct Step
        {
            int index;
            QStringList statuses;
        };
        for (const Step& s : {Step{3, {"Released", "Released"}}, Step{1, {"", ""}}, Step{0, {"Released", ""}},
                              Step{2, {"Draft", "Draft"}}})
            d.Rows()->ApplyHeaderChoice(status, s.index);
        EXPECT_EQ(column(d, Rows::kStatus), (QStringList{"Draft", "Draft"}));
        d.Rows()->ApplyHeaderChoice(status, 0);
        EXPECT_EQ(column(d, Rows::kStatus), (QStringList{"Released", ""}))
            << "index 0 puts back the old status";
        grid->Model()->SetValue(rowOf(d, "bolt.tvrprt"), status, "Draft");
        d.resize(980, 640);
        SaveScreenshot(&d, "CopyProjectDialogWithStatus");
        d.GetDlgItemAs<QPushButton>(1459)->click();
    });
    EXPECT_EQ(result, IDOK);
    m_server.State().CopyJob().WaitUntilIdle();
    for (const auto& [name, status] : {std::pair<QString, QString>{"frame Copy.tvrasm", "Released"},
                                       std::pair<QString, QString>{"bolt Copy.tvrprt", "Draft"}}) {
        TestVaultDocument copy;
        ASSERT_TRUE(m_server.State().Documents().FindDocument(name, &copy));
        EXPECT_EQ(copy.Revisions.last().Status, status) << name.toStdString();
    }
}

TEST_F(CopyProjectDlgTest, CancelWhileTheVaultIsReadClosesTheDialogWithoutAMessage)
{
    // The vault never answers the tree: only the progress window's Cancel ends the wait.
    m_server.SetFault(Port::Request, TestVaultFault::stall(1));
    bool cancelled = false;
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [&] {
        kestStatusDialog* status = app.GetStatusDialog();
        if (!status || !status->isVisible())
            return;
        timer->stop();
        EXPECT_EQ(status->GetDlgItemText(1292), str(9288));
        cancelled = true;
        status->OnCmdMsg(1350);
    });
    timer->start();
    kestCopyProjectDlg dialog;
    dialog.m_strSourceProject = "Main";
    EXPECT_EQ(dialog.DoModal(), 0);
    delete timer;
    m_server.ClearFault(Port::Request);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(asked.isEmpty()) << askedTexts().join("|").toStdString();
    EXPECT_FALSE(app.GetStatusDialog()->isVisible());
}

TEST_F(CopyProjectDlgTest, TheDemoVaultsGearboxIsCopiedWithItsHousing)
{
    TestVaultState& vault = m_server.State();
    TestVaultSeed::Demo(vault);
    vault.SetAdminUsers(QString(), {"admin", "ann"});
    vault.CopyJob().SetStepPause(TestVaultCopyJob::kUntilPolled);
    const int result = run([&](kestCopyProjectDlg& d) {
        d.GetDlgItemAs<QComboBox>(1455)->setCurrentIndex(
            d.GetDlgItemAs<QComboBox>(1455)->findText("Gearbox"));
        includeSubProjects(d);
        EXPECT_TRUE(copyEnabled(d)) << d.Rows()->ConflictCount();
        d.GetDlgItemAs<QPushButton>(1459)->click();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(asked.isEmpty()) << askedTexts().join("|").toStdString();
    vault.CopyJob().WaitUntilIdle();
    EXPECT_EQ(projectOf("gearbox Copy.tvrasm"), "Gearbox Copy");
    // The assembly's part lies in the sub-project, which the walk meets
    // first: it is copied there, with the sub-project's other documents.
    EXPECT_EQ(projectOf("housing Copy.tvrprt"), "Housing Copy");
    EXPECT_EQ(projectOf("housing Copy.prt"), "Housing Copy");
    EXPECT_EQ(projectOf("housing Copy.drw"), "Housing Copy");
    EXPECT_EQ(parentOf("Housing Copy"), "Gearbox Copy");
    for (const bool write : {false, true}) {
        EXPECT_EQ(access("Gearbox Copy", write), access("Gearbox", write));
        EXPECT_EQ(access("Housing Copy", write), access("Housing", write));
    }
}

TEST_F(CopyProjectDlgTest, AVaultStoppedMidWayAsksOnceAndRetryOrAnAccountReadBack)
{
    // Eight documents, one copied per status poll.
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(m_server.State().Documents().AddDocument(
                      CopySourceDocument(QString("washer%1.tvrprt").arg(i), "Main")),
                  0);
    }
    struct Case
    {
        const char* name;
        int answer;
        // The vault runs again by the time the user answers; else it stays
        // gone (killed) until the account has been given.
        bool backWhenAnswered;
    };
    for (const Case& c : {Case{"stopped", IDCANCEL, true}, Case{"retried", IDRETRY, true},
                          Case{"killed", IDCANCEL, false}}) {
        SCOPED_TRACE(c.name);
        asked.clear();
        const TestVaultServer::Ports ports{m_server.RequestPort(), m_server.DataPort(), m_server.AdminPort()};
        int heldWhenAsked = -1;
        // Each case copies under names of its own.
        const QString suffix = QString(" %1").arg(c.name);
        // The question comes while the vault is down; it is back before the answer.
        const MessageBoxHandler scripted = SetMessageBoxHandler([&](const MessageBoxRequest& request) -> int {
            asked.append(request);
            if ((request.type & MB_TYPEMASK) != MB_RETRYCANCEL)
                return IDOK;
            heldWhenAsked = copiesInVault(suffix);
            if (!c.backWhenAnswered)
                return c.answer;
            EXPECT_TRUE(m_server.Start(ports)) << m_server.LastError().toStdString();
            if (c.answer == IDRETRY) {
                m_server.State().CopyJob().HoldAfter(-1);
                m_server.State().CopyJob().SetStepPause(0);
            }
            screenshotBox(request, "CopyProjectConnectionLost");
            return c.answer;
        });
        const QString top = QString("Stopped %1").arg(c.name);
        // The vault copies three documents, then waits there to be taken away.
        m_server.State().CopyJob().HoldAfter(3);
        const int result = run(
            [&](kestCopyProjectDlg& d) {
                d.GetDlgItemAs<QLineEdit>(1437)->setText(top);
                d.GetDlgItemAs<QLineEdit>(1522)->setText(top);
                d.GetDlgItemAs<QLineEdit>(1525)->setText(suffix);
                d.GetDlgItemAs<QPushButton>(1476)->click();
                // The vault goes once it has copied a few documents.
                auto* watch = new QTimer(&d);
                QObject::connect(watch, &QTimer::timeout, [&, watch] {
                    if (copiesInVault(suffix) < 3)
                        return;
                    watch->stop();
                    m_server.Stop();
                });
                watch->start(5);
                d.GetDlgItemAs<QPushButton>(1459)->click();
            });
        SetMessageBoxHandler(scripted);
        if (!c.backWhenAnswered) {
            EXPECT_TRUE(m_server.Start(ports)) << m_server.LastError().toStdString();
        }
        m_server.State().CopyJob().HoldAfter(-1);
        ASSERT_GE(asked.size(), 1);
        EXPECT_EQ(asked[0].text.left(asked[0].text.indexOf(" (error")),
                  FormatString(str(9376), str(9368), 0)
                      .left(FormatString(str(9376), str(9368), 0).indexOf(" (error")));
        m_server.State().CopyJob().SetStepPause(0);
        m_server.State().CopyJob().WaitUntilIdle();
        if (c.answer == IDRETRY) {
            // Followed to the end, then the lists: nothing more to tell.
            EXPECT_EQ(asked.size(), 1) << askedTexts().join("|").toStdString();
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(access(top, false), access("Main", false));
            EXPECT_EQ(copiesInVault(suffix), 8);
        } else if (!c.backWhenAnswered) {
            // Nothing could be read: the account holds what the copy knows,
            // and the vault it lost may or may not have gone on.
            ASSERT_EQ(asked.size(), 2);
            const QStringList lines = asked[1].text.split('\n');
            ASSERT_EQ(lines.size(), 5) << asked[1].text.toStdString();
            const auto uncoded = [](const QString& line) { return line.left(line.indexOf(" (error")); };
            EXPECT_EQ(uncoded(lines[0]), uncoded(line(9360, str(9368), 0)));
            EXPECT_EQ(uncoded(lines[1]), uncoded(FormatString(str(9375), 0)));
            EXPECT_EQ(lines[2], str(9804));
            EXPECT_EQ(lines[3], created(top));
            EXPECT_EQ(lines[4], listsNotCopied(top));
            EXPECT_NE(result, IDOK);
            screenshotBox(asked[1], "CopyProjectAccountVaultGone");
        } else {
            ASSERT_EQ(asked.size(), 2);
            const QStringList lines = asked[1].text.split('\n');
            ASSERT_EQ(lines.size(), 5) << asked[1].text.toStdString();
            EXPECT_TRUE(lines[0].startsWith(
                line(9360, str(9368), 0).left(line(9360, str(9368), 0).indexOf(" (error"))));
            EXPECT_EQ(heldWhenAsked, 3);
            EXPECT_EQ(lines[1], holds(heldWhenAsked, 8));
            EXPECT_EQ(lines[2], str(9371));
            EXPECT_EQ(lines[3], created(top));
            EXPECT_EQ(lines[4], listsDiffer(top));
            EXPECT_NE(result, IDOK);
            screenshotBox(asked[1], "CopyProjectAccount");
        }
        m_server.State().CopyJob().SetStepPause(TestVaultCopyJob::kUntilPolled);
    }
}

TEST_F(CopyProjectDlgTest, ACutAnswerIsLookedUpNotGuessed)
{
    struct Case
    {
        const char* name;
        Port port;
        TestVaultFault fault;
        int answer;
        // What the vault holds afterwards.
        bool projectMade;
        int documents;
        QStringList account;
    };
    const QString top = "Main Copy";
    const Case cases[] = {
        {"creation cut, stopped",
         Port::Admin,
         once(TestVaultFault::truncateReply(2)),
         IDCANCEL,
         true,
         0,
         // The project exists though its answer was lost.
         {line(9360, creating(top), 0), holds(0, 2), created(top), listsDiffer(top)}},
        {"creation cut, retried", Port::Admin, once(TestVaultFault::truncateReply(2)), IDRETRY, true, 2, {}},
        {"copy cut, retried", Port::Admin, once(TestVaultFault::truncateReply(2), 2), IDRETRY, true, 2, {}},
        {"status cut, retried",
         Port::Request,
         once(TestVaultFault::truncateReply(2, 1)),
         IDRETRY,
         true,
         2,
         {}},
        {"list cut, stopped",
         Port::Admin,
         once(TestVaultFault::truncateReply(2), 4),
         IDCANCEL,
         true,
         2,
         // The read list was written before its answer was cut; the write list was not.
         {line(9360, listsOf(top), 0), holds(2, 2), created(top), listsDiffer(top)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        answers = {c.answer};
        const int result = run([&](kestCopyProjectDlg& d) {
            m_server.SetFault(c.port, c.fault);
            d.GetDlgItemAs<QPushButton>(1459)->click();
        });
        m_server.ClearFaults();
        m_server.State().CopyJob().SetStepPause(0);
        m_server.State().CopyJob().WaitUntilIdle();
        m_server.State().CopyJob().SetStepPause(TestVaultCopyJob::kUntilPolled);
        ASSERT_GE(asked.size(), 1);
        EXPECT_EQ(asked[0].type & MB_TYPEMASK, unsigned(MB_RETRYCANCEL)) << "one question";
        TestVaultProjectInfo info;
        EXPECT_EQ(m_server.State().GetProjectInfo(top, &info) == 0, c.projectMade);
        // Each document once, whatever was retried.
        EXPECT_EQ(copiesInVault(), c.documents);
        if (c.account.isEmpty()) {
            EXPECT_EQ(asked.size(), 1) << askedTexts().join("|").toStdString();
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(access(top, false), access("Main", false));
            EXPECT_EQ(access(top, true), access("Main", true));
        } else {
            ASSERT_EQ(asked.size(), 2);
            const QStringList lines = asked[1].text.split('\n');
            ASSERT_EQ(lines.size(), c.account.size()) << asked[1].text.toStdString();
            // The code of the cut answer is the client's; the rest is exact.
            EXPECT_EQ(lines[0].left(lines[0].indexOf(" (error")),
                      c.account[0].left(c.account[0].indexOf(" (error")));
            EXPECT_EQ(lines.mid(1), c.account.mid(1));
        }
        // The next case copies anew.
        removeProject(top);
    }
}

TEST_F(CopyProjectDlgTest, RetryAfterALostCopyRequestTellsItsOwnCopyFromAnotherAdministrators)
{
    // Another administrator's copy runs on the vault, held before its first
    // document. This copy's request is lost: closed before the vault read
    // it, or taken (it then waits behind the other) with its answer cut.
    // The vault holds nothing of this copy's own while the other runs, so
    // Retry waits for that copy to end, looks again, and sends this copy
    // only when the vault did not take it: the vault takes it once, and the
    // end followed is this copy's own. A user who closes the wait instead
    // is told that no one knows yet whether the vault took it, and what the
    // vault holds; nothing is sent.
    struct Case
    {
        const char* name;
        TestVaultFault fault;
        bool closeTheWait;
    };
    const Case cases[] = {{"never read", once(TestVaultFault::closeAtOnce(), 2), false},
                          {"taken, its answer cut", once(TestVaultFault::truncateReply(2), 2), false},
                          {"never read, the wait closed", once(TestVaultFault::closeAtOnce(), 2), true}};
    TestVaultCopyJob& job = m_server.State().CopyJob();
    // The vault-status windows' titles, in order; the other copy is let go
    // once a window follows it, or the wait is closed. A window is taken
    // when it is up with its caption, whichever comes last: the caption
    // comes from its worker once it runs, in place of the template's, and a
    // short copy's window may close again before any timer looks at it.
    struct LetTheOtherEnd : QObject
    {
        TestVaultCopyJob* job = nullptr;
        bool closeTheWait = false;
        // Loaded before: while a window runs, its own resource set is current.
        QStringList captions;
        QStringList titles;
        QList<QPointer<QObject>> taken;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = qobject_cast<kestVaultStatusProgressDialog*>(watched);
            if (!window || (event->type() != QEvent::Show && event->type() != QEvent::WindowTitleChange))
                return false;
            const QString title = window->windowTitle();
            if (!window->isVisible() || !captions.contains(title) || taken.contains(window))
                return false;
            taken.append(window);
            titles.append(title);
            const bool first = titles.size() == 1;
            // Acted on once the window's own loop runs, not inside its show
            // or its change of caption.
            QTimer::singleShot(0, window, [this, window, first] {
                if (first)
                    SaveScreenshot(window, "CopyProjectWaitsForAnotherCopy");
                if (closeTheWait)
                    static_cast<QPushButton*>(window->GetDlgItem(IDCANCEL))->click();
                else
                    job->HoldAfter(-1);
            });
            return false;
        }
    } other;
    other.job = &job;
    other.captions = {str(9385), str(643)};
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        asked.clear();
        answers = {IDRETRY};
        other.titles.clear();
        other.taken.clear();
        other.closeTheWait = c.closeTheWait;
        job.HoldAfter(0);
        TestVaultCopyProjectInfo theirs;
        theirs.User = "bob";
        const QString theirCopy = QString("lid theirs %1.tvrprt").arg(i);
        theirs.Docs = {{"lid.tvrprt", "A", theirCopy, "", "Other", "", "", "", "bob"}};
        ASSERT_EQ(job.Start(theirs), 0);
        m_server.ClearConnections();
        qApp->installEventFilter(&other);
        const int result = run([&](kestCopyProjectDlg& d) {
            // Creation, own write access, then the copy.
            m_server.SetFault(Port::Admin, c.fault);
            d.GetDlgItemAs<QPushButton>(1459)->click();
        });
        qApp->removeEventFilter(&other);
        m_server.ClearFaults();
        job.HoldAfter(-1);
        job.SetStepPause(0);
        job.WaitUntilIdle();
        job.SetStepPause(TestVaultCopyJob::kUntilPolled);
        ASSERT_GE(asked.size(), 1);
        EXPECT_EQ(asked[0].type & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        EXPECT_EQ(projectOf(theirCopy), "Other");
        int copiesRead = 0;
        for (const TestVaultRecord& record : m_server.Connections(Port::Admin))
            copiesRead += record.HeaderRead && record.Header.Request == 1064 ? 1 : 0;
        if (c.closeTheWait) {
            EXPECT_NE(result, IDOK);
            EXPECT_EQ(other.titles, QStringList{str(9385)});
            ASSERT_EQ(asked.size(), 2) << askedTexts().join("|").toStdString();
            EXPECT_EQ(asked[1].text, account({str(9386), holds(0, 2), str(9371), created("Main Copy"),
                                              listsDiffer("Main Copy")}));
            screenshotBox(asked[1], "CopyProjectWaitClosed");
            EXPECT_EQ(copiesInVault(), 0);
            EXPECT_EQ(copiesRead, 0) << "nothing was sent";
        } else {
            // Only the question: followed to its own end, then the lists.
            EXPECT_EQ(asked.size(), 1) << askedTexts().join("|").toStdString();
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(other.titles, QStringList({str(9385), str(643)}));
            EXPECT_EQ(copiesInVault(), 2);
            EXPECT_EQ(access("Main Copy", false), access("Main", false));
            EXPECT_EQ(access("Main Copy", true), access("Main", true));
            EXPECT_EQ(copiesRead, 1) << "the vault took the copy once";
        }
        removeProject("Main Copy");
    }
}

TEST_F(CopyProjectDlgTest, AfterALostCreationTheCopyTakesOnlyAProjectAsItWouldHaveMadeIt)
{
    // The creation never reaches the vault; by the time the user retries,
    // another administrator has made a project of that name. The copy takes
    // it only when every setting it sends and both access lists are as its
    // own creation leaves them, and the project holds nothing. One with the
    // copy's settings that holds something or has lists could be the copy's
    // own, filled since: the account says the copy may have made it.
    struct Case
    {
        const char* name;
        std::function<void(TestVaultProjectInfo&)> differ;
        QStringList read;
        QStringList write;
        bool holdsADocument;
        bool adopted;
        bool cannotTell;
    };
    const auto same = [](TestVaultProjectInfo&) {};
    const QString top = "Main Copy";
    const Case cases[] = {
        {"as the copy would have made it", same, {}, {}, false, true, false},
        {"another description", [](TestVaultProjectInfo& i) { i.Description = "Their parts"; }, {}, {}, false,
         false, false},
        {"another parent", [](TestVaultProjectInfo& i) { i.Parent = "Other"; }, {}, {}, false, false, false},
        {"holding a document", same, {}, {}, true, false, true},
        {"a read list", same, {"bob"}, {}, false, false, true},
        {"a write list", same, {}, {"bob"}, false, false, true},
        {"no revision management", [](TestVaultProjectInfo& i) { i.RevisionManaged = 0; }, {}, {}, false, false,
         false},
        {"a folder", [](TestVaultProjectInfo& i) { i.Folder = "/srv/theirs"; }, {}, {}, false, false, false},
        {"another access value", [](TestVaultProjectInfo& i) { i.Access = 1; }, {}, {}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        QStringList theirRead, theirWrite;
        const MessageBoxHandler scripted = SetMessageBoxHandler([&](const MessageBoxRequest& request) -> int {
            asked.append(request);
            if ((request.type & MB_TYPEMASK) != MB_RETRYCANCEL)
                return IDOK;
            TestVaultState& vault = m_server.State();
            // As the copy's creation would carry it, then the case's difference.
            TestVaultProjectInfo info;
            info.Description = "Main parts Copy";
            info.Access = 0;
            c.differ(info);
            EXPECT_EQ(vault.CreateProject(top, info), 0);
            EXPECT_EQ(vault.SetProjectAccess(top, false, c.read), 0);
            EXPECT_EQ(vault.SetProjectAccess(top, true, c.write), 0);
            vault.GetProjectAccess(top, false, &theirRead);
            vault.GetProjectAccess(top, true, &theirWrite);
            if (c.holdsADocument) {
                EXPECT_EQ(vault.Documents().AddDocument(CopySourceDocument("gear.tvrprt", top)), 0);
            }
            return IDRETRY;
        });
        const int result = run([&](kestCopyProjectDlg& d) {
            m_server.SetFault(Port::Admin, once(TestVaultFault::closeAtOnce()));
            d.GetDlgItemAs<QPushButton>(1459)->click();
        });
        SetMessageBoxHandler(scripted);
        m_server.ClearFaults();
        m_server.State().CopyJob().SetStepPause(0);
        m_server.State().CopyJob().WaitUntilIdle();
        m_server.State().CopyJob().SetStepPause(TestVaultCopyJob::kUntilPolled);
        ASSERT_GE(asked.size(), 1);
        EXPECT_EQ(asked[0].type & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
        if (c.adopted) {
            EXPECT_EQ(asked.size(), 1) << askedTexts().join("|").toStdString();
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(copiesInVault(), 2);
            EXPECT_EQ(access(top, false), access("Main", false));
        } else {
            // Nothing is written into a project the copy did not make.
            EXPECT_NE(result, IDOK);
            EXPECT_EQ(copiesInVault(), 0);
            EXPECT_EQ(access(top, false), theirRead);
            EXPECT_EQ(access(top, true), theirWrite);
            ASSERT_EQ(asked.size(), 2);
            if (c.cannotTell) {
                EXPECT_EQ(asked[1].text,
                          account({FormatString(str(9803), top), holds(0, 2), FormatString(str(9380), top)}));
            } else {
                EXPECT_EQ(asked[1].text, account({FormatString(str(9500), top), holds(0, 2), str(9373)}));
            }
            if (c.read.isEmpty() && c.write.isEmpty() && !c.holdsADocument)
                screenshotBox(asked[1], "CopyProjectNameTakenMeanwhile");
        }
        // The next case starts without the project.
        removeProject(top);
    }
}

TEST_F(CopyProjectDlgTest, AProjectFilledWhileItsCreationsAnswerWasLostIsToldAsMaybeTheCopys)
{
    // The vault makes the copy's project and holds the answer. Meanwhile
    // another administrator puts a sub-project into it, and the vault goes
    // before it answers. The retry finds the project, no longer empty: the
    // copy cannot tell whether it made it, so it takes nothing, and says
    // the vault may hold its project rather than that it created none.
    const QString top = "Main Copy";
    const TestVaultServer::Ports ports{m_server.RequestPort(), m_server.DataPort(), m_server.AdminPort()};
    const auto gate = std::make_shared<TestVaultGate>();
    // The creation keeps the window's thread waiting once its answer is
    // held: its contacting window comes up then.
    struct OtherAdministrator : QObject
    {
        std::function<void()> act;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && act && qobject_cast<kestContactingServerDialog*>(watched))
                std::exchange(act, nullptr)();
            return false;
        }
    } other;
    other.act = [&] {
        ASSERT_TRUE(gate->WaitForHeld(1, 60000));
        TestVaultProjectInfo theirs;
        theirs.Description = "Their sub-project";
        theirs.Parent = top;
        EXPECT_EQ(m_server.State().CreateProject("Theirs", theirs), 0);
        m_server.Stop();
    };
    const MessageBoxHandler scripted = SetMessageBoxHandler([&](const MessageBoxRequest& request) -> int {
        asked.append(request);
        if ((request.type & MB_TYPEMASK) != MB_RETRYCANCEL)
            return IDOK;
        EXPECT_TRUE(m_server.Start(ports)) << m_server.LastError().toStdString();
        return IDRETRY;
    });
    const int result = run([&](kestCopyProjectDlg& d) {
        // The copy's first admin request is the creation.
        m_server.SetFault(Port::Admin, once(TestVaultFault::hold(gate)));
        qApp->installEventFilter(&other);
        d.GetDlgItemAs<QPushButton>(1459)->click();
        qApp->removeEventFilter(&other);
    });
    SetMessageBoxHandler(scripted);
    m_server.ClearFaults();
    EXPECT_NE(result, IDOK);
    EXPECT_EQ(copiesInVault(), 0) << "nothing went into the project";
    EXPECT_EQ(access(top, true), QStringList{}) << "nor into its lists";
    ASSERT_EQ(asked.size(), 2) << askedTexts().join("|").toStdString();
    EXPECT_EQ(asked[0].type & MB_TYPEMASK, unsigned(MB_RETRYCANCEL));
    EXPECT_EQ(asked[1].text, account({FormatString(str(9803), top), holds(0, 2), FormatString(str(9380), top)}));
    screenshotBox(asked[1], "CopyProjectMaybeTheCopysProject");
}

TEST_F(CopyProjectDlgTest, ACancelledCopyRequestSaysTheVaultMayGoOnWithIt)
{
    const ShortDeadline deadline;
    const CancelEachWait user;
    // The vault takes the copy request and never answers it.
    const int result = run([&](kestCopyProjectDlg& d) {
        m_server.SetFault(Port::Admin, once(TestVaultFault::stall(0), 2));
        d.GetDlgItemAs<QPushButton>(1459)->click();
    });
    EXPECT_NE(result, IDOK);
    EXPECT_EQ(user.cancelled.size(), 1) << "nothing more was asked of the vault";
    // No question: the user stopped it. The lists were never copied.
    ASSERT_EQ(asked.size(), 1) << askedTexts().join("|").toStdString();
    EXPECT_EQ(asked[0].text, account({FormatString(str(9361), str(9367)), str(9379), str(9382),
                                      created("Main Copy"), listsNotCopied("Main Copy")}));
    // The vault had taken it, as the account allowed.
    m_server.State().CopyJob().SetStepPause(0);
    m_server.State().CopyJob().WaitUntilIdle();
    EXPECT_EQ(copiesInVault(), 2);
}

TEST_F(CopyProjectDlgTest, OneCancelOnAVaultFallenSilentMidCopyEndsTheCopyWithoutAnotherWait)
{
    // A few hundred documents; the vault copies half, then holds the rest
    // until the test lets it go, and falls silent once it holds them.
    constexpr int washers = 300;
    constexpr int before = 150;
    QList<TestVaultDocument> more;
    for (int i = 0; i < washers; ++i)
        more.append(CopySourceDocument(QString("washer%1.tvrprt").arg(i), "Main"));
    ASSERT_EQ(m_server.State().Documents().AddDocuments(more), 0);
    TestVaultCopyJob& job = m_server.State().CopyJob();
    job.SetStepPause(0);
    job.HoldAfter(before);
    const ShortDeadline deadline;
    CancelEachWait waits;
    // The user follows the progress window: once it says that the vault,
    // fallen silent, does not answer, they press its Cancel, and that is the
    // only Cancel. A busy machine may keep a poll waiting that long before.
    struct User : QObject
    {
        std::function<bool()> holding;
        std::function<void()> silence;
        QString silent;
        bool silenced = false;
        int cancels = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* window = qobject_cast<kestVaultStatusProgressDialog*>(watched);
            if (event->type() != QEvent::Show || !window)
                return false;
            connect(window, &kestVaultStatusProgressDialog::statusTextPosted, window,
                    [this, window](const QString& text) {
                        if (!silenced && holding()) {
                            silenced = true;
                            silence();
                        }
                        if (text != silent || !silenced || cancels > 0)
                            return;
                        ++cancels;
                        SaveScreenshot(window, "CopyProjectProgressVaultSilent");
                        static_cast<QPushButton*>(window->GetDlgItem(IDCANCEL))->click();
                    },
                    Qt::QueuedConnection);
            return false;
        }
    } user;
    user.holding = [&] { return copiesInVault() >= before; };
    user.silence = [&] {
        m_server.SetFault(Port::Request, TestVaultFault::stall(0));
        m_server.SetFault(Port::Admin, TestVaultFault::stall(0));
    };
    user.silent = str(9384);
    // Only a window after the user's Cancel is one too many.
    waits.from = [&user] { return user.cancels > 0; };
    qApp->installEventFilter(&user);
    const int result = run([&](kestCopyProjectDlg& d) { d.GetDlgItemAs<QPushButton>(1459)->click(); }, 20);
    qApp->removeEventFilter(&user);
    EXPECT_NE(result, IDOK);
    EXPECT_EQ(user.cancels, 1);
    EXPECT_TRUE(waits.cancelled.isEmpty()) << "a waiting window came up after the Cancel";
    ASSERT_EQ(asked.size(), 1) << askedTexts().join("|").toStdString();
    // What could not be read, and that the vault goes on with the copy.
    EXPECT_EQ(asked[0].text, account({FormatString(str(9361), str(9368)), str(9379), str(9381),
                                      created("Main Copy"), listsNotCopied("Main Copy")}));
    screenshotBox(asked[0], "CopyProjectCancelledOnASilentVault");
    // Once it runs again, the vault does finish the copy it was given.
    m_server.ClearFaults();
    job.HoldAfter(-1);
    job.WaitUntilIdle();
    EXPECT_EQ(copiesInVault(), washers + 2);
}

TEST_F(CopyProjectDlgTest, ACopyCancelledWhileCreatingItsProjectSaysTheProjectMayHaveBeenMade)
{
    const ShortDeadline deadline;
    const CancelEachWait user;
    const QString top = "Main Copy";
    const int result = run([&](kestCopyProjectDlg& d) {
        // The vault makes the project and never answers; from then on it
        // answers nothing.
        m_server.SetFault(Port::Admin, TestVaultFault::stall(0));
        m_server.SetFault(Port::Request, TestVaultFault::stall(0));
        d.GetDlgItemAs<QPushButton>(1459)->click();
        // The name stays taken for the dialog: the vault may hold it.
        EXPECT_FALSE(d.IsNameFree());
    });
    EXPECT_NE(result, IDOK);
    EXPECT_EQ(user.cancelled.size(), 1);
    ASSERT_EQ(asked.size(), 1) << askedTexts().join("|").toStdString();
    EXPECT_EQ(asked[0].text,
              account({FormatString(str(9361), creating(top)), str(9379), FormatString(str(9380), top)}));
    TestVaultProjectInfo info;
    EXPECT_EQ(m_server.State().GetProjectInfo(top, &info), 0) << "the vault did make it";
    m_server.ClearFaults();
}

TEST_F(CopyProjectDlgTest, AReadBackTheUserCancelsIsToldAsCancelledNotAsALostConnection)
{
    const ShortDeadline deadline;
    const CancelEachWait user;
    // The copy's answer is cut; the user stops there, and the vault that
    // is then read back answers nothing.
    answers = {IDCANCEL};
    const int result = run([&](kestCopyProjectDlg& d) {
        m_server.SetFault(Port::Admin, once(TestVaultFault::truncateReply(2), 2));
        m_server.SetFault(Port::Request, TestVaultFault::stall(0));
        d.GetDlgItemAs<QPushButton>(1459)->click();
    });
    EXPECT_NE(result, IDOK);
    EXPECT_EQ(user.cancelled.size(), 1) << "the reading, once";
    ASSERT_EQ(asked.size(), 2) << askedTexts().join("|").toStdString();
    const QStringList lines = asked[1].text.split('\n');
    EXPECT_EQ(lines.value(1), str(9378)) << asked[1].text.toStdString();
    EXPECT_FALSE(asked[1].text.contains(FormatString(str(9375), 40))) << asked[1].text.toStdString();
    // Not read back, the account goes by the answers: the copy was sent, and
    // with the connection lost whether the vault took it is not known.
    EXPECT_TRUE(asked[1].text.contains(str(9805))) << asked[1].text.toStdString();
    EXPECT_FALSE(asked[1].text.contains(str(9382))) << asked[1].text.toStdString();
    m_server.ClearFaults();
    m_server.State().CopyJob().SetStepPause(0);
    m_server.State().CopyJob().WaitUntilIdle();
}

TEST_F(CopyProjectDlgTest, CancellingTheDialogsOwnLoadingClosesItWithoutAMessage)
{
    struct Case
    {
        const char* name;
        Port port;
        int skip;
    };
    // The vault tree has its own progress window (the test above); each
    // other request of the loading waits behind the contacting window.
    const Case cases[] = {
        {"users", Port::Admin, 0},
        {"workflow", Port::Admin, 1},
        {"defaults", Port::Request, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        // The hold of the last case's Cancel ends with its command; here
        // the next one begins at once.
        app.ClearServerGone();
        const CancelEachWait user;
        m_server.SetFault(c.port, once(TestVaultFault::stall(0), c.skip));
        bool opened = false;
        const int result = run([&](kestCopyProjectDlg&) { opened = true; });
        m_server.ClearFaults();
        EXPECT_EQ(result, 0);
        EXPECT_FALSE(opened);
        EXPECT_EQ(user.cancelled.size(), 1);
        EXPECT_TRUE(asked.isEmpty()) << askedTexts().join("|").toStdString();
    }
}

// However the new-name editor is opened and left, the name carries its
// extension once: Escape gives back the name the edit began with, Enter or
// an arrow out of the row takes what was typed, and the copy makes the
// document under the name the row shows.
TEST_F(CopyProjectDlgTest, EveryWayOutOfTheNewNameEditorGivesTheNameItsExtensionOnce)
{
    ASSERT_EQ(m_server.State().Documents().AddDocument(CopySourceDocument("notes", "Main")), 0);
    struct Case
    {
        const char* name;
        QString source;
        // Opened by a click on the current cell, or else by the keys.
        bool clickTwice;
        // Letters are typed as a keyboard types them (a capital with Shift
        // pressed first), the rest pressed as keys.
        QList<int> keys;
        QString expected;
    };
    const Case cases[] = {
        {"type and Escape", "bolt.tvrprt", true, {Qt::Key_End, 'X', Qt::Key_Escape}, "bolt Copy.tvrprt"},
        {"type, arrow and Escape", "bolt.tvrprt", true, {Qt::Key_End, 'X', Qt::Key_Right, Qt::Key_Escape},
         "bolt Copy.tvrprt"},
        {"type and Enter", "bolt.tvrprt", true, {Qt::Key_End, 'X', Qt::Key_Return}, "bolt CopyX.tvrprt"},
        {"type and an arrow out of the row", "bolt.tvrprt", true, {Qt::Key_End, 'X', Qt::Key_Up},
         "bolt CopyX.tvrprt"},
        {"typing opens the cell, then Escape", "bolt.tvrprt", false, {'X', Qt::Key_Escape}, "bolt Copy.tvrprt"},
        {"F2 and Escape", "bolt.tvrprt", false, {Qt::Key_F2, Qt::Key_Escape}, "bolt Copy.tvrprt"},
        {"F2, type and Escape", "bolt.tvrprt", false, {Qt::Key_F2, Qt::Key_End, 'X', Qt::Key_Escape},
         "bolt Copy.tvrprt"},
        {"no extension, type and Escape", "notes", true, {Qt::Key_End, 'X', Qt::Key_Escape}, "notes Copy"},
        {"no extension, type and Enter", "notes", true, {Qt::Key_End, 'X', Qt::Key_Return}, "notes CopyX"},
    };
    bool shot = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = run([&](kestCopyProjectDlg& d) {
            auto* grid = d.GetDlgItemAs<kestCopyProjectGrid>(1452);
            const ROWCOL row = rowOf(d, c.source);
            const ROWCOL col = d.Rows()->Col(Rows::kIndentedName);
            const QString indent = QString(2 * d.Rows()->Cell(row, Rows::kLevel).toInt(), ' ');
            CGridControl* control = grid->GetControl(row, col);
            d.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            grid->setFocus();
            if (!c.clickTwice) {
                ASSERT_TRUE(grid->SetCurrentCell(row, col));
            } else {
                // A click makes the cell current, a second one opens its editor.
                const QPoint at = grid->visualRect(grid->Model()->IndexOf(row, col)).center();
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                ASSERT_TRUE(QTest::qWaitFor([&] { return control->IsActive(); }));
            }
            for (const int key : c.keys) {
                if (key < 0x7f)
                    QTest::keyClick(d.windowHandle(), char(key),
                                    QChar(key).isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
                else
                    QTest::keyClick(d.windowHandle(), Qt::Key(key));
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return !control->IsActive(); }));
            QCoreApplication::processEvents();
            ASSERT_TRUE(d.isVisible()) << "the keys end the edit, not the dialog";
            EXPECT_EQ(d.Rows()->Cell(row, Rows::kNewName), c.expected);
            EXPECT_EQ(d.Rows()->Cell(row, Rows::kIndentedName), indent + c.expected);
            if (!shot) {
                shot = true;
                SaveScreenshot(&d, "copy_project_new_name_after_escape");
            }
            ASSERT_TRUE(copyEnabled(d)) << d.Rows()->ConflictCount();
            d.GetDlgItemAs<QPushButton>(1459)->click();
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(asked.isEmpty()) << askedTexts().join("|").toStdString();
        m_server.State().CopyJob().SetStepPause(0);
        m_server.State().CopyJob().WaitUntilIdle();
        m_server.State().CopyJob().SetStepPause(TestVaultCopyJob::kUntilPolled);
        EXPECT_EQ(projectOf(c.expected), "Main Copy");
        QStringList copied;
        for (const TestVaultDocument& document : m_server.State().Documents().Documents())
            if (document.Project == "Main Copy")
                copied.append(document.Name);
        copied.sort();
        EXPECT_EQ(copied.filter(c.expected.section(' ', 0, 0) + ' '), QStringList{c.expected});
        removeProject("Main Copy");
        asked.clear();
    }
}

// Escape in the grid's open description editor ends the edit; the dialog
// stays with what the user chose.
TEST_F(CopyProjectDlgTest, EscapeInAnOpenCellEditorEndsTheEditNotTheDialog)
{
    run([&](kestCopyProjectDlg& d) {
        d.GetDlgItemAs<QLineEdit>(1437)->setText("Fresh");
        auto* grid = d.GetDlgItemAs<kestCopyProjectGrid>(1452);
        const ROWCOL bolt = rowOf(d, "bolt.tvrprt");
        const ROWCOL description = d.Rows()->Col(Rows::kNewDescription);
        const QString before = d.Rows()->Cell(bolt, Rows::kNewDescription);
        d.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
        grid->setFocus();
        grid->SetCurrentCell(bolt, description);
        QTest::keyClick(d.windowHandle(), Qt::Key_F4);
        ASSERT_TRUE(grid->GetControl(bolt, description)->IsActive()) << "F4 opens the cell";
        QTest::keyClicks(QApplication::focusWidget(), "typed");
        QTest::keyClick(d.windowHandle(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(grid->GetControl(bolt, description)->IsActive());
        EXPECT_TRUE(d.isVisible()) << "the dialog stays";
        EXPECT_EQ(d.Rows()->Cell(bolt, Rows::kNewDescription), before);
        EXPECT_EQ(text(d, 1437), "Fresh");
    });
}
