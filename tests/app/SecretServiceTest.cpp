// The desktop's secret store for real: a keyring daemon inside a private
// D-Bus session, where this machine can start one.
#include "app/kestKeychainCredentialStore.h"
#include "support/PrivateBus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace {

constexpr int kStartMs = PrivateBus::kStartMs;

// A session bus and a keyring daemon of their own. They live as long as
// this test program: the store's bus connection ends the program with
// SIGTERM when its bus goes away, so the bus must outlast every test here,
// and their folders go only as the program ends.
class PrivateSecretService
{
public:
    // Empty when it runs, else why not.
    QString Start()
    {
        removedAtExit() << m_dir.path() << m_bus.Folder();
        static const bool registered = std::atexit([] {
            for (const QString& folder : std::as_const(removedAtExit()))
                QDir(folder).removeRecursively();
        }) == 0;
        Q_UNUSED(registered);
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (keyring.isEmpty())
            return QStringLiteral("gnome-keyring-daemon is not installed");
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_dir.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        const QString why = m_bus.Start(environment);
        if (!why.isEmpty())
            return why;
        const QByteArray address = m_bus.Address();
        PrivateBus::EndWithThisProgram(&m_keyring);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        m_keyring.setProcessEnvironment(environment);
        // The password given on its input creates and unlocks the login keyring.
        m_keyring.start(keyring, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                  QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted(kStartMs))
            return QStringLiteral("the keyring daemon did not start");
        m_keyring.write("kest-test");
        m_keyring.closeWriteChannel();
        // The process reads the bus address once, at the first question.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return QString();
    }

private:
    // Made before the handler that reads it is registered, so it is
    // destroyed after that handler ran.
    static QStringList& removedAtExit()
    {
        static QStringList folders;
        return folders;
    }

    QTemporaryDir m_dir;
    PrivateBus m_bus;
    QProcess m_keyring;
};

} // namespace

TEST(SecretService, APasswordSurvivesInTheDesktopsStore)
{
    // Never destroyed: see above.
    static PrivateSecretService* service = new PrivateSecretService;
    static const QString why = service->Start();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    // Installed as the program does, then the store of the other tests back.
    kestCredentialStore* before = kestCredentialStore::Install(nullptr);
    const bool desktop = InstallDesktopCredentialStore();
    kestCredentialStore::Install(before);
    if (!desktop)
        GTEST_SKIP() << "this build has no secret store";

    kestKeychainCredentialStore store;
    store.m_nAnswerTimeoutMs = kStartMs;
    const QString key = QStringLiteral("Software\\Tavrin\\Servers\\List\\vault1\\AdminUser");
    // The daemon may take a while to claim its name on the bus, the longer
    // the busier the machine: asked again until it answers.
    QElapsedTimer clock;
    clock.start();
    bool written = store.Write(key, QStringLiteral("s3cret"));
    while (!written && clock.elapsed() < 60000) {
        QThread::msleep(100);
        written = store.Write(key, QStringLiteral("s3cret"));
    }
    ASSERT_TRUE(written);
    kestKeychainCredentialStore nextStart;
    // A busy machine's daemon may answer late; the removal must be answered
    // before the read after it means anything.
    nextStart.m_nAnswerTimeoutMs = kStartMs;
    QString secret;
    ASSERT_TRUE(nextStart.Read(key, &secret));
    EXPECT_EQ(secret, "s3cret");
    nextStart.Remove(key);
    EXPECT_FALSE(nextStart.Read(key, &secret));
}
