#include "pages/projects/kestPopupPreviewDialog.h"

#include "app/CKestServerAdminApp.h"
#include "app/UserFileMessage.h"
#include "app/kestHelpOpener.h"
#include "app/kestWaitCursor.h"
#include "model/kestDocumentSummary.h"
#include "protocol/kestPreviewWindow.h"
#include "readers/kestDocumentPreview.h"
#include "readers/kestMetafilePlayer.h"

#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>

namespace {

// Texts of the dialog.
constexpr unsigned int kDocumentUnreadable = 33;
constexpr unsigned int kDocumentNeverSaved = 368;
constexpr unsigned int kAnyConfiguration = 379;
constexpr unsigned int kActiveMarker = 380;
constexpr unsigned int kObsoleteMarker = 400;
constexpr unsigned int kCurrentMarker = 535;
// What a local file offers in both lists.
const QString kNoChoice = QStringLiteral("-");

QString marked(const QString& name, unsigned int markerId)
{
    return name + QLatin1Char(' ') + CKestServerAdminApp::LoadString(markerId);
}

// The name the entry stands for: only a marker this dialog appended is cut
// off, so a name that holds a marker's text elsewhere stays whole.
QString unmarked(const QString& entry, std::initializer_list<unsigned int> markerIds)
{
    for (unsigned int id : markerIds) {
        const QString suffix = QLatin1Char(' ') + CKestServerAdminApp::LoadString(id);
        if (entry.endsWith(suffix))
            return entry.left(entry.size() - suffix.size());
    }
    return entry;
}

// Selects the entry that stands for the name: the same name first, else the
// same name in another case. A name that merely begins another one's entry
// selects nothing, so the list never shows a revision that was not asked for.
void selectByName(QComboBox* box, const QString& name, std::initializer_list<unsigned int> markerIds)
{
    int sameIgnoringCase = -1;
    for (int i = 0; i < box->count(); ++i) {
        const QString entry = unmarked(box->itemText(i), markerIds);
        if (entry == name) {
            box->setCurrentIndex(i);
            return;
        }
        if (sameIgnoringCase < 0 && entry.compare(name, Qt::CaseInsensitive) == 0)
            sameIgnoringCase = i;
    }
    if (sameIgnoringCase >= 0)
        box->setCurrentIndex(sameIgnoringCase);
}

} // namespace

kestPopupPreviewDialog::kestPopupPreviewDialog(QWidget* parent) : CResizingDialog(kTemplateId, parent)
{
    SetControlAnchor(kItemText, ANCHOR_HALF_RIGHT);
    SetControlAnchor(kRevisionCombo, ANCHOR_HALF_LEFT);
    SetControlAnchor(kConfigurationCombo, ANCHOR_HALF_LEFT);
    // The server's previews are drawn for this window.
    if (CKestServerAdminApp* app = KestApp()) {
        m_pDrawingConnection = &app->m_connection;
        m_pDrawingConnection->SetPreviewDrawer(&m_renderer);
    }
}

kestPopupPreviewDialog::~kestPopupPreviewDialog()
{
    if (m_pDrawingConnection)
        m_pDrawingConnection->SetPreviewDrawer(nullptr);
}

bool kestPopupPreviewDialog::OnInitDialog()
{
    m_pPreview.reset();
    CResizingDialog::OnInitDialog();
    m_pPicture = GetDlgItemAs<QLabel>(kPicture);
    if (QComboBox* box = combo(kRevisionCombo))
        connect(box, &QComboBox::activated, this, &kestPopupPreviewDialog::onRevisionChosen);
    if (QComboBox* box = combo(kConfigurationCombo))
        connect(box, &QComboBox::activated, this, &kestPopupPreviewDialog::onConfigurationChosen);
    return true;
}

void kestPopupPreviewDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, kItemText, m_strItemText);
}

QComboBox* kestPopupPreviewDialog::combo(int id) const
{
    return GetDlgItemAs<QComboBox>(id);
}

void kestPopupPreviewDialog::setItemText(const QString& text)
{
    m_strItemText = text;
    UpdateData(false);
    // A long path is cut in the box; its tooltip holds it whole.
    if (QWidget* edit = GetDlgItem(kItemText))
        edit->setToolTip(text);
}

QString kestPopupPreviewDialog::GetSelectedRevision() const
{
    const QComboBox* box = combo(kRevisionCombo);
    if (!box || box->currentIndex() < 0)
        return QString();
    return unmarked(box->currentText(), {kObsoleteMarker, kCurrentMarker});
}

