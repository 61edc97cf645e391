#include "platform/ui/DesktopOpener.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QUrl>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

DesktopOpener::Launcher& installedLauncher()
{
    static DesktopOpener::Launcher launcher;
    return launcher;
}

QString& sessionBusAddress()
{
    static QString address;
    return address;
}

QStringList pathList(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    QStringList paths = (value.isEmpty() ? fallback : value).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Relative entries are to be ignored.
    paths.removeIf([](const QString& path) { return !QDir::isAbsolutePath(path); });
    return paths;
}

QString homePath(const char* variable, const char* fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return QDir::isAbsolutePath(value) ? value : QDir::homePath() + QLatin1String(fallback);
}

// The folders holding desktop entries, most important first.
QStringList applicationFolders()
{
    QStringList folders{homePath("XDG_DATA_HOME", "/.local/share") + QStringLiteral("/applications")};
    for (const QString& data : pathList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")))
        folders << data + QStringLiteral("/applications");
    return folders;
}

// The association lists, most important first.
QStringList associationLists()
{
    QStringList lists{homePath("XDG_CONFIG_HOME", "/.config") + QStringLiteral("/mimeapps.list")};
    for (const QString& config : pathList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        lists << config + QStringLiteral("/mimeapps.list");
    for (const QString& folder : applicationFolders())
        lists << folder + QStringLiteral("/mimeapps.list");
    return lists;
}

using Groups = QHash<QString, QHash<QString, QStringList>>;

// A desktop-style key file: [Group] and key=value;value; lines.
Groups readKeyFile(const QString& path)
{
    Groups groups;
    QFile file(path);
    // Association files are small; a huge one is no association file.
    if (!file.open(QIODevice::ReadOnly) || file.size() > (qint64(16) << 20))
        return groups;
    QString group;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        groups[group][line.left(equals).trimmed()] =
            line.mid(equals + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return groups;
}

// An installed, not hidden desktop entry of that id.
bool isInstalled(const QString& id, const QStringList& folders)
{
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(QLatin1Char('/')))
        return false;
    for (const QString& folder : folders) {
        const Groups entry = readKeyFile(folder + QLatin1Char('/') + id);
        if (entry.isEmpty())
            continue;
        const QHash<QString, QStringList> main = entry.value(QStringLiteral("Desktop Entry"));
        // The first folder that has the entry decides.
        return !main.value(QStringLiteral("Hidden")).contains(QStringLiteral("true"));
    }
    return false;
}

QStringList typesOf(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList types{type.name()};
    types << type.aliases() << type.allAncestors();
    return types;
}

// Whether a portal runs on the bus, or would be started by it.
bool portalRuns(QDBusConnection& bus)
{
    QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return false;
    const QString name = QLatin1String(DesktopOpener::kPortalService);
    if (daemon->isServiceRegistered(name).value())
        return true;
    const QDBusMessage activatable = bus.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")),
        QDBus::Block, DesktopOpener::kPortalTimeoutMs);
    return activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty() &&
           activatable.arguments().first().toStringList().contains(name);
}

// Asks the portal to let the user choose a program for the file.
bool offerChooser(const QString& path)
{
    if (!QDBusUnixFileDescriptor::isSupported())
        return false;
    static std::atomic<unsigned int> calls{0};
    const QString name = QStringLiteral("kest-open-portal-%1").arg(++calls);
    const QString address = sessionBusAddress();
    bool shown = false;
    {
        QDBusConnection bus = address.isEmpty() ? QDBusConnection::sessionBus()
                                                : QDBusConnection::connectToBus(address, name);
        if (bus.isConnected() && portalRuns(bus)) {
            // The portal is handed the open file itself: it opens exactly
            // what was asked for, whatever happens to the name meanwhile.
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
            if (fd >= 0) {
                const QDBusUnixFileDescriptor file(fd);
                ::close(fd);
                QDBusMessage call = QDBusMessage::createMethodCall(
                    QLatin1String(DesktopOpener::kPortalService), QLatin1String(DesktopOpener::kPortalPath),
                    QLatin1String(DesktopOpener::kOpenUriInterface), QStringLiteral("OpenFile"));
                call << QString() << QVariant::fromValue(file)
                     << QVariantMap{{QStringLiteral("ask"), true}};
                const QDBusMessage reply = bus.call(call, QDBus::Block, DesktopOpener::kPortalTimeoutMs);
                shown = reply.type() == QDBusMessage::ReplyMessage;
            }
        }
    }
    if (!address.isEmpty())
        QDBusConnection::disconnectFromBus(name);
    return shown;
}

// Names of programs, scripts, launchers, installers and shortcuts, lower
// case: refused whatever the content, as another system would run them.
const QSet<QString>& runnableSuffixes()
{
    static const QSet<QString> suffixes = {
        "desktop",    "sh",           "bash",        "csh", "ksh",  "zsh",        "run",
        "appimage",   "flatpakref",   "flatpakrepo", "deb", "rpm",  "snap",       "jar",
        "jnlp",       "exe",          "com",         "bat", "cmd",  "pif",        "scr",
        "cpl",        "msi",          "msp",         "mst", "msix", "msixbundle", "appx",
        "appxbundle", "appinstaller", "application", "lnk", "url",  "scf",        "website",
        "hta",        "vbs",          "vbe",         "wsf", "wsh",  "ps1",        "reg"};
    return suffixes;
}

// Types the desktop would run, install or follow rather than show:
// programs, scripts, launchers, installers and shortcuts.
bool isRunnableType(const QMimeType& type)
{
    static const char* const runnable[] = {"application/x-executable",
                                           "application/x-sharedlib",
                                           "application/x-pie-executable",
                                           "application/x-shellscript",
                                           "application/x-desktop",
                                           "application/x-ms-dos-executable",
                                           "application/x-msdownload",
                                           "application/x-executable-script",
                                           "application/x-perl",
                                           "text/x-python",
                                           "text/x-python3",
                                           "application/x-ruby",
                                           "application/x-java-archive",
                                           "application/x-appimage",
                                           "application/vnd.flatpak.ref",
                                           "application/vnd.flatpak.repo",
                                           "application/x-csh",
                                           "application/x-msi",
                                           "application/x-ms-shortcut",
                                           "application/x-mswinurl",
                                           "application/x-ms-ne-executable",
                                           "application/vnd.microsoft.portable-executable",
                                           "application/vnd.debian.binary-package",
                                           "application/x-rpm",
                                           "application/vnd.snap",
                                           "application/x-java-jnlp-file",
                                           "application/x-bat",
                                           "application/x-ms-application"};
    for (const char* name : runnable)
        if (type.inherits(QLatin1String(name)))
            return true;
    return false;
}

// Whether a regular file may be run by its execute bits. Where the file
// system keeps no such bits it makes them up for every file (a Windows share
// or a FAT stick shows each file as executable): there they say nothing, and
// the name and the content alone decide.
bool hasExecuteBits(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return false;
    struct statfs fs;
    if (::statfs(QFile::encodeName(path).constData(), &fs) != 0)
        return true;
    static constexpr unsigned long withoutModeBits[] = {
        0x4d44,     // FAT
        0x2011bab0, // exFAT
        0x5346544e, // NTFS
        0x7366746e, // NTFS (ntfs3)
        0xff534d42, // CIFS
        0xfe534d42, // SMB2
        0x517b,     // SMB
    };
    for (unsigned long magic : withoutModeBits)
        if ((static_cast<unsigned long>(fs.f_type) & 0xffffffffUL) == magic)
            return false;
    return true;
}

} // namespace

