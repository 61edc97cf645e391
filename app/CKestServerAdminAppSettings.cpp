// The per-user memory of the program in the registry: logins, default
// server, default folders, switches and the column layouts of grids.
// Nothing here reports a failure: readers give their defaults, writers that
// cannot create their key write nothing.
#include "app/CKestServerAdminApp.h"

#include "app/kestClientRegCmds.h"
#include "protocol/ClientVersion.h"
#include "protocol/RegistrySettings.h"
#include "platform/MessageBox.h"
#include "platform/RegistryStore.h"
#include "app/PathUtils.h"

#include <QDir>
#include <QMetaObject>

namespace {

constexpr unsigned int kSettingsNotSavedText = 9975;
constexpr unsigned int kSettingsDamagedText = 9976;
constexpr unsigned int kSettingsLockedText = 9977;

const RegHive kUser = RegHive::CurrentUser;

// Joins below the product key, so "Defaults" gives ProductKey\Defaults.
QString key(const QString& below)
{
    return CKestServerAdminApp::ProductKey() + QLatin1Char('\\') + below;
}

// A text value read into a buffer of maxBytes (terminator included); a
// longer one counts as missing.
bool readText(const QString& keyPath, const QString& name, qsizetype maxBytes, QString* text)
{
    return RegistryStore::QueryText(kUser, keyPath, name, maxBytes, text);
}

// False when the settings could not keep it.
bool writeText(const QString& keyPath, const QString& name, const QString& text)
{
    // The key is created first. The result is false when either the creation or the write fails.
    return RegistryStore::CreateKey(kUser, keyPath) == ERROR_SUCCESS &&
           RegistryStore::SetValue(kUser, keyPath, name, RegValue::String(text)) == ERROR_SUCCESS;
}

// A switch whose default is on is off only when stored as 0.
bool readSwitch(const QString& name, bool defaultOn)
{
    RegValue value;
    // A missing value, a value that is not a DWORD, or one with the wrong size gives the default.
    if (RegistryStore::QueryValue(kUser, key(QStringLiteral("Defaults")), name, &value) != ERROR_SUCCESS ||
        value.type != REG_DWORD || value.data.size() != 4)
        return defaultOn;
    // Any nonzero byte counts as on.
    const bool stored = value.data != QByteArray(4, '\0');
    return stored;
}

void writeSwitch(const QString& name, bool on)
{
    const QString path = key(QStringLiteral("Defaults"));
    if (RegistryStore::CreateKey(kUser, path) == ERROR_SUCCESS)
        RegistryStore::SetValue(kUser, path, name, RegValue::Dword(on ? 1 : 0));
}

constexpr qsizetype kShortText = 256; // 127 characters
constexpr qsizetype kLongText = 512;  // 255 characters
// A column name longer than this ends the list of hidden columns.
constexpr qsizetype kMaxColumnName = 255;

const QString kName = QStringLiteral("Name");
const QString kAdminUser = QStringLiteral("AdminUser");

} // namespace

// The per-server key is tried first, then two older fixed locations. The name is cleared first, so
// when no key exists it stays empty.
void CKestServerAdminApp::GetAdminUserName(QString& name) const
{
    name.clear();
    const QStringList keys = {key(QStringLiteral("Servers\\List\\%1\\AdminUser").arg(m_strServer)),
                              QStringLiteral("Software\\Pellwick\\Morvane\\AdminUser\\2006"),
                              QStringLiteral("Software\\Pellwick\\Morvane\\AdminUser")};
    // The first key that exists answers, with a name or without.
    for (const QString& k : keys) {
        if (!RegistryStore::KeyExists(kUser, k))
            continue;
        readText(k, kName, kShortText, &name);
        return;
    }
}

void CKestServerAdminApp::SetAdminUserName(const QString& name) const
{
    // Writes only the per-server key, never the older locations.
    writeText(key(QStringLiteral("Servers\\List\\%1\\AdminUser").arg(m_strServer)), kName, name);
}

bool CKestServerAdminApp::GetAdminUserPassword(QString& password) const
{
    // Passwords are kept through kestClientRegCmds under the AdminUser name and the current
    // server.
    return kestClientRegCmds::GetPassword(password, kAdminUser, m_strServer);
}

bool CKestServerAdminApp::SetAdminUserPassword(const QString& password) const
{
    return kestClientRegCmds::SetPassword(password, kAdminUser, m_strServer);
}

