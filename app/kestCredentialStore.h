#pragma once
// Where remembered passwords live: the desktop's secret store, not the
// settings file. The settings only mark that a password is remembered.
//
// The program installs the store of the desktop; until one is installed
// (and in tests) passwords are kept in memory for the run only.

#include <QHash>
#include <QString>

#include <utility>

class kestCredentialStore
{
public:
    virtual ~kestCredentialStore() = default;
    virtual bool Read(const QString& key, QString* secret) = 0;
    // False when the secret could not be kept (no store answers).
    virtual bool Write(const QString& key, const QString& secret) = 0;
    virtual void Remove(const QString& key) = 0;
    // Whether the store answers now, so a password written would be kept
    // for the next start. The login asks once, before it offers to remember.
    virtual bool Answers() { return true; }
    // Why the last Write did not keep its secret, in the store's words (empty
    // when it gave no reason), handed over once.
    QString TakeWriteError() { return std::exchange(m_strWriteError, QString()); }

    // The store in use; never null.
    static kestCredentialStore* Current();
    // Installs a store (null returns to the in-memory one); returns the one before.
    static kestCredentialStore* Install(kestCredentialStore* store);

protected:
    void SetWriteError(const QString& reason) { m_strWriteError = reason; }

private:
    QString m_strWriteError;
};

// Keeps secrets for the life of the process.
class kestMemoryCredentialStore : public kestCredentialStore
{
public:
    bool Read(const QString& key, QString* secret) override;
    bool Write(const QString& key, const QString& secret) override;
    void Remove(const QString& key) override;

private:
    QHash<QString, QString> m_secrets;
};
