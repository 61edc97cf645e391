#include "app/kestAdminPageBase.h"

#include "app/CKestServerAdminApp.h"
#include "app/controls/kestCListCtrl.h"
#include "app/kestServerAdminPS.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/CPropertySheet.h"
#include "platform/ui/PlainToolkitTexts.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>

#include <utility>

namespace {

constexpr unsigned int kOfflineTextStringId = 9250;
constexpr unsigned int kReadAgainStringId = 9251;
constexpr unsigned int kPartlyReadStringId = 9430;
constexpr unsigned int kUnavailableTipStringId = 9431;

} // namespace

kestAdminPageBase::kestAdminPageBase(unsigned int templateId, int saveButtonId,
                                     std::initializer_list<unsigned int> closeIds, unsigned int helpButtonId)
    : CPropertyPage(templateId), m_nSaveButtonId(saveButtonId)
{
    kestCListCtrl::RegisterTemplateClass();
    // The pages carry their own Help button; the sheet shows none for them.
    m_psp.dwFlags &= ~PSP_HASHELP;
    OnCommand(unsigned(saveButtonId), [this] {
        if (Save())
            LoadPage();
    });
    for (unsigned int id : closeIds) {
        OnCommand(id, [this] { OnClose(); });
        m_offlineCommands.append(id);
    }
    OnCommand(helpButtonId, [this] { OnHelp(); });
    // Read again is the page's own Retry: a server held for gone is tried again.
    OnCommand(kReadAgainButtonId, [this] {
        if (CKestServerAdminApp* app = KestApp())
            app->ClearServerGone();
        LoadPage();
    });
    m_offlineCommands << helpButtonId << kReadAgainButtonId;
}

void kestAdminPageBase::SetPageModified(bool modified)
{
    m_bPageModified = modified && !IsOffline();
    SetModified(m_bPageModified);
    if (QWidget* save = GetDlgItem(m_nSaveButtonId))
        save->setEnabled(m_bPageModified);
}

bool kestAdminPageBase::LoadPage()
{
    // A page that reads again while it loads (a handler run by a filled
    // control) takes part in the load already running.
    if (m_nLoadDepth > 0) {
        ReadPage();
        return !m_bReadFailed;
    }
    const bool wasOffline = IsOffline();
    m_bEverLoaded = true;
    m_state = PageState::Loading;
    m_bReadFailed = false;
    // The page sets its controls as its data asks, from the template's state.
    if (wasOffline)
        leaveOffline();
    m_unavailableReads.clear();
    for (const QPointer<QWidget>& control : std::exchange(m_unavailable, {}))
        if (control) {
            control->removeEventFilter(this);
            control->setToolTip(QString());
            control->setEnabled(true);
        }
    if (m_pBanner)
        m_pBanner->hide();
    m_strPartlyReadNote.clear();
    ++m_nLoadDepth;
    ReadPage();
    --m_nLoadDepth;
    if (m_bReadFailed) {
        goOffline();
        return false;
    }
    m_state = PageState::Loaded;
    if (CKestServerAdminApp* app = KestApp())
        app->ServerAnswered();
    markUnavailable();
    boundTextWidths();
    return true;
}

void kestAdminPageBase::boundTextWidths()
{
    // Names come from the vault at any length: none may widen the page,
    // and with it the sheet, past the screen. A combo box sizes itself by a
    // few characters rather than by its longest entry (which it would keep
    // after the entry is gone), a one-line label is cut at half the screen, and the
    // page never asks for more than the screen holds.
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown)
        return;
    const QSize available = shown->availableGeometry().size();
    for (QComboBox* combo : findChildren<QComboBox*>()) {
        if (combo->sizeAdjustPolicy() == QComboBox::AdjustToMinimumContentsLengthWithIcon)
            continue;
        combo->setMinimumContentsLength(kComboContentsLength);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    // A label that wraps its words grows in height instead.
    for (QLabel* label : findChildren<QLabel*>())
        if (!label->wordWrap())
            label->setMaximumWidth(qMin(label->maximumWidth(), available.width() / 2));
    setMaximumSize(maximumSize().boundedTo(available));
}

