#include "app/CKestServerAdminApp.h"

#include "app/kestHardCodedStringTranslator.h"
#include "app/kestHelpOpener.h"
#include "app/kestStatusDialog.h"
#include "platform/ResourceSet.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {
CKestServerAdminApp* g_app = nullptr;
}

CKestServerAdminApp* KestApp()
{
    return g_app;
}

void SetKestApp(CKestServerAdminApp* app)
{
    g_app = app;
}

const QString CKestServerAdminApp::kVersionName = QStringLiteral("Tavrin 2012");

QString CKestServerAdminApp::ProductKey()
{
    return QStringLiteral("Software\\Tavrin\\%1\\Morvane Workgroup").arg(kVersionName);
}

CKestServerAdminApp::CKestServerAdminApp()
    : m_oldServerKeys{QStringLiteral("Software\\Pellwick\\Morvane\\Servers\\2006"),
                      QStringLiteral("Software\\Pellwick\\Morvane\\Servers\\2005"),
                      QStringLiteral("Software\\Pellwick\\Morvane\\Servers\\2004"),
                      QStringLiteral("Software\\Pellwick\\Morvane\\Servers\\01")}
{
    m_pDefaultHelpOpener = new kestHelpOpener;
    m_pHelpOpener = m_pDefaultHelpOpener;
}

CKestServerAdminApp::~CKestServerAdminApp()
{
    delete m_pPreviewDialog;
    delete m_pStatusDialog;
    delete m_pTranslator;
    delete m_pDefaultHelpOpener;
    if (g_app == this)
        g_app = nullptr;
}

QString CKestServerAdminApp::LoadString(unsigned int id)
{
    return ResourceSet::LoadString(id);
}

void CKestServerAdminApp::SetTranslator(kestHardCodedStringTranslator* translator)
{
    delete m_pTranslator;
    m_pTranslator = translator;
}

void CKestServerAdminApp::TranslateFixedName(QString& text) const
{
    if (m_pTranslator)
        m_pTranslator->Translate(text);
}

void CKestServerAdminApp::UntranslateFixedName(QString& text) const
{
    if (m_pTranslator)
        m_pTranslator->TranslateBack(text);
}

kestStatusDialog* CKestServerAdminApp::GetStatusDialog()
{
    if (!m_pStatusDialog) {
        m_pStatusDialog = new kestStatusDialog(nullptr);
        m_pStatusDialog->Create();
        m_pStatusDialog->ShowWindow(SW_HIDE);
    }
    return m_pStatusDialog;
}

QWidget* CKestServerAdminApp::GetPopupPreviewDialog()
{
    if (!m_pPreviewDialog && m_previewFactory) {
        m_pPreviewDialog = m_previewFactory();
        if (m_pPreviewDialog)
            m_pPreviewDialog->hide();
    }
    return m_pPreviewDialog;
}

QString CKestServerAdminApp::GetFileName(const QString& path)
{
    // Only the backslash separates here, as the vault's own names use it.
    return path.mid(path.lastIndexOf(QLatin1Char('\\')) + 1);
}

QString CKestServerAdminApp::GetFileTypeName(const QString& path)
{
    // The type of the name as a plain file: it need not exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault() || type.comment().isEmpty())
        return QStringLiteral("Unknown");
    return type.comment();
}

QString CKestServerAdminApp::GetFileTypeNameForKind(const QString& path, int kind)
{
    if (kind == 1)
        return LoadString(559);
    if (kind == 2)
        return LoadString(596);
    return GetFileTypeName(path);
}

int CKestServerAdminApp::CompareLocalFileTime(const QString& path, qint64 time, bool missingIsNewer)
{
    if (time < 0)
        return 5;
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (!modified.isValid())
        return missingIsNewer ? 2 : 0;
    const qint64 file = modified.toSecsSinceEpoch();
    if (file > time + 3)
        return 2;
    if (file < time - 3)
        return 3;
    return 1;
}