QString kestPopupPreviewDialog::GetSelectedConfiguration() const
{
    const QComboBox* box = combo(kConfigurationCombo);
    if (!box || box->currentIndex() <= 0)
        return QString();
    return unmarked(box->currentText(), {kActiveMarker});
}

QPixmap kestPopupPreviewDialog::GetPicture() const
{
    return m_pPicture ? m_pPicture->pixmap() : QPixmap();
}

void kestPopupPreviewDialog::setPicture(const QPixmap& pixmap, int style)
{
    m_nPictureStyle = style;
    if (m_pPicture)
        m_pPicture->setPixmap(pixmap);
}

void kestPopupPreviewDialog::showDefault()
{
    setPicture(KestApp()->GetDefaultPreviewBitmap(), SS_BITMAP);
}

void kestPopupPreviewDialog::showHolder()
{
    const kestPreviewInfo& info = *m_pPreview;
    if (info.m_nKind == kestPreviewInfo::kindBitmap && !info.m_bitmap.IsNull()) {
        setPicture(QPixmap::fromImage(kestPreviewRenderer::ToImage(info.m_bitmap)), SS_BITMAP);
        return;
    }
    if (info.m_nKind == kestPreviewInfo::kindMetafile && !info.m_metafile.isEmpty() && m_pPicture) {
        // A metafile is played into the picture's whole client area.
        const QRect area(QPoint(0, 0), m_pPicture->contentsRect().size());
        QPixmap surface(area.size().expandedTo(QSize(1, 1)));
        surface.fill(QColor::fromRgb(kestPreviewRenderer::kWindowBackground));
        QPainter painter(&surface);
        const bool played = kestMetafilePlayer::Play(info.m_metafile, painter, area);
        painter.end();
        if (played) {
            setPicture(surface, SS_ENHMETAFILE);
            return;
        }
    }
    showDefault();
}

void kestPopupPreviewDialog::ShowPreview(const QString& revision, const QString& configuration)
{
    // Nothing to show into before the window was made from its template.
    if (!combo(kRevisionCombo) || !combo(kConfigurationCombo))
        return;
    kestWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    setItemText(QString());
    combo(kRevisionCombo)->clear();
    combo(kConfigurationCombo)->clear();
    setPicture(GetPicture(), SS_BITMAP);

    m_pPreview = std::make_unique<kestPreviewInfo>();
    const QSize size = m_pPicture ? m_pPicture->contentsRect().size() : QSize();
    kestPreviewWindow window(size);

    QTreeWidget* tree = app->m_pPreviewTree;
    QTreeWidgetItem* item = app->m_hPreviewItem;
    if (!tree || !item) {
        showDefault();
        return;
    }

    if (QTreeWidget* local = app->m_pPreviewLocalTree) {
        QTreeWidgetItem* selected = local->currentItem();
        if (!selected)
            return;
        const QString path = app->GetLocalItemPath(local, selected);
        setItemText(path);
        for (int id : {kRevisionCombo, kConfigurationCombo}) {
            combo(id)->addItem(kNoChoice);
            combo(id)->setCurrentIndex(0);
        }
        if (LoadFilePreview(path, QString(), &window, *m_pPreview, size.width(), size.height(), 0)) {
            showHolder();
            return;
        }
        showDefault();
        // A file that is gone, or a pipe or device the tree lists as a file,
        // has no picture for a reason the default one does not tell.
        if (const QString why = path.isEmpty() ? QString() : UserFileMessage(path, CheckUserFile(path), false);
            !why.isEmpty())
            app->MsgError(this, why);
        return;
    }

    const auto* record = reinterpret_cast<const kestTreeItem*>(
        item->data(0, CKestServerAdminApp::kTreeItemDataRole).value<quintptr>());
    // Projects and other entries that are no document have no preview.
    if (!record || record->Kind() == 0 || record->Kind() == 3) {
        showDefault();
        return;
    }
    const QString name = record->Name();
    setItemText(name);
    int code = 0;
    if (app->m_connection.GetPreviewInfo(name, revision, configuration, &window, m_pPreview.get(),
                                         size.width(), size.height(), 0, code)) {
        showHolder();
        app->UpdateConnectionState(tree, true);
    } else if (CKestServerAdminApp::IsServerGoneCode(code)) {
        // The request connection reports a server it cannot reach as a
        // failed exchange (40), not only as no connection (41).
        setPicture(app->GetConnectionLostPreviewBitmap(), SS_BITMAP);
        if (!app->ReportServerGone(tree, code))
            app->MsgConnectionLost(tree);
        // A lost server answers nothing more; asking again would only
        // stack further boxes on this one.
        return;
    } else {
        app->UpdateConnectionState(tree, true);
        showDefault();
    }
    if (name.isEmpty())
        return;
    if (!fillRevisions(name, revision))
        return;
    fillConfigurations();
    if (!configuration.isEmpty())
        selectByName(combo(kConfigurationCombo), configuration, {kActiveMarker});
}

