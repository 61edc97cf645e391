// The server page's log commands: save the server log to a local file and
// clear it on the server.

#include "pages/server/kestServerPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestWaitCursor.h"
#include "platform/CException.h"
#include "platform/CFile.h"
#include "platform/MessageBox.h"
#include "platform/ui/CFileDialog.h"

#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString kServerFileKind = QStringLiteral("server");

// The log goes into a temporary file beside the chosen one, which replaces
// the old file only once the whole log has arrived.
class SaveFileSink : public CFile
{
public:
    explicit SaveFileSink(QSaveFile& file) : m_file(file) {}
    quint32 Read(void*, quint32) override { return 0; }
    void Write(const void* buffer, quint32 count) override
    {
        if (m_file.write(static_cast<const char*>(buffer), count) != qint64(count))
            throw new CFileException(CFileException::diskFull, 0);
    }
    qint64 GetPosition() const override { return m_file.pos(); }
    qint64 GetLength() const override { return m_file.size(); }

private:
    QSaveFile& m_file;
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        app->MsgError(this, failed);
        return;
    }
    kestWaitCursor wait;
    SaveFileSink sink(file);
    const int rc = app->m_adminConnection.GetServerFile(kServerFileKind, &sink);
    // The last part of the log may still wait in the file's buffer, and the
    // disk may refuse it there: the commit alone would not notice.
    if (rc != 0 || !file.flush() || !file.commit()) {
        // An existing file of that name stays as it was.
        file.cancelWriting();
        app->MsgError(this, failed);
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
