#include "platform/ui/DesktopOpener.h"

#include "platform/DesktopKeyFile.h"
#include "platform/MountTable.h"
#include "platform/UserFile.h"
#include "platform/UserPrograms.h"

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
#include <QStandardPaths>
#include <QUrl>

#include <atomic>
#include <cerrno>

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

DesktopOpener::Hook& beforeHandOff()
{
    static DesktopOpener::Hook hook;
    return hook;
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

// Hands the file to the desktop's opener. The toolkit's would start it with
// this process's configuration; a run that keeps its own starts it here,
// with the user's, so the program that opens the file keeps its settings
// with the user.
bool handOff(const QString& path)
{
    const QString opener =
        RunKeepsOwnConfiguration() ? QStandardPaths::findExecutable(QStringLiteral("xdg-open")) : QString();
    if (opener.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return StartUserProgram(opener, {QFileInfo(path).absoluteFilePath()}) != 0;
}

using DesktopKeyFile::Groups;

// An installed, not hidden desktop entry of that id.
bool isInstalled(const QString& id, const QStringList& folders)
{
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(QLatin1Char('/')))
        return false;
    for (const QString& folder : folders) {
        const Groups entry = DesktopKeyFile::Read(folder + QLatin1Char('/') + id);
        if (entry.isEmpty())
            continue;
        // The first folder that has the entry decides.
        return DesktopKeyFile::Value(
                   entry.value(QStringLiteral("Desktop Entry")).value(QStringLiteral("Hidden"))) !=
               QLatin1String("true");
    }
    return false;
}

QStringList typesOf(const QMimeType& type)
{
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

// Asks the portal to let the user choose a program for the open file.
bool offerChooser(int fd)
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
            // The portal is handed the checked file itself: it opens exactly
            // that file, whatever happens to the name meanwhile.
            {
                const QDBusUnixFileDescriptor file(fd);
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
        "hta",        "vbs",          "vbe",         "wsf", "wsh",  "ps1",        "reg",
        "fish",       "tcl",          "tk"};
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

// Whether a name is one another system would run, install or follow: by
// its suffix, or by any type the desktop's globs give it.
bool isRunnableName(const QString& name)
{
    if (runnableSuffixes().contains(QFileInfo(name).suffix().toLower()))
        return true;
    const QMimeDatabase types;
    for (const QMimeType& type : types.mimeTypesForFileName(QFileInfo(name).fileName()))
        if (isRunnableType(type))
            return true;
    return false;
}

// The first bytes of a file that its content checks look at: more than the
// desktop's own type rules read.
constexpr qint64 kHeadBytes = 64 * 1024;

// A Windows shortcut begins with its header's size and its class id.
constexpr char kShortcutHeader[] = "\x4c\x00\x00\x00\x01\x14\x02\x00\x00\x00\x00\x00"
                                   "\xc0\x00\x00\x00\x00\x00\x00\x46";

// Whether a file's first bytes make it a program, script, launcher or
// shortcut. The checks that matter are made on the bytes here: the
// desktop's opener may type a file by other rules than this program's
// database (file(1) knows no fish or Tcl script by its first line, for
// instance), so no type name is trusted to catch them.
bool isRunnableContent(const QByteArray& head)
{
    // The kernel runs any file with a first line naming its interpreter,
    // whichever that is.
    if (head.startsWith("#!"))
        return true;
    if (head.startsWith(QByteArrayView(kShortcutHeader, sizeof kShortcutHeader - 1)))
        return true;
    if (head.startsWith("\177ELF"))
        return true;
    return isRunnableType(QMimeDatabase().mimeTypeForData(head));
}

// Whether a regular file may be run by its execute bits. Where the file
// system keeps no such bits it makes them up for every file (a Windows share
// or a FAT stick shows each file as executable): there they say nothing, and
// the name and the content alone decide. The kernel's drivers say what they
// are through statfs; a FUSE program standing in for one is known only by
// the mount table's name for it.
bool hasExecuteBits(int fd, const struct stat& st, const QByteArray& realPath)
{
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        return false;
    struct statfs fs;
    if (::fstatfs(fd, &fs) == 0) {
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
    }
    QByteArray type, source;
    if (!realPath.isEmpty() &&
        MountTable::MountHolding(MountTable::Read(MountTable::TablePath()), realPath, &type, &source) &&
        MountTable::InventsModeBits(type, source))
        return false;
    return true;
}

// A file opened for its check, closed with it.
class CheckedFile
{
public:
    explicit CheckedFile(const QString& path)
    {
        // A named pipe cannot hold the window; links are followed, as the
        // desktop follows them, and the name they lead to is checked as well.
        m_fd = OpenUserFile(path, &m_state, O_NOCTTY, &m_stat);
        if (m_fd < 0)
            return;
        m_head = readHead();
        char real[4096];
        const ssize_t length = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(m_fd)).constData(),
                                          real, sizeof real);
        if (length > 0 && length < ssize_t(sizeof real) && real[0] == '/')
            m_realPath = QByteArray(real, length);
        m_regular = true;
    }
    ~CheckedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    bool IsRegular() const { return m_regular; }
    UserFileState State() const { return m_state; }
    int Descriptor() const { return m_fd; }
    const QByteArray& Head() const { return m_head; }

    bool IsRunnable() const
    {
        return isRunnableName(QFile::decodeName(m_realPath)) || isRunnableContent(m_head) ||
               hasExecuteBits(m_fd, m_stat, m_realPath);
    }

    // Whether the name still leads to this file, unchanged since its check:
    // the same file of the same device, neither written nor its mode
    // changed since (either moves its change time, which no program can
    // set back), and with the first bytes that were checked. The bytes are
    // compared as well because the change time moves in the clock's coarse
    // steps: a write right after the check may leave it as it was.
    bool IsStillAt(const QString& path) const
    {
        struct stat now;
        return ::stat(QFile::encodeName(path).constData(), &now) == 0 && now.st_dev == m_stat.st_dev &&
               now.st_ino == m_stat.st_ino && now.st_size == m_stat.st_size &&
               now.st_ctim.tv_sec == m_stat.st_ctim.tv_sec && now.st_ctim.tv_nsec == m_stat.st_ctim.tv_nsec &&
               readHead() == m_head;
    }

private:
    QByteArray readHead() const
    {
        QByteArray head(kHeadBytes, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < head.size()) {
            const ssize_t n = ::pread(m_fd, head.data() + got, size_t(head.size() - got), got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        head.truncate(got);
        return head;
    }

    int m_fd = -1;
    bool m_regular = false;
    UserFileState m_state = UserFileState::Missing;
    struct stat m_stat = {};
    QByteArray m_head;
    QByteArray m_realPath;
};

QString defaultApplication(const QMimeType& mimeType)
{
    const QStringList folders = applicationFolders();
    QList<Groups> lists;
    for (const QString& list : associationLists())
        lists << DesktopKeyFile::Read(list);
    QList<Groups> caches;
    for (const QString& folder : folders)
        caches << DesktopKeyFile::Read(folder + QStringLiteral("/mimeinfo.cache"));
    for (const QString& type : typesOf(mimeType)) {
        const auto ids = [&type](const Groups& groups, const char* group) {
            return DesktopKeyFile::List(groups.value(QLatin1String(group)).value(type));
        };
        QStringList removed;
        for (const Groups& list : std::as_const(lists))
            removed << ids(list, "Removed Associations");
        const auto first = [&](const QStringList& candidates) {
            for (const QString& id : candidates)
                if (!removed.contains(id) && isInstalled(id, folders))
                    return id;
            return QString();
        };
        for (const Groups& list : std::as_const(lists))
            if (const QString id = first(ids(list, "Default Applications")); !id.isEmpty())
                return id;
        for (const Groups& list : std::as_const(lists))
            if (const QString id = first(ids(list, "Added Associations")); !id.isEmpty())
                return id;
        for (const Groups& cache : std::as_const(caches))
            if (const QString id = first(ids(cache, "MIME Cache")); !id.isEmpty())
                return id;
    }
    return QString();
}

} // namespace

DesktopOpener::Launcher DesktopOpener::SetLauncher(Launcher launcher)
{
    Launcher before = std::move(installedLauncher());
    installedLauncher() = std::move(launcher);
    return before;
}

DesktopOpener::Hook DesktopOpener::SetBeforeHandOff(Hook hook)
{
    Hook before = std::move(beforeHandOff());
    beforeHandOff() = std::move(hook);
    return before;
}

void DesktopOpener::SetSessionBusAddress(const QString& address)
{
    sessionBusAddress() = address;
}

QString DesktopOpener::DefaultApplication(const QString& path)
{
    return defaultApplication(QMimeDatabase().mimeTypeForFile(path));
}

DesktopOpener::Outcome DesktopOpener::Open(const QString& path, QString* typeName)
{
    const QMimeDatabase types;
    const auto tell = [typeName](const QMimeType& type) {
        if (typeName)
            *typeName = type.comment().isEmpty() ? type.name() : type.comment();
    };
    tell(types.mimeTypeForFile(path, QMimeDatabase::MatchExtension));
    if (path.isEmpty())
        return Outcome::Missing;
    // A name another system would run is refused whether the file is there
    // or not.
    if (isRunnableName(path))
        return Outcome::Runnable;
    const CheckedFile file(path);
    if (!file.IsRegular()) {
        switch (file.State()) {
        case UserFileState::Folder:
        case UserFileState::NotRegular:
            return Outcome::NotRegular;
        case UserFileState::Unreadable:
            return Outcome::Unreadable;
        default:
            return Outcome::Missing;
        }
    }
    const QMimeType type = types.mimeTypeForFileNameAndData(QFileInfo(path).fileName(), file.Head());
    tell(type);
    if (file.IsRunnable())
        return Outcome::Runnable;
    const QString application = defaultApplication(type);
    if (application.isEmpty())
        return offerChooser(file.Descriptor()) ? Outcome::ChooserShown : Outcome::NoProgram;
    if (const Hook& hook = beforeHandOff())
        hook(path);
    // The desktop's opener takes a name, not the open file: it types the
    // file by its name and starts a program that opens the name itself
    // (a /proc/self/fd name would lose the type and die with this
    // process's descriptor). So the file goes over only while its name
    // still leads to the file just checked, unchanged.
    if (!file.IsStillAt(path))
        return Outcome::Changed;
    const Launcher& launcher = installedLauncher();
    const bool opened = launcher ? launcher(path) : handOff(path);
    return opened ? Outcome::Opened : Outcome::Failed;
}
