// The server page's log commands: save the server log to a local file and
// clear it on the server.

#include "pages/server/kestServerPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestWaitCursor.h"
#include "platform/CException.h"
#include "platform/CFile.h"
#include "platform/MessageBox.h"
#include "platform/UserFileReplacement.h"
#include "platform/WholeFile.h"
#include "platform/ui/CFileDialog.h"

#include <QFileInfo>

#include <cerrno>

namespace {

const QString kServerFileKind = QStringLiteral("server");

// The log goes into a temporary file beside the chosen one, which replaces
// the old file only once the whole log has arrived.
class SaveFileSink : public CFile
{
public:
    explicit SaveFileSink(int fd) : m_fd(fd) {}
    quint32 Read(void*, quint32) override { return 0; }
    void Write(const void* buffer, quint32 count) override
    {
        errno = 0;
        if (!WriteWhole(m_fd, static_cast<const char*>(buffer), qint64(count))) {
            // A write that took nothing, and said nothing, found the disk full.
            m_error = errno != 0 ? errno : ENOSPC;
            throw new CFileException(CFileException::diskFull, m_error);
        }
        m_written += count;
    }
    qint64 GetPosition() const override { return m_written; }
    qint64 GetLength() const override { return m_written; }
    // The system's error of the write that failed; 0 while none did.
    int WriteError() const { return m_error; }

private:
    int m_fd;
    qint64 m_written = 0;
    int m_error = 0;
};

} // namespace

QString kestServerPP::LogFileName(const QDateTime& local)
{
    if (!local.isValid())
        return QString();
    return QStringLiteral("TavrinMorvaneVaultServer.%1.log")
        .arg(local.toString(QStringLiteral("yyyy.MM.dd.HH.mm.ss")));
}

void kestServerPP::OnSaveServerLog()
{
    CKestServerAdminApp* app = KestApp();
    if (!app)
        return;
    CFileDialog dialog(false, QStringLiteral(".log"), LogFileName(m_localTime()),
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       QStringLiteral("Log Files (*.log)|*.log|All Files (*.*)|*.*||"), this);
    dialog.m_ofn.Title = CKestServerAdminApp::LoadString(256);
    if (dialog.DoModal() != IDOK)
        return;
    const QString path = dialog.GetPathName();
    if (QFileInfo::exists(path) &&
        app->MsgYesNoCancel(this, CKestServerAdminApp::LoadString(254).arg(path)) != IDYES)
        return;
    const QString failed = CKestServerAdminApp::LoadString(255).arg(path);
    // A refused save says why, as the writer says it: a file that moved or
    // is no regular file, and the system's reason for a plain failure (a
    // full disk, a read-only file system, a folder or file this user may
    // not write).
    const auto refusal = [&failed](const UserFileReplacement& file) {
        const QString reason = file.ErrorString();
        return reason.isEmpty() ? failed : failed + "\n\n" + reason;
    };
    // The file the path names now is the one replaced, and only while the
    // path still leads to it once the log has arrived.
    UserFileReplacement file(path);
    const int fd = file.OpenTemporary();
    if (fd < 0) {
        app->MsgError(this, refusal(file));
        return;
    }
    kestWaitCursor wait;
    SaveFileSink sink(fd);
    const int rc = app->m_adminConnection.GetServerFile(kServerFileKind, &sink);
    // An existing file of that name stays as it was. A log that arrived but
    // could not be written whole is refused with the system's reason; the
    // server's own failure is said as the transfer's.
    if (rc != 0 && sink.WriteError() != 0) {
        file.WriteFailed(sink.WriteError());
        app->MsgError(this, refusal(file));
    } else if (rc != 0) {
        app->MsgError(this, failed);
    } else if (!file.Commit()) {
        app->MsgError(this, refusal(file));
    }
}

void kestServerPP::OnClearServerLog()
{
    CKestServerAdminApp* app = KestApp();
    if (!app || app->MsgYesNoCancel(this, CKestServerAdminApp::LoadString(250)) != IDYES)
        return;
    if (const int rc = app->m_adminConnection.ClearServerFile(kServerFileKind))
        app->MsgRequestError(this, rc, CKestServerAdminApp::LoadString(252));
}