void CKestServerAdminApp::ClearStoredAdminPassword() const
{
    kestClientRegCmds::ClearPassword(kAdminUser, m_strServer);
}

// The value held back after a failed write comes first, then the current Servers key, then each
// older key in m_oldServerKeys order. The first older key that reads at all stops the search, even
// if its name is empty.
void CKestServerAdminApp::GetDefaultAdminVault(QString& server)
{
    server = m_strUnsavedDefaultAdminVault;
    if (!server.isEmpty())
        return;
    readText(key(QStringLiteral("Servers")), QStringLiteral("DefaultAdminVault"), kShortText, &server);
    if (!server.isEmpty())
        return;
    for (const QString& older : m_oldServerKeys) {
        QString found;
        if (readText(older, kName, kShortText, &found)) {
            server = found;
            break;
        }
    }
    // Found once in an older key, kept in this version's from now on.
    if (!server.isEmpty())
        SetDefaultAdminVault(server);
}

void CKestServerAdminApp::SetDefaultAdminVault(const QString& server)
{
    const bool kept = writeText(key(QStringLiteral("Servers")), QStringLiteral("DefaultAdminVault"), server);
    // Kept in memory when it could not be written, so later reads in this run still see it. It is
    // cleared once a write succeeds.
    m_strUnsavedDefaultAdminVault = kept ? QString() : server;
}

void CKestServerAdminApp::SetTempServerName(const QString& server) const
{
    writeText(key(QStringLiteral("Servers\\Temp")), kName, server);
}

void CKestServerAdminApp::GetSaveInFolder(QString& folder) const
{
    folder.clear();
    readText(key(QStringLiteral("Defaults")), QStringLiteral("SaveInFolder"), kLongText, &folder);
}

CKestServerAdminApp::DefaultFolder CKestServerAdminApp::GetDefaultFolder() const
{
    // A set save-in folder is returned unchecked. Otherwise the working folder is returned, marked
    // for checking, and LastUserPath is read only when that folder is empty.
    if (!m_strSaveInFolder.isEmpty())
        return {m_strSaveInFolder, false};
    // The kernel keeps the working folder's path: asking for it looks at no
    // volume, while the look whether it is still a folder may wait on one.
    DefaultFolder found{QDir::currentPath(), true};
    if (found.folder.isEmpty())
        readText(key(QStringLiteral("Defaults")), QStringLiteral("LastUserPath"), kLongText, &found.folder);
    return found;
}

QString CKestServerAdminApp::CheckedDefaultFolder(const DefaultFolder& found)
{
    if (!found.toCheck)
        return found.folder;
    // The file system root stands in for a folder that is empty or no longer exists.
    return found.folder.isEmpty() || !FolderExists(found.folder) ? QDir::rootPath() : found.folder;
}

void CKestServerAdminApp::SetLastUserPath(const QString& folder) const
{
    writeText(key(QStringLiteral("Defaults")), QStringLiteral("LastUserPath"), folder);
}

bool CKestServerAdminApp::GetCtrlKeyDragDrop() const
{
    return readSwitch(QStringLiteral("CtrlKeyDragDrop"), false);
}

bool CKestServerAdminApp::GetLastBulkCheckInReportsFolder(QString& folder) const
{
    folder.clear();
    QString read;
    // False, with the folder left empty, when the value is missing, too long or empty.
    if (!readText(key(QStringLiteral("Defaults")), QStringLiteral("LastBulkCheckInReportsFolder"), kShortText,
                  &read) ||
        read.isEmpty())
        return false;
    folder = read;
    return true;
}

void CKestServerAdminApp::SetLastBulkCheckInReportsFolder(const QString& folder) const
{
    writeText(key(QStringLiteral("Defaults")), QStringLiteral("LastBulkCheckInReportsFolder"), folder);
}

bool CKestServerAdminApp::GetShowLocalDiffs() const
{
    return readSwitch(QStringLiteral("ShowLocalDiffs"), true);
}

void CKestServerAdminApp::SetShowLocalDiffs(bool show) const
{
    writeSwitch(QStringLiteral("ShowLocalDiffs"), show);
}

bool CKestServerAdminApp::GetLocalTreeViewShowMySaveInFolder() const
{
    return readSwitch(QStringLiteral("LocalTreeViewShowMySaveInFolder"), true);
}