DesktopOpener::Launcher DesktopOpener::SetLauncher(Launcher launcher)
{
    Launcher before = std::move(installedLauncher());
    installedLauncher() = std::move(launcher);
    return before;
}

void DesktopOpener::SetSessionBusAddress(const QString& address)
{
    sessionBusAddress() = address;
}

bool DesktopOpener::IsRunnable(const QString& path)
{
    const QMimeDatabase types;
    // The name and the content are asked apart: the desktop's opener may go
    // by either, so an ELF or a script named ".txt" is as runnable as one
    // named for what it is.
    for (const QMimeType& type : {types.mimeTypeForFile(path, QMimeDatabase::MatchExtension),
                                  types.mimeTypeForFile(path, QMimeDatabase::MatchContent)})
        if (isRunnableType(type))
            return true;
    if (runnableSuffixes().contains(QFileInfo(path).suffix().toLower()))
        return true;
    return hasExecuteBits(path);
}

QString DesktopOpener::DefaultApplication(const QString& path)
{
    const QStringList folders = applicationFolders();
    QList<Groups> lists;
    for (const QString& list : associationLists())
        lists << readKeyFile(list);
    QList<Groups> caches;
    for (const QString& folder : folders)
        caches << readKeyFile(folder + QStringLiteral("/mimeinfo.cache"));
    for (const QString& type : typesOf(path)) {
        QStringList removed;
        for (const Groups& list : std::as_const(lists))
            removed << list.value(QStringLiteral("Removed Associations")).value(type);
        const auto first = [&](const QStringList& ids) {
            for (const QString& id : ids)
                if (!removed.contains(id) && isInstalled(id, folders))
                    return id;
            return QString();
        };
        for (const Groups& list : std::as_const(lists))
            if (const QString id = first(list.value(QStringLiteral("Default Applications")).value(type));
                !id.isEmpty())
                return id;
        for (const Groups& list : std::as_const(lists))
            if (const QString id = first(list.value(QStringLiteral("Added Associations")).value(type));
                !id.isEmpty())
                return id;
        for (const Groups& cache : std::as_const(caches))
            if (const QString id = first(cache.value(QStringLiteral("MIME Cache")).value(type)); !id.isEmpty())
                return id;
    }
    return QString();
}

DesktopOpener::Outcome DesktopOpener::Open(const QString& path, QString* typeName)
{
    if (typeName) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
        *typeName = type.comment().isEmpty() ? type.name() : type.comment();
    }
    if (path.isEmpty())
        return Outcome::Missing;
    if (IsRunnable(path))
        return Outcome::Runnable;
    if (!QFileInfo(path).isFile())
        return Outcome::Missing;
    if (DefaultApplication(path).isEmpty())
        return offerChooser(path) ? Outcome::ChooserShown : Outcome::NoProgram;
    const Launcher& launcher = installedLauncher();
    const bool opened = launcher ? launcher(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return opened ? Outcome::Opened : Outcome::Failed;
}