bool kestAdminPageBase::Save()
{
    if (m_state != PageState::Loaded)
        return false;
    // The user's own Save asks the server again: a server held for gone by
    // an earlier failure may be back, and a Save that sent nothing would
    // leave the edits unsaved without a word.
    if (CKestServerAdminApp* app = KestApp())
        app->ClearServerGone();
    m_state = PageState::Saving;
    const bool saved = SavePage();
    // A save that read the page again has set the state by that load.
    if (m_state == PageState::Saving)
        m_state = PageState::Loaded;
    return saved;
}

bool kestAdminPageBase::ReadResult(int request, int reply)
{
    if (reply == 0)
        return false;
    const PageRead* read = nullptr;
    for (const PageRead& declared : std::as_const(m_reads))
        if (declared.request == request)
            read = &declared;
    Q_ASSERT_X(read, "ReadResult", "a read the page did not declare");
    const QString context = read ? CKestServerAdminApp::LoadString(read->contextId) : QString();
    // A connection lost or broken on the way: nothing more of the vault can
    // be read, whichever read met it.
    bool gone = CKestServerAdminApp::IsServerGoneCode(reply) || reply == 45;
    if (CKestServerAdminApp* app = KestApp()) {
        if (read && read->box == ReadBox::Plain) {
            if (!app->ReportServerGone(this, reply))
                app->MsgWarning(this, context);
        } else if (!read || read->box == ReadBox::ServerError) {
            app->MsgServerError(this, reply, context);
        }
        gone = gone || app->IsServerGone();
    }
    if (!read || read->need == ReadNeed::Required || gone) {
        MarkReadFailed();
        return true;
    }
    MarkNotRead(request);
    return true;
}

void kestAdminPageBase::MarkNotRead(int request)
{
    if (!m_unavailableReads.contains(request))
        m_unavailableReads.append(request);
    // A read outside a load (a command reading what it shows again).
    if (m_nLoadDepth == 0 && !IsOffline())
        markUnavailable();
}

QList<int> kestAdminPageBase::UnavailableControls() const
{
    QList<int> ids;
    for (const PageRead& read : m_reads)
        if (!WasRead(read.request))
            for (int id : read.fills)
                if (!ids.contains(id))
                    ids.append(id);
    return ids;
}

void kestAdminPageBase::markUnavailable()
{
    if (m_unavailableReads.isEmpty())
        return;
    const QString tip = CKestServerAdminApp::LoadString(kUnavailableTipStringId);
    for (int id : UnavailableControls()) {
        QWidget* control = GetDlgItem(id);
        if (!control || m_unavailable.contains(control))
            continue;
        control->setEnabled(false);
        control->setToolTip(tip);
        // The page's own enabling (a master switch, a status shown again)
        // must not make it editable: what it holds was never read.
        control->installEventFilter(this);
        m_unavailable.append(control);
    }
    showBanner(kPartlyReadStringId);
}

QString kestAdminPageBase::partlyReadText() const
{
    // Each missing read keeps its own reason, in the order the page declares
    // its reads: a read whose controls are hidden says what cannot be done,
    // which the greyed ones' common sentence, said once, would not.
    QList<unsigned int> sentences;
    for (const PageRead& read : m_reads) {
        const unsigned int id = read.bannerId != 0 ? read.bannerId : kPartlyReadStringId;
        if (!WasRead(read.request) && !sentences.contains(id))
            sentences.append(id);
    }
    QStringList lines;
    for (unsigned int id : std::as_const(sentences))
        lines.append(CKestServerAdminApp::LoadString(id));
    QString text = lines.join(QLatin1Char('\n'));
    if (!m_strPartlyReadNote.isEmpty())
        text += QLatin1Char(' ') + m_strPartlyReadNote;
    return text;
}

bool kestAdminPageBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        auto* control = qobject_cast<QWidget*>(watched);
        if (control && !control->testAttribute(Qt::WA_Disabled) && m_unavailable.contains(control))
            control->setEnabled(false);
    }
    return CPropertyPage::eventFilter(watched, event);
}

