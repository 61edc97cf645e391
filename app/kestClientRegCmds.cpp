/*
 * Reads and stores a server entry's password under the current user's registry. A write puts the
 * password in the credential store and a marker in the registry value. A read also accepts older
 * keys and older inline forms of the value. Writes and clears touch only the current key.
 */
#include "app/kestClientRegCmds.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestCredentialStore.h"
#include "model/kestCrypt.h"
#include "platform/RegistryStore.h"

namespace {

const QString kTestP = QStringLiteral("TestP");

// A text of at most 127 characters, as the value's reader holds 256 bytes.
bool readShortText(const QString& key, const QString& name, QString* text)
{
    return RegistryStore::QueryText(RegHive::CurrentUser, key, name, 256, text);
}

} // namespace

// Takes the application's version name with one word replaced, then adds the server and the entry
// as subkeys.
QString kestClientRegCmds::PasswordKey(const QString& entry, const QString& server)
{
    QString family = CKestServerAdminApp::VersionName();
    family.replace(QStringLiteral("Tavrin"), QStringLiteral("Morvane Workgroup"));
    return QStringLiteral("Software\\Tavrin\\%1\\Servers\\List\\%2\\%3").arg(family, server, entry);
}

// Returns false only when the value found is empty, which is what ClearPassword leaves. It returns
// true with an empty password when no key or value exists.
bool kestClientRegCmds::GetPassword(QString& password, const QString& entry, const QString& server)
{
    password.clear();
    const QStringList older = {QStringLiteral("Software\\Pellwick\\Morvane\\%1\\2006").arg(entry),
                               QStringLiteral("Software\\Pellwick\\Morvane\\%1\\2005").arg(entry),
                               QStringLiteral("Software\\Pellwick\\Morvane\\%1").arg(entry)};
    QString key;
    // The current key is tried only when a server is named. After it come the older keys, in the
    // order listed.
    if (!server.isEmpty() && RegistryStore::KeyExists(RegHive::CurrentUser, PasswordKey(entry, server)))
        key = PasswordKey(entry, server);
    for (qsizetype i = 0; key.isEmpty() && i < older.size(); ++i)
        if (RegistryStore::KeyExists(RegHive::CurrentUser, older[i]))
            key = older[i];
    if (key.isEmpty())
        return true;

    QString stored;
    // When the chosen key has no value, the Password value of the first older key is read instead.
    if (!readShortText(key, kTestP, &stored) && !readShortText(older[0], QStringLiteral("Password"), &stored))
        return true;
    if (stored.isEmpty())
        return false;
    // The marker means the credential store holds the password under the chosen key.
    if (stored == SecretStoreMarker()) {
        kestCredentialStore::Current()->Read(key, &password);
        return true;
    }
    // The first character tags the form. For example, "0abc" gives "abc", and a value starting
    // with "1" is decrypted.
    if (stored.startsWith(QLatin1Char('1')))
        password = kestCrypt().Decrypt(stored.mid(1), 1);
    else
        password = stored.mid(1);
    return true;
}

bool kestClientRegCmds::SetPassword(const QString& password, const QString& entry, const QString& server)
{
    const QString key = PasswordKey(entry, server);
    // The key is created first so that the marker has somewhere to go.
    if (RegistryStore::CreateKey(RegHive::CurrentUser, key) != ERROR_SUCCESS)
        return false;
    if (!kestCredentialStore::Current()->Write(key, password)) {
        // The marker would promise a password that is nowhere; and no
        // reversible form of it ever goes to the settings instead.
        ClearPassword(entry, server);
        return false;
    }
    // The marker is written only after the credential store has accepted the password.
    return RegistryStore::SetValue(RegHive::CurrentUser, key, kTestP,
                                   RegValue::String(SecretStoreMarker())) == ERROR_SUCCESS;
}

void kestClientRegCmds::ClearPassword(const QString& entry, const QString& server)
{
    const QString key = PasswordKey(entry, server);
    // The secret is removed, then the value is blanked so that GetPassword returns false for this
    // key.
    kestCredentialStore::Current()->Remove(key);
    if (RegistryStore::CreateKey(RegHive::CurrentUser, key) == ERROR_SUCCESS)
        RegistryStore::SetValue(RegHive::CurrentUser, key, kTestP, RegValue::String(QString()));
}
