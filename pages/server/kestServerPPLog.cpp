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
        if (!WriteWhole(m_fd, static_cast<const char*>(buffer), qint64(count)))
            throw new CFileException(CFileException::diskFull, 0);
        m_written += count;
    }
    qint64 GetPosition() const override { return m_written; }
    qint64 GetLength() const override { return m_written; }

private:
    int m_fd;
    qint64 m_written = 0;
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
    // A file that moved, or that is no regular file, says why.
    const auto refusal = [&failed](const UserFileReplacement& file) {
        return file.GetStatus() == UserFileReplacement::Failed ? failed : failed + "\n\n" + file.ErrorString();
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
    // An existing file of that name stays as it was.
    if (rc != 0)
        app->MsgError(this, failed);
    else if (!file.Commit())
        app->MsgError(this, refusal(file));
}

void kestServerPP::OnClearServerLog()
{
    CKestServerAdminApp* app = KestApp();
    if (!app || app->MsgYesNoCancel(this, CKestServerAdminApp::LoadString(250)) != IDYES)
        return;
    if (const int rc = app->m_adminConnection.ClearServerFile(kServerFileKind))
        app->MsgRequestError(this, rc, CKestServerAdminApp::LoadString(252));
}
