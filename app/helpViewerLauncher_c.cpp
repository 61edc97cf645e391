/*
 * Implements the help dispatch: small registry helpers read the WebHelp values, and Show picks
 * among a running viewer, a newly started viewer and a browser address. Show first takes the
 * viewer process id stored in the registry and checks through FindViewerWindow that the process
 * still runs the viewer program. It then sends that process a fixed-size UTF-16LE request record
 * over a copy-data socket. If any step fails, Show starts the viewer with the request packed into
 * one argument, or, with no executable viewer, opens the configured address. The viewer path is
 * cached in m_strViewerPath after its first lookup, but the file is tested again on every call.
 */
#include "app/helpViewerLauncher_c.h"

#include "app/CKestServerAdminApp.h"
#include "app/LanguageFolder.h"
#include "app/kestHelpOpener.h"
#include "app/kestProcessLauncher.h"
#include "platform/CopyData.h"
#include "platform/RegistryStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrlQuery>
#include <QtEndian>

namespace {

const QString kYear = QStringLiteral("2012");
const QString kViewerName = QStringLiteral("qvHelpViewer");

QString defaultViewerPath()
{
    return QStringLiteral("/opt/tavrin/shared/qvHelpViewer/") + kViewerName;
}

bool readDword(const QString& name, qint32* number)
{
    RegValue value;
    // Only a 4-byte REG_DWORD is accepted; a failed query, another type or another size leaves
    // number untouched and yields false, so callers keep their defaults.
    if (RegistryStore::QueryValue(RegHive::CurrentUser, WebHelpKey(), name, &value) != ERROR_SUCCESS ||
        value.type != REG_DWORD || value.data.size() != 4)
        return false;
    *number = qFromLittleEndian<qint32>(value.data.constData());
    return true;
}

QString readText(const QString& name)
{
    QString text;
    // The query's result is not checked; callers treat an empty text as not configured.
    RegistryStore::QueryText(RegHive::CurrentUser, WebHelpKey(), name, -1, &text);
    return text;
}

// A text into its record field as UTF-16LE, cut to leave room for the terminator.
void putText(QByteArray& record, qsizetype offset, qsizetype fieldBytes, const QString& text)
{
    // A field of n bytes holds n / 2 UTF-16 units, one kept for the terminator, so the 64-byte
    // year field takes at most 31 characters; the zero-filled record supplies the terminator.
    const QString fitted = text.left(fieldBytes / 2 - 1);
    for (qsizetype i = 0; i < fitted.size(); ++i)
        qToLittleEndian<quint16>(fitted.at(i).unicode(), record.data() + offset + 2 * i);
}

} // namespace

QString WebHelpKey()
{
    return QStringLiteral("Software\\Tavrin\\%1\\User Interface\\Settings\\WebHelp")
        .arg(CKestServerAdminApp::VersionName());
}

helpViewerLauncher_c& GetHelpViewerLauncher()
{
    static helpViewerLauncher_c launcher;
    return launcher;
}

QString GetHelpBaseName(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // Either separator counts; with none, both searches give -1 and mid(0) keeps the whole path.
    // "C:\Help\Vault.CHM" gives "vault".
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    const QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    return name.left(dot).toLower();
}

int GetUseWebHelp()
{
    qint32 use = 1;
    return readDword(QStringLiteral("Use Web Help"), &use) ? use : 1;
}

void SetUseWebHelp(int use)
{
    // The value is written only after CreateKey succeeds; a failure is silent.
    if (RegistryStore::CreateKey(RegHive::CurrentUser, WebHelpKey()) == ERROR_SUCCESS)
        RegistryStore::SetValue(RegHive::CurrentUser, WebHelpKey(), QStringLiteral("Use Web Help"),
                                RegValue::Dword(quint32(use)));
}

void RepairUseWebHelp()
{
    qint32 use = 0;
    if (readDword(QStringLiteral("Use Web Help"), &use) && use == -1)
        SetUseWebHelp(1);
}

int GetHelpViewerProcessId()
{
    qint32 id = -1;
    return readDword(QStringLiteral("pid"), &id) ? id : -1;
}

QByteArray helpViewerLauncher_c::BuildRequest(const QString& languageSuffix, const QString& extra,
                                              const QString& baseName, int context)
{
    // The field sizes follow the offsets: 64 bytes at 0, 256 at 64, 512 at 320 and 256 at 832,
    // then two little-endian 32-bit integers at 1088 and 1092.
    QByteArray record(kRecordSize, '\0');
    putText(record, kYearOffset, 64, kYear);
    putText(record, kLanguageOffset, 256, languageSuffix);
    putText(record, kExtraOffset, 512, extra);
    putText(record, kBaseNameOffset, 256, baseName);
    qToLittleEndian<qint32>(1, record.data() + kOneOffset);
    qToLittleEndian<qint32>(context, record.data() + kContextOffset);
    return record;
}

QString helpViewerLauncher_c::BuildCommandLine(const QString& languageSuffix, int context, const QString& baseName,
                                               const QString& extra, quint32 mainWindow)
{
    // The multi-argument arg substitutes all seven in one pass, so a '%' inside a text is not
    // taken for a placeholder; the window value is written in hexadecimal, 4660 as 1234.
    return QStringLiteral(" L=%1?V=%2?I=%3?P=%4?C=%5?F=%6?H=%7")
        .arg(languageSuffix, kYear, QString::number(context), QString::number(1), baseName, extra,
             QString::number(mainWindow, 16));
}

