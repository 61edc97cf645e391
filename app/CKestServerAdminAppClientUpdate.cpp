// The client update offered when the server finds this program too old, or
// when the about box finds the server newer. The updater comes from the
// server's data port; it is saved in the temp folder and shown to the
// administrator with its size and checksum, never started by this program:
// a program fetched over the network runs only once a person has looked at
// it.
#include "app/CKestServerAdminApp.h"

#include "app/PathUtils.h"

#include "app/kestAboutDialog.h"
#include "platform/MessageBox.h"
#include "platform/Socket.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

namespace {

constexpr unsigned int kUpdaterNotCreated = 248;
constexpr unsigned int kUpdaterNotDownloaded = 249;
constexpr unsigned int kUpdaterSaved = 790;

// The SHA-256 of the file in hex; empty when it cannot be read.
QString fileChecksum(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

QString CKestServerAdminApp::ClientUpdaterArguments(int chosenKind)
{
    return QStringLiteral("%1 %2 %3")
        .arg(QStringLiteral("zk"), chosenKind == 1 ? QStringLiteral("major") : QStringLiteral("minor"),
             VersionName());
}

int CKestServerAdminApp::RunClientUpdate(int openForUpdate, const QString& server, int updateKind)
{
    m_nUpdateMode = updateKind;
    kestAboutDialog dialog(nullptr);
    dialog.m_bOpenForUpdate = openForUpdate;
    dialog.DoModal();
    if (!dialog.m_bUpdateRequested || dialog.m_nUpdateKind < 0)
        return 1;
    return SaveClientUpdater(server, dialog.m_nUpdateKind);
}

int CKestServerAdminApp::SaveClientUpdater(const QString& server, int chosenKind)
{
    {
        // The download writes through a save file of its own; this one only
        // tells a folder that cannot take the file from a broken download.
        QSaveFile probe(m_strUpdaterPath);
        if (!MakePrivateFolder(QFileInfo(m_strUpdaterPath).absolutePath()) ||
            !probe.open(QIODevice::WriteOnly)) {
            MsgInfo(nullptr, LoadString(kUpdaterNotCreated));
            return 1;
        }
        probe.cancelWriting();
    }
    // The download runs behind the contacting window, as every request of
    // the window's thread does: the window keeps painting while the bytes
    // come, and its Cancel gives the download up.
    int code = 0;
    Socket::ClearExchangeFailure();
    if (!m_connection.DownloadUpdater(m_strUpdaterPath, nullptr, code)) {
        // Nothing of this download reached the path; an updater left there
        // by an earlier run must not pass for this one either.
        QFile::remove(m_strUpdaterPath);
        // A download the user gave up needs no telling.
        if (Socket::LastExchangeFailure().kind != Socket::Failure::Cancelled)
            MsgServerError(nullptr, code, LoadString(kUpdaterNotDownloaded));
        return 1;
    }
    if (!server.isEmpty())
        SetTempServerName(server);
    // Readable, never executable: the administrator starts it after checking it.
    QFile::setPermissions(m_strUpdaterPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QString commandLine = m_strUpdaterPath + QLatin1Char(' ') + ClientUpdaterArguments(chosenKind);
    MsgInfo(nullptr, LoadString(kUpdaterSaved)
                         .arg(m_strUpdaterPath, QString::number(QFileInfo(m_strUpdaterPath).size()),
                              fileChecksum(m_strUpdaterPath), commandLine));
    return 0;
}

void CKestServerAdminApp::ShowAboutBox()
{
    if (RunClientUpdate(0, m_strServer, m_nUpdateMode) == 0)
        PostQuitMessage();
}

void CKestServerAdminApp::PostQuitMessage()
{
    // The modal windows open now are the ones the quit ends: the sheet, or
    // the login dialog before it. Windows opened later are not touched.
    QList<QPointer<CDialog>> running;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<CDialog*>(window);
        if (dialog && dialog->isVisible() && dialog->isModal())
            running.append(dialog);
    }
    QTimer::singleShot(0, qApp, [running] {
        for (const QPointer<CDialog>& dialog : running)
            if (dialog && dialog->isVisible())
                dialog->EndDialog(IDCANCEL);
    });
}
