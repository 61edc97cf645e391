/*
 * Reads and writes the per-user options of the local file tree as four-byte values under the
 * current Defaults key, and finds the CAD program's server executable. Each option reader tries
 * the current key first. When the value is missing there, it falls back to the older key and
 * copies any answer it finds forward with writeDword, so later reads stop at the current key. The
 * three anonymous readers differ only in the answer they give when nothing is stored. The height
 * reader follows the same path but accepts only DWORD values.
 */
#include "explorer/uiFileExplorerKestCommonRegistry_c.h"

#include "app/CKestServerAdminApp.h"
#include "platform/RegistryStore.h"

#include <QFileInfo>
#include <QtEndian>

namespace {

const RegHive kUser = RegHive::CurrentUser;

const QString kSaveInFolder = QStringLiteral("LocalTreeViewShowMySaveInFolder");
const QString kMyDocuments = QStringLiteral("LocalTreeViewShowMyDocuments");
const QString kMyComputer = QStringLiteral("LocalTreeViewShowMyComputer");
const QString kFavorites = QStringLiteral("LocalTreeViewShowMyFavorites");
const QString kRecentDocuments = QStringLiteral("LocalTreeViewShowMyRecentDocuments");
const QString kNetworkPlaces = QStringLiteral("LocalTreeViewShowMyNetworkPlaces");
const QString kSamples = QStringLiteral("LocalTreeViewShowSamples");
const QString kHiddenQvFiles = QStringLiteral("LocalTreeViewShowHiddenQvFiles");
const QString kHeight = QStringLiteral("LocalTreeViewHeight");

// The automation class of the CAD program, as its installation registers it.
const QString kCadClassId = QStringLiteral("{6E3C1B52-9A47-4D08-B1F3-2C5A7D90E4A1}");

// One read's outcome: ok is false when the value is missing or too long, and then type and value
// keep their defaults.
struct Read
{
    bool ok = false;
    quint32 type = REG_NONE;
    quint32 value = 0;
};

// A value read into four bytes: anything longer does not fit and is not read.
Read readValue(const QString& keyPath, const QString& name)
{
    Read read;
    RegValue value;
    // A value over four bytes is refused rather than truncated, so a long string or binary value
    // reads as missing.
    if (RegistryStore::QueryValue(kUser, keyPath, name, &value) != ERROR_SUCCESS || value.data.size() > 4)
        return read;
    QByteArray bytes = value.data;
    // Shorter data is padded with zeros up to four bytes. For example, the bytes 34 12 become 34
    // 12 00 00 and read as 0x1234; empty data reads as 0.
    bytes.append(QByteArray(4 - bytes.size(), '\0'));
    read.ok = true;
    read.type = value.type;
    read.value = qFromLittleEndian<quint32>(bytes.constData());
    return read;
}

// Every writer goes through here and writes to the current key only, never the older one. When the
// key cannot be created, nothing is written and nothing is reported.
void writeDword(const QString& name, quint32 value)
{
    const QString key = uiFileExplorerKestCommonRegistry_c::CurrentKey();
    if (RegistryStore::CreateKey(kUser, key) == ERROR_SUCCESS)
        RegistryStore::SetValue(kUser, key, name, RegValue::Dword(value));
}

// An option that is on unless a key says it is off.
int readOnByDefault(const QString& name)
{
    // Any nonzero stored number counts as on, whatever the value's type.
    const Read current = readValue(uiFileExplorerKestCommonRegistry_c::CurrentKey(), name);
    if (current.ok)
        return current.value != 0 ? 1 : 0;
    const QString older = uiFileExplorerKestCommonRegistry_c::OlderKey();
    // With no older key there is nothing to migrate, so the option is on.
    if (!RegistryStore::KeyExists(kUser, older))
        return 1;
    const Read old = readValue(older, name);
    // A missing or unreadable old value also counts as on; only a stored zero turns the option
    // off. The answer is written forward even when it came from that default.
    const int answer = old.ok && old.value == 0 ? 0 : 1;
    writeDword(name, quint32(answer));
    return answer;
}

// Favorites: off unless a key says it is on.
int readOffByDefault(const QString& name)
{
    const Read current = readValue(uiFileExplorerKestCommonRegistry_c::CurrentKey(), name);
    if (current.ok)
        return current.value != 0 ? 1 : 0;
    const QString older = uiFileExplorerKestCommonRegistry_c::OlderKey();
    if (!RegistryStore::KeyExists(kUser, older))
        return 0;
    const Read old = readValue(older, name);
    // The reverse of the rule above: only a stored nonzero value turns favorites on.
    const int answer = old.ok && old.value != 0 ? 1 : 0;
    writeDword(name, quint32(answer));
    return answer;
}

// Recent documents, network places and samples: a Defaults key that exists
// without the value turns them on; an older key decides when it exists.
int readOnWhenKeyExists(const QString& name)
{
    const QString currentKey = uiFileExplorerKestCommonRegistry_c::CurrentKey();
    const Read current = readValue(currentKey, name);
    if (current.ok)
        return current.value != 0 ? 1 : 0;
    // Because writeDword creates the current key, any option written earlier makes this 1. These
    // options therefore read as on once any other option has been saved, as long as no older key
    // exists.
    const int intermediate = RegistryStore::KeyExists(kUser, currentKey) ? 1 : 0;
    const QString older = uiFileExplorerKestCommonRegistry_c::OlderKey();
    if (!RegistryStore::KeyExists(kUser, older))
        return intermediate;
    const Read old = readValue(older, name);
    // Once the older key exists, it decides as in readOnByDefault, and the answer is copied
    // forward.
    const int answer = old.ok && old.value == 0 ? 0 : 1;
    writeDword(name, quint32(answer));
    return answer;
}

} // namespace