void CKestServerAdminApp::SetLocalTreeViewShowMySaveInFolder(bool show) const
{
    writeSwitch(QStringLiteral("LocalTreeViewShowMySaveInFolder"), show);
}

bool CKestServerAdminApp::GetLocalTreeViewShowMyDocuments() const
{
    return readSwitch(QStringLiteral("LocalTreeViewShowMyDocuments"), true);
}

void CKestServerAdminApp::SetLocalTreeViewShowMyDocuments(bool show) const
{
    writeSwitch(QStringLiteral("LocalTreeViewShowMyDocuments"), show);
}

bool CKestServerAdminApp::GetLocalTreeViewShowMyComputer() const
{
    return readSwitch(QStringLiteral("LocalTreeViewShowMyComputer"), true);
}

void CKestServerAdminApp::SetLocalTreeViewShowMyComputer(bool show) const
{
    writeSwitch(QStringLiteral("LocalTreeViewShowMyComputer"), show);
}

void CKestServerAdminApp::SetBindOwnershipToAccessCheckboxVisible(bool visible) const
{
    writeSwitch(QStringLiteral("BindOwnershipToAccessCheckboxVisible"), visible);
}

// --- column layouts

namespace {

// Appends to hidden and never clears it, so the caller's list should start empty.
void loadHidden(const QString& layout, QStringList& hidden)
{
    // The names are what counts; a name too long for the reader ends the list.
    const QStringList names = RegistryStore::ValueNames(kUser, key(layout + QStringLiteral("\\HiddenColumns")));
    for (const QString& name : names) {
        if (name.size() > kMaxColumnName)
            break;
        hidden.append(name);
    }
}

// False when the hidden-column key cannot be made: then nothing is written.
bool saveHidden(const QString& layout, const QStringList& hidden)
{
    const QString layoutKey = key(layout);
    const QString hiddenKey = layoutKey + QStringLiteral("\\HiddenColumns");
    // The old hidden list is deleted first, so columns shown again do not stay listed. This is
    // done only when the layout key already exists.
    if (RegistryStore::KeyExists(kUser, layoutKey))
        RegistryStore::DeleteKey(kUser, hiddenKey);
    if (RegistryStore::CreateKey(kUser, hiddenKey) != ERROR_SUCCESS)
        return false;
    for (const QString& name : hidden)
        RegistryStore::SetValue(kUser, hiddenKey, name, RegValue::Dword(1));
    return true;
}

} // namespace

// Appends to order and returns how many entries were parsed. For example, "3,1x,,7," gives 3, 1,
// 0, 7 and a count of 4. Returns 0 when the value is missing or empty, though the hidden columns
// are still loaded.
int CKestServerAdminApp::LoadGridLayout(const QString& layout, QList<int>& order, QStringList& hidden) const
{
    loadHidden(layout, hidden);
    QString text;
    if (!readText(key(layout), QStringLiteral("ColumnOrder"), kLongText, &text) || text.isEmpty())
        return 0;
    // Leading digits of each piece, 0 when there are none; a trailing comma
    // adds nothing.
    int count = 0;
    while (true) {
        qsizetype digits = 0;
        // Only ASCII digits count, because isDigit also accepts digits from other scripts.
        while (digits < text.size() && text[digits].isDigit() && text[digits].unicode() < 128)
            ++digits;
        // At most nine digits are kept, so the number always fits in an int.
        order.append(digits ? text.left(std::min<qsizetype>(digits, 9)).toInt() : 0);
        ++count;
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        if (comma < 0)
            break;
        text.remove(0, comma + 1);
        if (text.isEmpty())
            break;
    }
    return count;
}

void CKestServerAdminApp::LoadGridLayoutText(const QString& layout, QString& order, QStringList& hidden) const
{
    loadHidden(layout, hidden);
    readText(key(layout), QStringLiteral("ColumnOrder"), kLongText, &order);
}

void CKestServerAdminApp::SaveGridLayout(const QString& layout, const QList<int>& order, int count,
                                         const QStringList& hidden) const
{
    // The hidden list is saved even when count is 0 or less, but then no order is written.
    // Otherwise the first count entries are joined; for example, count 3 with order 2, 0, 1, 5
    // gives "2,0,1".
    if (!saveHidden(layout, hidden) || count <= 0)
        return;
    QStringList pieces;
    for (int i = 0; i < count && i < order.size(); ++i)
        pieces.append(QString::number(order[i]));
    writeText(key(layout), QStringLiteral("ColumnOrder"), pieces.join(QLatin1Char(',')));
}

