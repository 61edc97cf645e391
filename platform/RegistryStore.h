#pragma once
// The registry: typed values under backslash key paths, one hive per file.
//
// Each hive is a JSON file written atomically under a lock file, so a crash
// never leaves half a hive and two processes never interleave their writes.
// Key paths and value names compare without regard to case, as on Windows.
// Values keep their raw bytes (a string is UTF-16LE with its terminating NUL),
// so readers that insist on a size see what they would see on Windows.
//
// The user hive lives under the XDG config folder, the machine hive under
// /etc/xdg; KEST_REGISTRY_USER and KEST_REGISTRY_MACHINE name other files.
// A hive is the program's own file, saved without the state folder where
// copies kept for the user are noted: settings never depend on it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

enum class RegHive
{
    CurrentUser,
    LocalMachine
};

enum RegValueType : quint32
{
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
};

// The system's result codes, so callers can show the system's text for them.
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_BADDB = 1009;

struct RegValue
{
    quint32 type = REG_NONE;
    QByteArray data;

    static RegValue Dword(quint32 value);
    // REG_SZ with its terminating NUL, as the system stores it.
    static RegValue String(const QString& text);
    static RegValue Binary(const QByteArray& bytes);
    // The text of a string value, up to its first NUL.
    QString ToString() const;
};

class RegistryStore
{
public:
    static QString HivePath(RegHive hive);

    static bool KeyExists(RegHive hive, const QString& keyPath);
    // Creates the key and every missing parent.
    static long CreateKey(RegHive hive, const QString& keyPath);
    // Removes the key with its subkeys and values.
    static long DeleteKey(RegHive hive, const QString& keyPath);

    static long QueryValue(RegHive hive, const QString& keyPath, const QString& name, RegValue* value);
    // A text value (REG_SZ or REG_EXPAND_SZ) that fits a reader's buffer of
    // maxBytes, terminator included (no limit below 0); false for a missing,
    // longer or other value, which leaves text as it was.
    static bool QueryText(RegHive hive, const QString& keyPath, const QString& name, qsizetype maxBytes,
                          QString* text);
    // The key must exist, as with a key handle on Windows.
    static long SetValue(RegHive hive, const QString& keyPath, const QString& name, const RegValue& value);
    // A missing value is not an error.
    static long DeleteValue(RegHive hive, const QString& keyPath, const QString& name);

    static QStringList SubKeyNames(RegHive hive, const QString& keyPath);
    static QStringList ValueNames(RegHive hive, const QString& keyPath);

    // Why a change of the user's hive was not saved: the hive's path, and
    // the cause, with the system's own words where the system refused.
    struct SaveFailure
    {
        enum Cause
        {
            Refused, // the system refused a step: reason says why
            Damaged, // the file holds no hive, and is left as it is
            Locked,  // another program kept the hive's lock file
        };
        QString path;
        Cause cause = Refused;
        QString reason;
    };
    // Every caller gets the failure as a result code, which most ignore, as
    // callers of the system's registry do; so that the user still learns
    // that settings are being lost, the first failure after the listener is
    // set is also handed to it, once, on the thread of the failed change;
    // later ones are not. Failures of the machine hive, which an ordinary
    // user may not write, are left to the callers' results.
    static void SetSaveFailureListener(std::function<void(const SaveFailure&)> listener);
};
