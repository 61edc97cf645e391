// The Add when the vault goes away under it: the server stops or goes silent
// between two files. The Add asks once, Retry goes on where it was once the
// server answers, Stop ends it with the rows added so far and an account of
// the files it left, and the log's Cancel gives up a wait at once.

#include "BulkLoadRunFixture.h"
#include "app/Screenshot.h"
#include "app/controls/kestListBox.h"
#include "model/kestDocumentSummary.h"
#include "platform/Socket.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/WidgetMessageBox.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>

#include <functional>
#include <vector>

class BulkLoadAddFaultTest : public BulkLoadTest
{
protected:
    void SetUp() override
    {
        BulkLoadTest::SetUp();
        if (HasFatalFailure())
            return;
        m_ports = {m_server.RequestPort(), m_server.DataPort(), m_server.AdminPort()};
        ASSERT_TRUE(log.Create());
        log.ShowWindow(SW_SHOW);
    }

    // A folder of its own with the given text files, added to an empty grid.
    QString folderOf(const QString& name, const QStringList& files)
    {
        grid.ClearAllRowData();
        grid.RemoveRows(1, grid.RowCount());
        const QString folder = data(name);
        for (const QString& file : files)
            writeLoadFile(folder + QLatin1Char('/') + file, file.toLatin1());
        return folder;
    }

    // The reply a stopped server gives the Add's lookup.
    int stoppedServerCode()
    {
        kestDocumentSummary summary;
        int code = 0;
        app.m_connection.GetDocumentSummary(QStringLiteral("x"), QString(), &summary, code);
        return code;
    }

    QString logTitle() const
    {
        return ElidedLabelFullText(log.GetDlgItemAs<QLabel>(kestBulkAddProgressDialog::kTitleText));
    }
    QString lastLogLine() const
    {
        const kestListBox* list = log.GetDlgItemAs<kestListBox>(kestBulkAddProgressDialog::kLogList);
        return list->GetCount() > 0 ? list->GetText(list->GetCount() - 1) : QString();
    }

    // The two ways the vault goes away under the Add.
    struct Fault
    {
        const char* name;
        std::function<void()> apply;
        bool silent;
    };
    std::vector<Fault> faults()
    {
        return {
            {"stopped", [this] { m_server.Stop(); }, false},
            // Short only from here on, for the exchange the silent vault
            // holds: the ones before it answer however busy the machine.
            {"silent",
             [this] {
                 Socket::SetExchangeTimeout(300);
                 m_server.SetFault(TestVaultServer::Port::Request, TestVaultFault::stall());
             },
             true},
        };
    }
    // The folder's Add, the vault going away once two files are in; after
    // it the vault is back as it was. Why the Add stopped, as the question
    // and the account give it.
    QString addWithFault(const Fault& fault, const QString& folder)
    {
        const int deadline = Socket::ExchangeTimeout();
        bool faulted = false;
        load->m_beforeStep = [&] {
            if (!faulted && grid.RowCount() == 2) {
                faulted = true;
                fault.apply();
            }
        };
        EXPECT_TRUE(add(folder)) << fault.name;
        load->m_beforeStep = nullptr;
        Socket::SetExchangeTimeout(deadline);
        const QString why = fault.silent ? QStringLiteral("1") : QString::number(stoppedServerCode());
        m_server.ClearFaults();
        if (!m_server.IsRunning()) {
            EXPECT_TRUE(m_server.Start(m_ports)) << m_server.LastError().toStdString();
        }
        return why;
    }

    TestVaultServer::Ports m_ports;
};

TEST_F(BulkLoadAddFaultTest, AServerGoneOrSilentIsAskedOnceAndStopKeepsTheRowsWithAnAccount)
{
    for (const Fault& c : faults()) {
        const QString folder = folderOf(QString::fromLatin1(c.name), {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
        asked.clear();
        const QString why = addWithFault(c, folder);

        EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"a.txt", "b.txt"})) << c.name;
        // One question, then the account: no box for each file left.
        ASSERT_EQ(asked.size(), 2) << c.name << ": " << askedTexts().join('|').toStdString();
        const QString question = str(c.silent ? 9721 : 9720).arg(app.m_connection.GetHost(), "c.txt", why, "3");
        EXPECT_EQ(asked[0].text, question) << c.name;
        EXPECT_EQ(asked[0].type & MB_TYPEMASK, unsigned(MB_RETRYCANCEL)) << c.name;
        EXPECT_EQ(asked[0].buttonTexts, (QStringList{QString(), str(9339)})) << c.name << ": Retry and Stop";
        const QString account = str(c.silent ? 9723 : 9722).arg("c.txt", why, "2", "3");
        EXPECT_EQ(asked[1].text, account) << c.name;
        // The log says it too, and can be closed.
        EXPECT_EQ(logTitle(), account) << c.name;
        EXPECT_EQ(lastLogLine(), account) << c.name;
        EXPECT_TRUE(log.GetDlgItem(kestBulkAddProgressDialog::kCloseButton)->isEnabled()) << c.name;
        EXPECT_EQ(log.AddedCount(), 2) << c.name;
        if (!c.silent) {
            QMessageBox* box = CreateWidgetMessageBox(asked[0]);
            box->show();
            SaveScreenshot(box, QStringLiteral("BulkAddLostServerQuestion"));
            delete box;
            SaveScreenshot(&log, QStringLiteral("BulkAddStoppedLog"));
        }
    }
}

