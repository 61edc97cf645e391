// What the program does as it starts: its command line, and where the
// passwords it remembers go.
#include "AppFixture.h"
#include "Screenshot.h"

#include "app/ProgramOptions.h"
#include "app/kestClientRegCmds.h"
#include "app/kestCredentialStore.h"
#include "app/kestKeychainCredentialStore.h"
#include "app/kestLoginDialog.h"
#include "protocol/RegistrySettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

namespace {

// A secret store that keeps what it is given, or one with no backend.
class ScriptedCredentialStore : public kestCredentialStore
{
public:
    // With answers false, every Read and Write fails before reaching the in-memory store, so a
    // store built that way never holds a secret.
    explicit ScriptedCredentialStore(bool answers) : m_answers(answers) {}
    bool Read(const QString& key, QString* secret) override
    {
        // Read succeeds only when the store answers and the in-memory store already has the key.
        return m_answers && m_memory.Read(key, secret);
    }
    bool Write(const QString& key, const QString& secret) override
    {
        // The && short-circuits, so with answers false nothing is written to m_memory, and a later
        // Read finds nothing either.
        return m_answers && m_memory.Write(key, secret);
    }
    // Remove goes to the in-memory store whatever m_answers says; when the store does not answer,
    // that store is already empty.
    void Remove(const QString& key) override { m_memory.Remove(key); }
    // The no-backend test below expects the login dialog to disable its remember box and show its
    // note when this returns false.
    bool Answers() override { return m_answers; }

private:
    bool m_answers;
    kestMemoryCredentialStore m_memory;
};

} // namespace

// Runs the built program with --help and no display, so help must be answered before any GUI
// platform is needed; the test is skipped when the program has not been built.
TEST(ProgramOptions, HelpAnswersWithoutADisplay)
{
    const QString program = QStringLiteral(KEST_BIN_DIR "/kestBrenlow");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "the program is not built";
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With all three variables gone, Qt has no display to connect to and no platform forced on it.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    run.setProcessEnvironment(environment);
    run.start(program, {QStringLiteral("--help")});
    // A sanitized program starts slowly on a busy machine.
    ASSERT_TRUE(run.waitForFinished(120000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    // The help text must list the --request-port option that AddProgramOptions declares.
    EXPECT_TRUE(run.readAllStandardOutput().contains("--request-port"));

    // AsksForHelp is also checked directly: argc limits which entries count, so (1, asks) sees
    // only the program name, and in passes the -h comes after "--", where it is an argument rather
    // than a request for help.
    char name[] = "kestBrenlow";
    char help[] = "-h";
    char end[] = "--";
    char* asks[] = {name, help};
    char* passes[] = {name, end, help};
    EXPECT_TRUE(AsksForHelp(2, asks));
    EXPECT_FALSE(AsksForHelp(1, asks));
    EXPECT_FALSE(AsksForHelp(3, passes));
}

// Each case points the machine and user hives at temporary files or at an unwritable path, parses
// --request-port, and checks the write result, the port read back, and the single message
// expected, if any.
TEST_F(AppTest, PortsTheMachineCannotTakeAreKeptForTheUserOrReported)
{
    struct Case
    {
        const char* name;
        const char* port;
        bool machineWritable;
        bool userWritable;
        bool written;
        int requestPort; // what the next start reads
        const char* message;
    } cases[] = {
        {"machine settings take it", "4711", true, true, true, 4711, ""},
        {"the user's own take it", "4712", false, true, true, 4712, "is kept in this user's settings"},
        {"nowhere to keep it", "4713", false, false, false, kDefaultRequestPort, "could not be written"},
        {"no port", "70000", true, true, false, kDefaultRequestPort, "must be a port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir hives;
        // No file can be created under /proc, so a hive pointed here cannot be written.
        const QString denied = QStringLiteral("/proc/kest-denied/hive.json");
        qputenv("KEST_REGISTRY_MACHINE",
                (c.machineWritable ? hives.filePath("machine.json") : denied).toUtf8());
        qputenv("KEST_REGISTRY_USER", (c.userWritable ? hives.filePath("user.json") : denied).toUtf8());
        QCommandLineParser parser;
        AddProgramOptions(parser);
        // Port 70000 is above 65535, so the "no port" case is refused even with both hives
        // writable, and the default port stays.
        ASSERT_TRUE(parser.parse({"kestBrenlow", "--request-port", c.port}));
        QStringList messages;
        EXPECT_EQ(WritePortOptions(parser, messages), c.written);
        EXPECT_EQ(app.GetRequestPort(), c.requestPort);
        // Only the first character is tested, so an empty message in a case means no message at
        // all is expected.
        if (*c.message)
            EXPECT_TRUE(messages.size() == 1 && messages[0].contains(QLatin1String(c.message)))
                << messages.join('|').toStdString();
        else
            EXPECT_TRUE(messages.isEmpty());
    }
    // A port written to the machine again is not hidden by the user's old one.
    QTemporaryDir hives;
    qputenv("KEST_REGISTRY_MACHINE", hives.filePath("machine.json").toUtf8());
    qputenv("KEST_REGISTRY_USER", hives.filePath("user.json").toUtf8());
    // The user hive is seeded with port 1234 while the machine hive has no value.
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::CurrentUser, ClientKeyPath()), ERROR_SUCCESS);
    ASSERT_EQ(
        RegistryStore::SetValue(RegHive::CurrentUser, ClientKeyPath(), "Request Port", RegValue::Dword(1234)),
        ERROR_SUCCESS);
    EXPECT_EQ(app.GetRequestPort(), 1234);
    // The machine hive is writable, so the write lands there; the read that follows gives 4321, so
    // the user's 1234 does not shadow it.
    EXPECT_EQ(WriteClientPort(kDefaultRequestPort, 4321), ClientPortWrite::Machine);
    EXPECT_EQ(app.GetRequestPort(), 4321);
}

// Logs in against the fixture's server on the loopback address, with a credential store that each
// test installs.
class RememberedPasswordTest : public VaultAppTest
{
protected:
    void SetUp() override
    {
        VaultAppTest::SetUp();
        ASSERT_TRUE(
            app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "", "", 2, 0));
        ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "", "", 3), 1);
    }
    void TearDown() override
    {
        // Each test installs a store that lives on its own stack, so the store is uninstalled here
        // before the base fixture tears down.
        kestCredentialStore::Install(nullptr);
        VaultAppTest::TearDown();
    }

    // One start of the program: the login as the start-up runs it, with the
    // remember boxes as it shows them; the user logs in with what is shown.
    struct Shown
    {
        // The text field 1102 holds when the dialog opens, before the scripted user types
        // anything.
        QString password;
        bool rememberPassword = false;
        // Whether box 1110 can be changed by the user, not whether it is ticked.
        bool rememberOffered = false;
        bool noteShown = false;
    };
    // Makes run the current application, queues an answer for its next login dialog, points run's
    // connections at the server, and runs DoLogin; the answer records what the dialog showed
    // before it fills in the fields and accepts.
    Shown start(CKestServerAdminApp& run, bool firstStart)
    {
        SetKestApp(&run);
        Shown shown;
        m_modal.answerNext<kestLoginDialog>([&](kestLoginDialog* d) {
            shown.password = d->GetDlgItemText(1102);
            shown.rememberPassword = d->GetDlgItemAs<QCheckBox>(1110)->isChecked();
            shown.rememberOffered = d->GetDlgItemAs<QCheckBox>(1110)->isEnabled();
            // isVisibleTo(d) asks whether the note would be visible once d is, so the answer does
            // not depend on d being on screen yet.
            shown.noteShown = d->GetDlgItem(1481)->isVisibleTo(d);
            if (shown.noteShown)
                SaveScreenshot(d, QStringLiteral("LoginWithoutASecretStore"));
            d->GetDlgItemAs<QLineEdit>(1101)->setText("ann");
            d->GetDlgItemAs<QLineEdit>(1102)->setText("pw");
            d->GetDlgItemAs<QLineEdit>(1103)->setText("127.0.0.1");
            d->GetDlgItemAs<QCheckBox>(1158)->setChecked(true);
            // setChecked works even on a disabled box; this is the box ticked by force in the
            // no-backend test.
            d->GetDlgItemAs<QCheckBox>(1110)->setChecked(true);
            d->GetDlgItemAs<QPushButton>(1)->click();
        });
        // run may be a fresh instance, so its connections are set up here before DoLogin.
        run.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "", "", 2, 0);
        run.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "", "", 3);
        EXPECT_TRUE(run.DoLogin(firstStart));
        return shown;
    }
};