QUrl helpViewerLauncher_c::WebHelpUrl(const QString& baseAddress, const QString& languageSuffix, int context,
                                      const QString& baseName)
{
    // StrictMode makes a malformed address invalid instead of repairing it, so it fails the check
    // below.
    QUrl url(baseAddress, QUrl::StrictMode);
    if (baseAddress.isEmpty() || !url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return QUrl();
    // Each field is a query item, encoded: none can change the address itself.
    QUrlQuery query(url);
    // QUrlQuery(url) starts with any query the base address already has, and these four items are
    // appended after it.
    query.addQueryItem(QStringLiteral("L"), languageSuffix);
    query.addQueryItem(QStringLiteral("V"), kYear);
    query.addQueryItem(QStringLiteral("I"), QString::number(context));
    query.addQueryItem(QStringLiteral("C"), baseName);
    url.setQuery(query);
    return url;
}

QString helpViewerLauncher_c::GetViewerPath()
{
    // Once cached, a later change of the "Viewer Path" value is not seen by this launcher.
    if (m_strViewerPath.isEmpty()) {
        const QString configured = readText(QStringLiteral("Viewer Path"));
        m_strViewerPath = configured.isEmpty() ? defaultViewerPath() : configured;
    }
    const QFileInfo viewer(m_strViewerPath);
    // A missing path, a folder or a file that cannot be executed yields empty, and Show then turns
    // to the browser.
    if (!viewer.isFile() || !viewer.isExecutable())
        return QString();
    return m_strViewerPath;
}

quint64 helpViewerLauncher_c::FindViewerWindow(qint64 processId)
{
    kestProcessLauncher& launcher = GetProcessLauncher();
    // An id of 0 or below never names a viewer, which covers the -1 kept when none is known.
    if (processId <= 0 || !launcher.IsRunning(processId))
        return 0;
    // A process id the viewer left behind may since belong to another program.
    const QString expected = m_strViewerPath.isEmpty() ? kViewerName : QFileInfo(m_strViewerPath).fileName();
    if (launcher.ProcessProgramName(processId).compare(expected, Qt::CaseInsensitive) != 0)
        return 0;
    // The process id itself is the window value that Show tests for nonzero.
    m_viewerWindow = quint64(processId);
    return m_viewerWindow;
}

quint32 helpViewerLauncher_c::MainWindowHandle() const
{
    // The viewer answers the window it was named; here that name is the
    // process id, which finds the program's reply socket.
    return quint32(QCoreApplication::applicationPid());
}

bool helpViewerLauncher_c::DeliverRequest(qint64 processId, quint32 mainWindow, const QByteArray& record)
{
    // The socket is found from the viewer's program name and the process id, and mainWindow
    // travels beside the record under kRecordKind.
    return SendCopyData(CopyDataSocketPath(kViewerName, processId), CopyDataMessage{kRecordKind, mainWindow, record});
}

QString helpViewerLauncher_c::ReplySocketPath()
{
    // Built the same way as the viewer's socket path, from this program's process id, which is
    // also the value MainWindowHandle names to the viewer.
    return CopyDataSocketPath(QStringLiteral("kestBrenlow"), QCoreApplication::applicationPid());
}

bool helpViewerLauncher_c::Show(unsigned int command, int context, const QString& helpFile, int,
                                const QString& extra)
{
    // Quitting needs nothing from the viewer and always counts as handled.
    if (command == HELP_QUIT)
        return true;
    // A zero or negative setting turns web help off.
    if (GetUseWebHelp() <= 0)
        return false;
    const QString baseName = GetHelpBaseName(helpFile);
    if (baseName.isEmpty())
        return false;
    try {
        const int stored = GetHelpViewerProcessId();
        // An id the viewer wrote to the registry replaces the one remembered here; without one,
        // the id of the viewer last started here is tried.
        if (stored > 0)
            m_nViewerProcessId = stored;
        const QString language = GetLanguageFolder();
        const quint32 mainWindow = MainWindowHandle();
        // A viewer that cannot be reached any more is replaced by a new one.
        if (m_nViewerProcessId > 0 && FindViewerWindow(m_nViewerProcessId) &&
            DeliverRequest(m_nViewerProcessId, mainWindow, BuildRequest(language, extra, baseName, context)))
            return true;

        // Reaching here means no viewer took the record: none was known, the process had ended or
        // runs another program, or delivery failed.
        kestProcessLauncher& launcher = GetProcessLauncher();
        const QString viewer = GetViewerPath();
        if (viewer.isEmpty()) {
            const QUrl url = WebHelpUrl(readText(QStringLiteral("Web Help Address")), language, context, baseName);
            // An empty or non-HTTP address gives an invalid URL, and Show answers false.
            return url.isValid() && launcher.OpenUrl(url);
        }
        const qint64 started =
            launcher.StartDetached(viewer, {BuildCommandLine(language, context, baseName, extra, mainWindow)});
        // A viewer that ended at once took nothing.
        if (started <= 0 || !launcher.IsRunning(started))
            return false;
        // The new process is remembered so the next request is delivered to it rather than
        // starting another; its window is looked up again then.
        m_nViewerProcessId = started;
        m_viewerWindow = 0;
        return true;
    } catch (...) {
        // Any exception from the registry, process or socket calls is answered as not handled.
        return false;
    }
}