bool kestPopupPreviewDialog::fillRevisions(const QString& name, const QString& revision)
{
    CKestServerAdminApp* app = KestApp();
    kestDocumentSummary summary;
    int code = 0;
    if (!app->m_connection.GetDocumentSummary(name, QString(), &summary, code)) {
        app->MsgRequestError(this, code, CKestServerAdminApp::LoadString(kDocumentUnreadable));
        return false;
    }
    if (summary.m_ModifiedDateTime.isEmpty()) {
        app->MsgError(this, CKestServerAdminApp::LoadString(kDocumentNeverSaved));
        return false;
    }
    m_docInfo.Clear();
    if (!app->m_connection.GetDocumentInfo(name, &m_docInfo, code)) {
        app->MsgServerError(this, code, CKestServerAdminApp::LoadString(kDocumentUnreadable));
        return false;
    }
    QStringList names;
    if (!app->m_connection.GetDocumentRevisions(name, summary.m_Project, names, code)) {
        app->MsgServerError(this, code, CKestServerAdminApp::LoadString(kDocumentUnreadable));
        return false;
    }
    QComboBox* box = combo(kRevisionCombo);
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        const kestDocRevInfo2* info = m_docInfo.FindRevision(*it);
        if (info && info->IsObsolete())
            box->addItem(marked(*it, kObsoleteMarker));
        else if (*it == summary.m_CurrentRevision)
            box->addItem(marked(*it, kCurrentMarker));
        else
            box->addItem(*it);
    }
    if (revision.isEmpty())
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    else
        selectByName(box, revision, {kObsoleteMarker, kCurrentMarker});
    return true;
}

void kestPopupPreviewDialog::fillConfigurations()
{
    const QString remembered = GetSelectedConfiguration();
    m_names.ResetNames();
    const QString revision = GetSelectedRevision();
    QComboBox* box = combo(kConfigurationCombo);
    box->clear();
    box->addItem(CKestServerAdminApp::LoadString(kAnyConfiguration));

    QStringList names;
    kestDocRevInfo2* info = m_docInfo.FindRevision(revision);
    if (info && !info->IsObsolete()) {
        kestConfigInfo* configs = info->GetConfigInfo();
        configs->ResetIterator();
        while (const kestConfigEntry* entry = configs->GetNext()) {
            if (!entry->GetName().isEmpty())
                names.append(entry->GetName());
        }
    }
    if (!names.isEmpty()) {
        // The revision's first configuration is the one it was saved in.
        names.first() = marked(names.first(), kActiveMarker);
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(names.begin(), names.end(),
                  [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        box->addItems(names);
    }
    box->setCurrentIndex(0);
    if (!remembered.isEmpty())
        selectByName(box, remembered, {kActiveMarker});
}

void kestPopupPreviewDialog::onRevisionChosen()
{
    // A new revision offers its own configurations: the chosen one is dropped.
    ShowPreview(GetSelectedRevision(), QString());
}

void kestPopupPreviewDialog::onConfigurationChosen()
{
    ShowPreview(GetSelectedRevision(), GetSelectedConfiguration());
}

void kestPopupPreviewDialog::paintEvent(QPaintEvent* event)
{
    CResizingDialog::paintEvent(event);
    CKestServerAdminApp* app = KestApp();
    // Whoever hid the preview cleared the flag; the window follows it.
    if (app && !app->m_bPreviewShown)
        QMetaObject::invokeMethod(
            this, [this] { hide(); }, Qt::QueuedConnection);
}

void kestPopupPreviewDialog::closeEvent(QCloseEvent* event)
{
    if (CKestServerAdminApp* app = KestApp())
        app->m_bPreviewShown = false;
    hide();
    event->ignore();
}

void kestPopupPreviewDialog::OnCancel()
{
    // Escape closes the preview as its close box does; the window stays for
    // the next time.
    if (CKestServerAdminApp* app = KestApp())
        app->m_bPreviewShown = false;
    hide();
}

bool kestPopupPreviewDialog::OnHelpInfo()
{
    KestApp()->ShowHelp(int(kTemplateId), HELP_CONTEXT);
    return true;
}

void RegisterPopupPreview()
{
    CKestServerAdminApp::RegisterPopupPreviewFactory([]() -> QWidget* {
        auto* dialog = new kestPopupPreviewDialog(nullptr);
        dialog->Create();
        return dialog;
    });
}
