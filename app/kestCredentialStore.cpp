/*
 * Keeps the one store in use behind a lock: Install swaps it in and returns the one before, and
 * Current gives it or, while none is installed, an in-memory store made on first use.
 */
#include "app/kestCredentialStore.h"

#include <QMutex>

namespace {
QMutex g_lock;
kestCredentialStore* g_installed = nullptr;

kestMemoryCredentialStore& memoryStore()
{
    static kestMemoryCredentialStore store;
    return store;
}
} // namespace

kestCredentialStore* kestCredentialStore::Current()
{
    QMutexLocker locker(&g_lock);
    return g_installed ? g_installed : &memoryStore();
}

kestCredentialStore* kestCredentialStore::Install(kestCredentialStore* store)
{
    QMutexLocker locker(&g_lock);
    kestCredentialStore* previous = g_installed;
    g_installed = store;
    return previous;
}

bool kestMemoryCredentialStore::Read(const QString& key, QString* secret)
{
    // Every key is lower-cased on the way in and out, so keys differing only in case share one
    // secret.
    const QString lookup = key.toLower();
    if (!m_secrets.contains(lookup))
        return false;
    *secret = m_secrets.value(lookup);
    return true;
}

bool kestMemoryCredentialStore::Write(const QString& key, const QString& secret)
{
    m_secrets.insert(key.toLower(), secret);
    return true;
}

void kestMemoryCredentialStore::Remove(const QString& key)
{
    m_secrets.remove(key.toLower());
}