void kestAdminPageBase::MarkReadFailed()
{
    m_bReadFailed = true;
    // A read outside a load (a command reading what it lists again) ends
    // what the page shows as well.
    if (m_nLoadDepth == 0)
        goOffline();
}

QFrame* kestAdminPageBase::offlineBanner()
{
    if (m_pBanner)
        return m_pBanner;
    auto* banner = new QFrame(this);
    banner->setFrameShape(QFrame::StyledPanel);
    banner->setAutoFillBackground(true);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xE4, 0xB5));
    palette.setColor(QPalette::WindowText, QColor(0x5A, 0x1E, 0x00));
    banner->setPalette(palette);
    auto* row = new QHBoxLayout(banner);
    // The banner may name what the server sent (a user whose record could
    // not be read).
    auto* text = NewPlainLabel(CKestServerAdminApp::LoadString(kOfflineTextStringId), banner);
    text->setObjectName(QString::number(kOfflineBannerId));
    text->setWordWrap(true);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    auto* readAgain = new QPushButton(CKestServerAdminApp::LoadString(kReadAgainStringId), banner);
    readAgain->setObjectName(QString::number(kReadAgainButtonId));
    connect(readAgain, &QPushButton::clicked, this, [this] { OnCmdMsg(kReadAgainButtonId); });
    row->addWidget(text, 1);
    row->addWidget(readAgain, 0);
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(0, banner);
    m_pBanner = banner;
    return banner;
}

void kestAdminPageBase::SetPartlyReadNote(const QString& note)
{
    m_strPartlyReadNote = note;
    if (m_pBanner && !m_pBanner->isHidden() && m_nBannerTextId == kPartlyReadStringId)
        showBanner(kPartlyReadStringId);
}

void kestAdminPageBase::showBanner(unsigned int textId)
{
    QFrame* banner = offlineBanner();
    m_nBannerTextId = textId;
    const QString shown =
        textId == kPartlyReadStringId ? partlyReadText() : CKestServerAdminApp::LoadString(textId);
    if (auto* text = banner->findChild<QLabel*>(QString::number(kOfflineBannerId)))
        text->setText(shown);
    if (!qobject_cast<QBoxLayout*>(layout())) {
        // A page laid out by hand: the banner lies over its top edge.
        banner->setGeometry(0, 0, width(), banner->sizeHint().height());
        banner->raise();
    }
    banner->show();
}

void kestAdminPageBase::goOffline()
{
    m_state = PageState::Offline;
    SetPageModified(false);
    QFrame* banner = offlineBanner();
    // Every control of the template but Close and Help: nothing on an
    // offline page can start a write.
    for (QWidget* control : findChildren<QWidget*>()) {
        bool isControl = false;
        const unsigned int id = control->objectName().toUInt(&isControl);
        if (!isControl || control == banner || banner->isAncestorOf(control) ||
            m_offlineCommands.contains(id) || control->testAttribute(Qt::WA_Disabled))
            continue;
        control->setEnabled(false);
        m_disabledWhileOffline.append(control);
    }
    showBanner(kOfflineTextStringId);
}

void kestAdminPageBase::leaveOffline()
{
    for (const QPointer<QWidget>& control : std::as_const(m_disabledWhileOffline))
        if (control)
            control->setEnabled(true);
    m_disabledWhileOffline.clear();
    if (m_pBanner)
        m_pBanner->hide();
}

bool kestAdminPageBase::OnCmdMsg(unsigned int id)
{
    if (IsOffline() && !m_offlineCommands.contains(id))
        return true;
    return CPropertyPage::OnCmdMsg(id);
}

bool kestAdminPageBase::AskLeave()
{
    if (IsOffline())
        return true;
    return AskSaveChanges(
        this, m_bPageModified, [this] { return Save(); }, [this] { SetPageModified(false); });
}

bool kestAdminPageBase::OnKillActive()
{
    return AskLeave() && CPropertyPage::OnKillActive();
}

bool kestAdminPageBase::OnQueryCancel()
{
    return AskLeave() && CPropertyPage::OnQueryCancel();
}

void kestAdminPageBase::OnClose()
{
    if (!AskLeave())
        return;
    if (CPropertySheet* sheet = GetParentSheet())
        sheet->EndDialog(1);
}