QString uiFileExplorerKestCommonRegistry_c::CurrentKey()
{
    // The Defaults subkey below the product's own key, so each product keeps its own options.
    return CKestServerAdminApp::ProductKey() + QStringLiteral("\\Defaults");
}

QString uiFileExplorerKestCommonRegistry_c::OlderKey()
{
    return QStringLiteral("Software\\Pellwick\\Morvane\\Defaults");
}

int uiFileExplorerKestCommonRegistry_c::GetShowMySaveInFolder(bool defaultOnly)
{
    // With defaultOnly set, the reader answers 1 without touching the registry.
    return defaultOnly ? 1 : readOnByDefault(kSaveInFolder);
}

void uiFileExplorerKestCommonRegistry_c::SetShowMySaveInFolder(int show)
{
    writeDword(kSaveInFolder, quint32(show));
}

int uiFileExplorerKestCommonRegistry_c::GetShowMyDocumentsOption(bool defaultOnly)
{
    return defaultOnly ? 1 : readOnByDefault(kMyDocuments);
}

void uiFileExplorerKestCommonRegistry_c::SetShowMyDocumentsOption(int show)
{
    writeDword(kMyDocuments, quint32(show));
}

int uiFileExplorerKestCommonRegistry_c::GetShowMyComputerOption(bool defaultOnly)
{
    return defaultOnly ? 1 : readOnByDefault(kMyComputer);
}

void uiFileExplorerKestCommonRegistry_c::SetShowMyComputerOption(int show)
{
    writeDword(kMyComputer, quint32(show));
}

int uiFileExplorerKestCommonRegistry_c::GetShowMyFavorites(bool defaultOnly)
{
    // Favorites default to off, unlike the three options above.
    return defaultOnly ? 0 : readOffByDefault(kFavorites);
}

void uiFileExplorerKestCommonRegistry_c::SetShowMyFavorites(int show)
{
    writeDword(kFavorites, quint32(show));
}

int uiFileExplorerKestCommonRegistry_c::GetShowMyRecentDocuments(bool defaultOnly)
{
    return defaultOnly ? 0 : readOnWhenKeyExists(kRecentDocuments);
}

