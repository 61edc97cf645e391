// The application's side of the popup preview: the window made on first use,
// the pictures it falls back on and the path of a local tree item.

#include "app/CKestServerAdminApp.h"
#include "platform/ui/ResourceBitmap.h"

#include <QApplication>
#include <QWindow>

namespace {

// A single factory for the whole process, kept in a function-local static. It is used only when
// the instance has no factory of its own.
std::function<QWidget*()>& registeredPreviewFactory()
{
    static std::function<QWidget*()> factory;
    return factory;
}

} // namespace

void CKestServerAdminApp::RegisterPopupPreviewFactory(std::function<QWidget*()> factory)
{
    registeredPreviewFactory() = std::move(factory);
}

// The window is made on the first call and hidden at once, so it appears only through
// ShowPopupPreview. When there is no factory, or the factory returns null, the result is null and
// the next call tries again.
QWidget* CKestServerAdminApp::GetPopupPreviewDialog()
{
    if (m_pPreviewDialog)
        return m_pPreviewDialog;
    const std::function<QWidget*()> make = m_previewFactory ? m_previewFactory : registeredPreviewFactory();
    if (make) {
        m_pPreviewDialog = make();
        if (m_pPreviewDialog)
            m_pPreviewDialog->hide();
    }
    return m_pPreviewDialog;
}

void CKestServerAdminApp::ShowPopupPreview()
{
    QWidget* preview = GetPopupPreviewDialog();
    if (!preview)
        return;
    m_bPreviewShown = true;
    preview->show();
    QWidget* modal = QApplication::activeModalWidget();
    // Tied to the active modal window, so the preview stays above it rather than behind it.
    if (modal && modal != preview && preview->windowHandle() && modal->windowHandle())
        preview->windowHandle()->setTransientParent(modal->windowHandle());
    preview->raise();
    preview->activateWindow();
    RefreshPopupPreview();
}

void CKestServerAdminApp::RefreshPopupPreview()
{
    // Nothing happens unless the preview has been shown and exists. The refresh is called by name,
    // synchronously, on the preview itself.
    if (m_bPreviewShown && m_pPreviewDialog)
        QMetaObject::invokeMethod(m_pPreviewDialog, "RefreshPreview", Qt::DirectConnection);
}

const QPixmap& CKestServerAdminApp::GetDefaultPreviewBitmap()
{
    // Loaded on first use and kept, so later calls return the same cached pixmap.
    if (m_defaultPreviewBitmap.isNull())
        m_defaultPreviewBitmap = LoadResourceBitmap(kDefaultPreviewBitmapId);
    return m_defaultPreviewBitmap;
}

const QPixmap& CKestServerAdminApp::GetConnectionLostPreviewBitmap()
{
    if (m_connectionLostPreviewBitmap.isNull())
        m_connectionLostPreviewBitmap = LoadResourceBitmap(kConnectionLostPreviewBitmapId);
    return m_connectionLostPreviewBitmap;
}

QString CKestServerAdminApp::GetLocalItemPath(QTreeWidget* tree, QTreeWidgetItem* item) const
{
    // Empty when no callback is set or either argument is null.
    return m_localItemPath && tree && item ? m_localItemPath(tree, item) : QString();
}
