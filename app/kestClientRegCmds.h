#pragma once
// The remembered password of a server's login.
//
// The settings value "TestP" under the login's key tells the state: empty
// means "forgotten"; the marker "S" means the password is in the desktop's
// secret store under that key; a text beginning with "1" is a password
// obscured the old way, any other first character is followed by the plain
// password. Older keys of the product are read as fall-backs.

#include <QString>

class kestClientRegCmds
{
public:
    virtual ~kestClientRegCmds() = default;

    // True with the password (empty when none is remembered); false when it
    // was cleared on purpose. A null or empty server reads the older keys only.
    static bool GetPassword(QString& password, const QString& entry, const QString& server);
    // False, with nothing remembered, when the secret store cannot keep it.
    static bool SetPassword(const QString& password, const QString& entry, const QString& server);
    // Leaves the cleared state.
    static void ClearPassword(const QString& entry, const QString& server);

    // "Software\Tavrin\Morvane Workgroup 2012\Servers\List\<server>\<entry>"
    static QString PasswordKey(const QString& entry, const QString& server);
    static QString SecretStoreMarker() { return QStringLiteral("S"); }
};