void uiFileExplorerKestCommonRegistry_c::SetShowMyRecentDocuments(int show)
{
    writeDword(kRecentDocuments, quint32(show));
}

int uiFileExplorerKestCommonRegistry_c::GetShowMyNetworkPlaces(bool defaultOnly)
{
    return defaultOnly ? 0 : readOnWhenKeyExists(kNetworkPlaces);
}

void uiFileExplorerKestCommonRegistry_c::SetShowMyNetworkPlaces(int show)
{
    writeDword(kNetworkPlaces, quint32(show));
}

int uiFileExplorerKestCommonRegistry_c::GetShowSamples(bool defaultOnly)
{
    return defaultOnly ? 0 : readOnWhenKeyExists(kSamples);
}

void uiFileExplorerKestCommonRegistry_c::SetShowSamples(int show)
{
    writeDword(kSamples, quint32(show));
}

int uiFileExplorerKestCommonRegistry_c::GetShowHiddenQvFiles(bool defaultOnly)
{
    return defaultOnly ? 1 : readOnByDefault(kHiddenQvFiles);
}

void uiFileExplorerKestCommonRegistry_c::SetShowHiddenQvFiles(int show)
{
    writeDword(kHiddenQvFiles, quint32(show));
}

int uiFileExplorerKestCommonRegistry_c::GetLocalTreeViewHeight(bool defaultOnly)
{
    // -1 is the caller's cue to use the dialog's own layout.
    if (defaultOnly)
        return -1;
    const Read current = readValue(CurrentKey(), kHeight);
    // A current value of the wrong type gives -1 and stops there; the older key is not consulted.
    // The qint32 cast keeps negative numbers, so a stored 0xFFFFFFFF reads as -1.
    if (current.ok)
        return current.type == REG_DWORD ? qint32(current.value) : -1;
    const Read old = readValue(OlderKey(), kHeight);
    // Only a DWORD in the older key is migrated; anything else leaves the current key untouched.
    if (!old.ok || old.type != REG_DWORD)
        return -1;
    writeDword(kHeight, old.value);
    return qint32(old.value);
}

void uiFileExplorerKestCommonRegistry_c::SetLocalTreeViewHeight(int height)
{
    // The height is stored as its unsigned bit pattern, which the reader casts back, so negative
    // heights survive the round trip.
    writeDword(kHeight, quint32(height));
}

QString uiFileExplorerKestCommonRegistry_c::CADProgramClassKey()
{
    // The class identifier is appended as a fixed string, so this key is the same on every
    // machine.
    return QStringLiteral("CLSID\\") + kCadClassId;
}

QString uiFileExplorerKestCommonRegistry_c::GetCADProgramPath()
{
    // The classes root is the user's class registrations over the machine's,
    // as the system merges them.
    const QString below = CADProgramClassKey() + QStringLiteral("\\LocalServer32");
    // 260 UTF-16 characters, two bytes each, for the longest path the query will return.
    constexpr qsizetype kBufferBytes = 260 * 2;
    QString path;
    bool found = false;
    // The user's registration is tried before the machine's, matching the merged classes root.
    for (RegHive hive : {RegHive::CurrentUser, RegHive::LocalMachine}) {
        const QString key = QStringLiteral("Software\\Classes\\") + below;
        if (RegistryStore::KeyExists(hive, key)) {
            // An empty value name reads the key's default value, which holds the server command
            // line.
            found = RegistryStore::QueryText(hive, key, QString(), kBufferBytes, &path);
            // The first hive that has the key decides: if reading it fails there, the machine hive
            // is not tried.
            break;
        }
    }
    if (!found)
        return QString();
    const QFileInfo info(path);
    // The text must name an existing file, not a folder; anything else gives an empty string.
    return !path.isEmpty() && info.exists() && !info.isDir() ? path : QString();
}