void CKestServerAdminApp::SaveGridLayoutText(const QString& layout, const QString& order,
                                             const QStringList& hidden) const
{
    // The order text is written exactly as given, and only after the hidden list was saved.
    if (saveHidden(layout, hidden))
        writeText(key(layout), QStringLiteral("ColumnOrder"), order);
}

// Copies only into a key it has just created. It returns true when the target already exists and
// copies nothing, and false when the source is missing or the target cannot be created. A value
// that cannot be read is skipped.
bool CKestServerAdminApp::CopyRegistryValues(RegHive sourceHive, const QString& sourcePath, RegHive targetHive,
                                             const QString& targetPath, bool overwrite)
{
    // An existing target is never touched.
    if (RegistryStore::KeyExists(targetHive, targetPath))
        return true;
    if (!RegistryStore::KeyExists(sourceHive, sourcePath))
        return false;
    if (RegistryStore::CreateKey(targetHive, targetPath) != ERROR_SUCCESS)
        return false;
    Q_UNUSED(overwrite); // the target was just created: nothing there to keep
    const QStringList names = RegistryStore::ValueNames(sourceHive, sourcePath);
    for (const QString& name : names) {
        RegValue value;
        if (RegistryStore::QueryValue(sourceHive, sourcePath, name, &value) == ERROR_SUCCESS)
            RegistryStore::SetValue(targetHive, targetPath, name, value);
    }
    return true;
}

void CKestServerAdminApp::MigrateGridLayoutsFrom(const QString& olderKey, bool deleteOld) const
{
    if (olderKey.isEmpty())
        return;
    // Each dialog's layout key and its hidden-column key are copied separately, and each only when
    // its target is absent.
    static const QStringList dialogs = {QStringLiteral("ArchiveProjectDialog"), QStringLiteral("BulkLoadDialog"),
                                        QStringLiteral("CopyProjectDialog"), QStringLiteral("RestoreProjectDialog")};
    for (const QString& dialog : dialogs) {
        for (const QString& relative : {dialog, dialog + QStringLiteral("\\HiddenColumns")})
            CopyRegistryValues(kUser, QStringLiteral("%1\\%2").arg(olderKey, relative), kUser,
                               QStringLiteral("%1\\%2").arg(ProductKey(), relative), false);
    }
    // The older layouts are deleted whatever the copies achieved.
    if (deleteOld && RegistryStore::KeyExists(kUser, olderKey))
        for (const QString& dialog : dialogs)
            RegistryStore::DeleteKey(kUser, QStringLiteral("%1\\%2").arg(olderKey, dialog));
}

void CKestServerAdminApp::MigrateGridLayouts(bool deleteOld) const
{
    QString older;
    // Migrates only when the key of an earlier version is found.
    if (FindPreviousVersionKey(kUser, ProductKey(), older))
        MigrateGridLayoutsFrom(older, deleteOld);
}

int CKestServerAdminApp::GetAdminPort()
{
    // Each port comes from GetClientPort, with its own default.
    return GetClientPort(kDefaultAdminPort);
}

int CKestServerAdminApp::GetDataPort()
{
    return GetClientPort(kDefaultDataPort);
}

int CKestServerAdminApp::GetRequestPort()
{
    return GetClientPort(kDefaultRequestPort);
}

void CKestServerAdminApp::TellFailedSettingsSave()
{
    // Every failure is queued onto m_settingsNotices' thread. A damaged store replaces the reason
    // with a fixed text, a locked one wraps the reason in its text, and any other cause shows the
    // reason as given, together with the path.
    RegistryStore::SetSaveFailureListener([this](const RegistryStore::SaveFailure& failure) {
        // The change that failed may lie deep in a page's work, or on a
        // worker thread: the box waits until the window's thread is free.
        QMetaObject::invokeMethod(
            &m_settingsNotices,
            [failure] {
                QString reason = failure.reason;
                if (failure.cause == RegistryStore::SaveFailure::Damaged)
                    reason = LoadString(kSettingsDamagedText);
                else if (failure.cause == RegistryStore::SaveFailure::Locked)
                    reason = LoadString(kSettingsLockedText).arg(failure.reason);
                AfxMessageBox(LoadString(kSettingsNotSavedText).arg(failure.path, reason),
                              MB_OK | MB_ICONWARNING);
            },
            Qt::QueuedConnection);
    });
}