void kestAdminPageBase::OnHelp()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(int(GetTemplateId()), 1, false);
}

bool kestAdminPageBase::OnHelpInfo()
{
    OnHelp();
    return true;
}

void kestAdminPageBase::SetSettingsPage(int loggedInNameId)
{
    m_bSettingsPage = true;
    m_nLoggedInNameId = loggedInNameId;
}

QString kestAdminPageBase::LoggedInName() const
{
    const CKestServerAdminApp* app = KestApp();
    return app ? app->m_strAdminUser : QString();
}

bool kestAdminPageBase::OnInitDialog()
{
    if (m_bSettingsPage) {
        // The page decides which radio button of a group is checked.
        for (QRadioButton* radio : findChildren<QRadioButton*>())
            radio->setAutoExclusive(false);
        if (m_nLoggedInNameId)
            SetDlgItemText(m_nLoggedInNameId, LoggedInName());
        EnableItem(m_nSaveButtonId, IsModified());
    }
    return CPropertyPage::OnInitDialog();
}

bool kestAdminPageBase::OnSetActive()
{
    // The first activation follows the load the page's creation ran: the
    // vault is not read twice in a row, nor a failure reported twice. Later
    // an offline page tries again each time it is shown.
    const bool justRead = !std::exchange(m_bActivated, true) && m_bEverLoaded;
    if (!justRead && (m_bSettingsPage || m_bReloadOnActivate || IsOffline())) {
        // Showing a page again is a retry, as choosing its tab is.
        if (CKestServerAdminApp* app = KestApp(); app && IsOffline())
            app->ClearServerGone();
        LoadPage();
    }
    boundTextWidths();
    return CPropertyPage::OnSetActive();
}

bool kestAdminPageBase::IsChecked(int id) const
{
    const auto* button = GetDlgItemAs<QAbstractButton>(id);
    return button && button->isChecked();
}

void kestAdminPageBase::SetChecked(int id, bool checked)
{
    if (auto* button = GetDlgItemAs<QAbstractButton>(id)) {
        // Radio buttons of a page are grouped by the page, not by Qt.
        button->setAutoExclusive(false);
        button->setChecked(checked);
    }
}

void kestAdminPageBase::EnableItem(int id, bool enable)
{
    if (QWidget* item = id ? GetDlgItem(id) : nullptr)
        item->setEnabled(enable);
}

void kestAdminPageBase::ShowItem(int id, bool show)
{
    if (QWidget* item = GetDlgItem(id))
        item->setVisible(show);
}

kestCListCtrl* kestAdminPageBase::AttachListCtrl(int id)
{
    QWidget* placeholder = GetDlgItem(id);
    if (auto* list = qobject_cast<kestCListCtrl*>(placeholder))
        return list;
    if (!placeholder || !placeholder->parentWidget())
        return nullptr;
    auto* list = new kestCListCtrl(placeholder->parentWidget());
    list->setGeometry(placeholder->geometry());
    list->setSizePolicy(placeholder->sizePolicy());
    list->setMinimumSize(placeholder->minimumSize());
    ReplaceStandIn(placeholder, list);
    return list;
}

void kestAdminPageBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        OnClose();
        event->accept();
        return;
    }
    CPropertyPage::keyPressEvent(event);
}

void kestAdminPageBase::TrackContextMenu(CMenu& menu, QAbstractItemView* view, const QPoint& point)
{
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup || !view)
        return;
    const QPoint global = view->viewport()->mapToGlobal(point);
    if (m_menuTracker) {
        if (const unsigned int command = m_menuTracker(*popup, global))
            OnCmdMsg(command);
        return;
    }
    popup->TrackPopupMenu(0, global, this);
}

void FillListRows(kestCListCtrl* list, const QStringList& names, const QIcon& icon)
{
    if (!list)
        return;
    list->DeleteAllItems();
    for (const QString& name : names) {
        const int row = list->InsertItem(list->GetItemCount(), name);
        if (!icon.isNull() && row >= 0)
            list->model()->setData(list->model()->index(row, 0), icon, Qt::DecorationRole);
    }
}