TEST_F(BulkLoadAddFaultTest, RetryGoesOnWithTheSameFileOnceTheServerAnswersAgain)
{
    const QString folder = folderOf(QStringLiteral("retry"), {"a.txt", "b.txt", "c.txt"});
    load->m_beforeStep = [this] {
        if (grid.RowCount() == 1 && m_server.IsRunning() && asked.isEmpty())
            m_server.Stop();
    };
    // The server comes back while the Add waits for it after the Retry.
    load->m_duringAdd = [this] {
        if (!m_server.IsRunning() && !asked.isEmpty()) {
            ASSERT_TRUE(m_server.Start(m_ports)) << m_server.LastError().toStdString();
        }
    };
    answers = {IDRETRY};
    EXPECT_TRUE(add(folder));
    EXPECT_EQ(asked.size(), 1) << askedTexts().join('|').toStdString();
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"a.txt", "b.txt", "c.txt"}));
    const kestListBox* list = log.GetDlgItemAs<kestListBox>(kestBulkAddProgressDialog::kLogList);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetText(0), str(9724).arg("b.txt"));
    EXPECT_EQ(list->GetText(1), str(9725).arg("b.txt"));
    EXPECT_EQ(logTitle(), str(448));
}

TEST_F(BulkLoadAddFaultTest, TheLogsCancelGivesUpAWaitForASilentVault)
{
    const QString folder = folderOf(QStringLiteral("cancel"), {"a.txt", "b.txt", "c.txt"});
    // The vault holds its answer to the lookup of the second file until the
    // test lets it go, after the Add.
    const auto gate = std::make_shared<TestVaultGate>();
    bool held = false;
    load->m_beforeStep = [&] {
        if (!held && grid.RowCount() == 1) {
            held = true;
            TestVaultFault hold = TestVaultFault::hold(gate);
            hold.connections = 1;
            m_server.SetFault(TestVaultServer::Port::Request, hold);
        }
    };
    // While the Add waits for that answer the log's Cancel is pressed.
    bool pressed = false;
    load->m_duringAdd = [&] {
        if (pressed || !gate->Holding())
            return;
        pressed = true;
        QTest::mouseClick(log.GetDlgItemAs<QAbstractButton>(kestBulkAddProgressDialog::kCancelButton),
                          Qt::LeftButton);
    };
    EXPECT_TRUE(add(folder));
    gate->Open();
    m_server.ClearFaults();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(asked.isEmpty()) << "no question and no box after the user's Cancel: "
                                 << askedTexts().join('|').toStdString();
    EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), QStringList{"a.txt"});
    EXPECT_FALSE(log.IsOpen());
}

// Retry waits for the server; the log's Cancel while it is still gone or
// silent gives up on the server, not on the account: the Add ends as Stop
// ends it, saying what it added and how many files it left.
TEST_F(BulkLoadAddFaultTest, TheLogsCancelWhileRetryWaitsEndsTheAddWithTheAccountOfStop)
{
    for (const Fault& c : faults()) {
        const QString folder = folderOf(QStringLiteral("retry-") + QString::fromLatin1(c.name),
                                        {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
        if (!log.IsOpen()) {
            ASSERT_TRUE(log.Create());
            log.ShowWindow(SW_SHOW);
        }
        asked.clear();
        answers = {IDRETRY};
        // Once the log says the Add waits for the server, the user cancels.
        bool pressed = false;
        load->m_duringAdd = [&] {
            if (pressed || !log.IsOpen() || lastLogLine() != str(9724).arg("c.txt"))
                return;
            pressed = true;
            QTest::mouseClick(log.GetDlgItemAs<QAbstractButton>(kestBulkAddProgressDialog::kCancelButton),
                              Qt::LeftButton);
        };
        const QString why = addWithFault(c, folder);
        load->m_duringAdd = nullptr;

        EXPECT_TRUE(pressed) << c.name;
        EXPECT_FALSE(log.IsOpen()) << c.name;
        EXPECT_EQ(column(kestBulkLoadFilesGrid::kNameColumn), (QStringList{"a.txt", "b.txt"})) << c.name;
        ASSERT_EQ(asked.size(), 2) << c.name << ": " << askedTexts().join('|').toStdString();
        EXPECT_EQ(asked[0].type & MB_TYPEMASK, unsigned(MB_RETRYCANCEL)) << c.name;
        EXPECT_EQ(asked[1].text, str(c.silent ? 9723 : 9722).arg("c.txt", why, "2", "3")) << c.name;
    }
}