TEST_F(RememberedPasswordTest, ASecretStoreKeepsThePasswordForTheNextStart)
{
    ScriptedCredentialStore store(true);
    kestCredentialStore::Install(&store);
    const Shown first = start(app, true);
    EXPECT_TRUE(first.rememberPassword);
    EXPECT_FALSE(first.noteShown);
    EXPECT_TRUE(asked.isEmpty());
    // A new instance stands for the next start of the program; any password it shows can only come
    // from the installed store.
    CKestServerAdminApp second;
    const Shown shown = start(second, false);
    EXPECT_EQ(shown.password, "pw");
    EXPECT_TRUE(shown.rememberPassword);
    // The fixture's own app becomes current again before teardown.
    SetKestApp(&app);
}

TEST_F(RememberedPasswordTest, WithoutASecretServiceTheBoxIsOffAndANoteBesideItSaysWhy)
{
    ScriptedCredentialStore store(false);
    kestCredentialStore::Install(&store);
    // Said at the box, not by a box after the login; even a box ticked by
    // force keeps nothing.
    const Shown first = start(app, true);
    EXPECT_FALSE(first.rememberPassword);
    EXPECT_FALSE(first.rememberOffered);
    EXPECT_TRUE(first.noteShown);
    EXPECT_TRUE(asked.isEmpty());

    // Nothing is stored under the password key, and the user hive file has no "pw" in it.
    const QString key = kestClientRegCmds::PasswordKey("AdminUser", "127.0.0.1");
    EXPECT_EQ(text(key, "TestP"), "");
    QFile hive(m_dir.filePath("user.json"));
    ASSERT_TRUE(hive.open(QIODevice::ReadOnly));
    EXPECT_FALSE(hive.readAll().contains("pw")) << "no form of the password on disk";

    CKestServerAdminApp second;
    const Shown shown = start(second, false);
    // The second start gets nothing to fill in, and the box and note show as they did at the first
    // start.
    EXPECT_EQ(shown.password, "");
    EXPECT_FALSE(shown.rememberPassword);
    EXPECT_TRUE(shown.noteShown);
    EXPECT_TRUE(asked.isEmpty());
    SetKestApp(&app);
}
