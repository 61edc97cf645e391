#include "app/kestKeychainCredentialStore.h"

#include "platform/DebugOutput.h"
#include "platform/ResourceSet.h"

const char* const kestKeychainCredentialStore::kService = "kestBrenlow";

#if defined(KEST_HAVE_KEYCHAIN)
#include <qt6keychain/keychain.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QTimer>

namespace {

// The Secret Service's name on the session bus.
const QString kSecretsName = QStringLiteral("org.freedesktop.secrets");
// Two questions to the bus daemon itself: it answers at once or not at all.
constexpr int kBusAnswerMs = 2000;

// The store answers asynchronously; the callers want the answer now, and
// within a bounded time. The job deletes itself once it finishes, even when
// that is after we stopped waiting. A failure's reason goes to `why` when
// one is given.
template <class Job, class OnDone>
bool runJob(Job* job, const QString& key, int timeoutMs, OnDone onDone, QString* why = nullptr)
{
    job->setAutoDelete(true);
    // Never a reversible copy on disk when no secret service answers.
    job->setInsecureFallback(false);
    job->setKey(key.toLower());
    QEventLoop loop;
    bool finished = false;
    bool ok = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        ok = job->error() == QKeychain::NoError;
        if (!ok && job->error() != QKeychain::EntryNotFound)
            OutputDebugString(QStringLiteral("Secret store: %1").arg(job->errorString()));
        if (!ok && why)
            *why = job->errorString();
        if (ok)
            onDone(job);
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec();
    if (!finished) {
        OutputDebugString(QStringLiteral("Secret store: no answer"));
        if (why)
            *why = ResourceSet::LoadString(kestKeychainCredentialStore::kNoAnswerText).arg((timeoutMs + 999) / 1000);
    }
    return finished && ok;
}

} // namespace

bool kestKeychainCredentialStore::Read(const QString& key, QString* secret)
{
    return runJob(new QKeychain::ReadPasswordJob(QString::fromLatin1(kService)), key, m_nAnswerTimeoutMs,
                  [secret](QKeychain::ReadPasswordJob* job) { *secret = job->textData(); });
}

bool kestKeychainCredentialStore::Write(const QString& key, const QString& secret)
{
    auto* job = new QKeychain::WritePasswordJob(QString::fromLatin1(kService));
    job->setTextData(secret);
    QString why;
    const bool kept = runJob(job, key, m_nAnswerTimeoutMs, [](QKeychain::WritePasswordJob*) {}, &why);
    SetWriteError(kept ? QString() : why);
    return kept;
}

void kestKeychainCredentialStore::Remove(const QString& key)
{
    runJob(new QKeychain::DeletePasswordJob(QString::fromLatin1(kService)), key, m_nAnswerTimeoutMs,
           [](QKeychain::DeletePasswordJob*) {});
}

bool kestKeychainCredentialStore::Answers()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const auto ask = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), method);
        call.setArguments(arguments);
        const QDBusMessage reply = bus.call(call, QDBus::Block, kBusAnswerMs);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0) : QVariant();
    };
    return ask(QStringLiteral("NameHasOwner"), {kSecretsName}).toBool() ||
           ask(QStringLiteral("ListActivatableNames"), {}).toStringList().contains(kSecretsName);
}

bool InstallDesktopCredentialStore()
{
    static kestKeychainCredentialStore store;
    kestCredentialStore::Install(&store);
    return true;
}

#else

bool kestKeychainCredentialStore::Read(const QString&, QString*)
{
    return false;
}

bool kestKeychainCredentialStore::Write(const QString&, const QString&)
{
    SetWriteError(ResourceSet::LoadString(kNoStoreInBuildText));
    return false;
}

void kestKeychainCredentialStore::Remove(const QString&)
{
}

bool kestKeychainCredentialStore::Answers()
{
    return false;
}

bool InstallDesktopCredentialStore()
{
    // A store that keeps nothing: no password is offered to be remembered.
    static kestKeychainCredentialStore store;
    kestCredentialStore::Install(&store);
    return false;
}

#endif
