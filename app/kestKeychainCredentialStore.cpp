#include "app/kestKeychainCredentialStore.h"

#include "platform/DebugOutput.h"

#if defined(KEST_HAVE_KEYCHAIN)
#include <qt6keychain/keychain.h>

#include <QEventLoop>

const char* const kestKeychainCredentialStore::kService = "kestBrenlow";

namespace {

// The store answers asynchronously; the callers want the answer now.
bool runJob(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        OutputDebugString(QStringLiteral("Secret store: %1").arg(job.errorString()));
    return job.error() == QKeychain::NoError;
}

} // namespace

bool kestKeychainCredentialStore::Read(const QString& key, QString* secret)
{
    QKeychain::ReadPasswordJob job{QString::fromLatin1(kService)};
    job.setKey(key.toLower());
    if (!runJob(job))
        return false;
    *secret = job.textData();
    return true;
}

void kestKeychainCredentialStore::Write(const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job{QString::fromLatin1(kService)};
    job.setKey(key.toLower());
    job.setTextData(secret);
    runJob(job);
}

void kestKeychainCredentialStore::Remove(const QString& key)
{
    QKeychain::DeletePasswordJob job{QString::fromLatin1(kService)};
    job.setKey(key.toLower());
    runJob(job);
}

bool InstallDesktopCredentialStore()
{
    static kestKeychainCredentialStore store;
    kestCredentialStore::Install(&store);
    return true;
}

#else

const char* const kestKeychainCredentialStore::kService = "kestBrenlow";

bool kestKeychainCredentialStore::Read(const QString&, QString*)
{
    return false;
}

void kestKeychainCredentialStore::Write(const QString&, const QString&)
{
    OutputDebugString(QStringLiteral("This build has no secret store: the password is kept for this run only"));
}

void kestKeychainCredentialStore::Remove(const QString&)
{
}

bool InstallDesktopCredentialStore()
{
    return false;
}

#endif
