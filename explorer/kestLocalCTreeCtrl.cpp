/*
 * Connects a QTreeWidget to a commands object that does all the file and shell work. A delegate
 * paints each row with the image the commands give it and sends label edits to their rename.
 * Initialize creates the commands, fills the tree and registers the drop target. Keys, menu
 * commands, double-clicks, context menus and expansions all go to the commands; because their
 * looks run the event loop, each handler guards itself with a QPointer or a persistent index and
 * stops if the tree or item went away. Drags of single file items start in BeginDrag, and Qt's
 * drag events are turned into drop effects for the drop target.
 */
#include "explorer/kestLocalCTreeCtrl.h"

#include "app/CKestServerAdminApp.h"
#include "explorer/kestHeldTreeItem.h"
#include "explorer/kestLocalDragData.h"
#include "explorer/kestLocalServerAdminTreeCmds.h"
#include "explorer/qvFileExplorerShellTreeItem_c.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

// Minimum row height in pixels. sizeHint raises a smaller row to it, so a style hint of 16 becomes
// 18 while 22 stays 22.
constexpr int kItemHeight = 18;
// A typed name holds a folder separator.
constexpr unsigned int kSlashInNameString = 9403;

// One runner serves every tree in the process. It lives in a function-local static, so it exists
// before the first SetDragRunner. While it is empty, BeginDrag runs a real QDrag.
kestLocalCTreeCtrl::DragRunner& dragRunner()
{
    static kestLocalCTreeCtrl::DragRunner runner;
    return runner;
}

// Draws each item with its image of the commands' list and edits labels
// through the commands, which rename the file first.
class LocalTreeDelegate : public QStyledItemDelegate
{
public:
    // Parented to the tree, so Qt deletes it with the tree and m_tree stays valid for as long as
    // the delegate lives.
    explicit LocalTreeDelegate(kestLocalCTreeCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(qMax(size.height(), kItemHeight));
        return size;
    }

    // Returning null refuses the edit, so a locked label stays as it is whatever starts the edit.
    // With no commands, the default editor is made.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        kestLocalServerAdminTreeCmds* commands = m_tree->GetCommands();
        if (commands && commands->IsLabelLocked(m_tree->itemFromIndex(index)))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // The model is never written. The label changes only through the commands' rename, so a
    // refused rename leaves the old text. With no line edit, no commands or no item, nothing
    // happens.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        kestLocalServerAdminTreeCmds* commands = m_tree->GetCommands();
        QTreeWidgetItem* item = m_tree->itemFromIndex(index);
        if (!edit || !commands || !item)
            return;
        // A name is never a path: the user hears why the rename is refused.
        if (edit->text().contains(QLatin1Char('/'))) {
            if (CKestServerAdminApp* app = KestApp())
                app->MsgError(m_tree, CKestServerAdminApp::LoadString(kSlashInNameString));
            return;
        }
        // The rename refreshes the item's level, which rebuilds the item from
        // what is on disk now (with its type kept): the item is not touched
        // after it, and its label is the one the refresh gave.
        commands->RenameItem(item, edit->text());
    }

protected:
    // Replaces the decoration with the commands' image: the selected image for a selected row and
    // the plain one otherwise. A null icon leaves Qt's own decoration.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        kestLocalServerAdminTreeCmds* commands = m_tree->GetCommands();
        const auto* item = qvFileExplorerShellTreeItem_c::From(m_tree->itemFromIndex(index));
        if (commands && item) {
            const bool selected = option->state & QStyle::State_Selected;
            const QIcon icon =
                commands->Icons().MainList().ExtractIcon(selected ? item->SelectedImage() : item->Image());
            if (!icon.isNull()) {
                option->icon = icon;
                option->features |= QStyleOptionViewItem::HasDecoration;
            }
        }
        // The drop highlight is painted as a selection, so the row under a drag looks selected
        // without the current item changing.
        if (m_tree->GetDropHighlight() && m_tree->itemFromIndex(index) == m_tree->GetDropHighlight())
            option->state |= QStyle::State_Selected;
        // Items whose state carries TVIS_CUT are drawn in the disabled text colour. `item` is
        // checked first, since rows without a shell record have none.
        if (item && (item->State() & TVIS_CUT))
            option->palette.setColor(QPalette::Text,
                                     option->palette.color(QPalette::Disabled, QPalette::Text));
    }

private:
    kestLocalCTreeCtrl* m_tree;
};

} // namespace

// Editing starts only through the commands (NoEditTriggers), and at most one row is selected.
// Drops are enabled on the viewport as well, because a scroll area's drop events arrive there.
kestLocalCTreeCtrl::kestLocalCTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new LocalTreeDelegate(this));
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    // The drop target scrolls and expands at its own pace.
    setAutoScroll(false);
    setAutoExpandDelay(-1);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The single column is sized to its contents and does not stretch. Long names therefore give a
    // horizontal scroll bar, which edge scrolling in the drop target moves.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    connect(this, &QTreeWidget::itemExpanded, this, &kestLocalCTreeCtrl::onItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &kestLocalCTreeCtrl::onItemCollapsed);
    // A lambda, because the signal also passes the previous item, which the handler does not use.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { onCurrentItemChanged(current); });
}

// Order matters. The commands are told first, then any app preview pointers that name this tree
// are cleared so the preview never reaches a deleted tree or item, then the items go, then the
// commands.
kestLocalCTreeCtrl::~kestLocalCTreeCtrl()
{
    DestroyWindow();
    if (CKestServerAdminApp* app = KestApp())
        if (app->m_pPreviewLocalTree == this) {
            app->m_pPreviewLocalTree = nullptr;
            app->m_pPreviewTree = nullptr;
            app->m_hPreviewItem = nullptr;
        }
    // The items go before the commands that own their images.
    clear();
    m_pCommands.reset();
}

// The new tree takes the placeholder's parent. replaceWidget searches the parent's layout
// recursively; when no layout holds the placeholder, its geometry is copied instead.
kestLocalCTreeCtrl* kestLocalCTreeCtrl::ReplacePlaceholder(QWidget* placeholder)
{
    if (!placeholder)
        return nullptr;
    QWidget* parent = placeholder->parentWidget();
    auto* tree = new kestLocalCTreeCtrl(parent);
    tree->setObjectName(QStringLiteral("1291"));
    bool placed = false;
    if (parent && parent->layout()) {
        QLayoutItem* old = parent->layout()->replaceWidget(placeholder, tree, Qt::FindChildrenRecursively);
        placed = old != nullptr;
        // replaceWidget hands back the old layout item, which the caller must delete.
        delete old;
    }
    if (!placed)
        tree->setGeometry(placeholder->geometry());
    tree->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // isHidden, not isVisible, so a placeholder in a dialog that is not shown yet still yields a
    // tree that shows along with the dialog.
    tree->setVisible(!placeholder->isHidden());
    delete placeholder;
    return tree;
}

// Calling it again keeps the existing commands and resets m_nContext to 0. A folders-only tree
// switches drag and drop off, fills itself and returns before the path resolver and drop target
// are set.
void kestLocalCTreeCtrl::Initialize()
{
    if (!m_pCommands)
        m_pCommands = std::make_unique<kestLocalServerAdminTreeCmds>(this);
    m_nContext = 0;
    if (m_bFoldersOnly) {
        m_pCommands->SetFoldersOnly(true);
        setDragEnabled(false);
        setAcceptDrops(false);
        viewport()->setAcceptDrops(false);
        setDragDropMode(QAbstractItemView::NoDragDrop);
        m_pCommands->InitialFill();
        return;
    }
    if (CKestServerAdminApp* app = KestApp())
        app->SetLocalItemPathResolver([](QTreeWidget* tree, QTreeWidgetItem* item) {
            auto* local = dynamic_cast<kestLocalCTreeCtrl*>(tree);
            return local && local->GetCommands() ? local->GetCommands()->GetItemPath(item, false) : QString();
        });
    m_pCommands->InitialFill();
    m_dropTarget.Register(this, m_pCommands.get());
}

// The destructor calls this too, before the items are cleared.
void kestLocalCTreeCtrl::DestroyWindow()
{
    if (m_pCommands)
        m_pCommands->OnTreeDestroyed();
}

// Replaces the runner for every tree. Passing an empty function brings back real drags.
void kestLocalCTreeCtrl::SetDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

// Held as a persistent index, so a highlighted item deleted by a refresh reads as none rather than
// as a dangling pointer. Both the old and the new row are repainted, because initStyleOption draws
// the highlight.
void kestLocalCTreeCtrl::SetDropHighlight(QTreeWidgetItem* item)
{
    const QModelIndex old = m_dropHighlight;
    m_dropHighlight = item ? QPersistentModelIndex(indexFromItem(item)) : QPersistentModelIndex();
    if (old.isValid())
        viewport()->update(visualRect(old));
    if (item)
        viewport()->update(visualItemRect(item));
}

QTreeWidgetItem* kestLocalCTreeCtrl::GetDropHighlight() const
{
    return m_dropHighlight.isValid() ? itemFromIndex(m_dropHighlight) : nullptr;
}

// --- keys and commands

bool kestLocalCTreeCtrl::OnKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Without commands no key is handled, so keyPressEvent passes every key to QTreeWidget.
    if (!m_pCommands)
        return false;
    // The command may delete the item; it is found again by its place.
    QPersistentModelIndex caret(currentIndex());
    // Checked after the switch: a command's wait may delete the tree.
    const QPointer<kestLocalCTreeCtrl> self(this);
    QTreeWidgetItem* item = currentItem();
    const bool ctrl = modifiers & Qt::ControlModifier;
    // A tree that only picks a folder changes no file, and leaves Enter to
    // its dialog's OK.
    if (m_bFoldersOnly && key != Qt::Key_Home && key != Qt::Key_F5)
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter toggles only items that have children or whose shell item reports Children(). A
        // folder not yet filled still opens, and a file does nothing.
        if (item) {
            const auto* shell = qvFileExplorerShellTreeItem_c::From(item);
            if (item->childCount() > 0 || (shell && shell->Children()))
                item->setExpanded(!item->isExpanded());
        }
        break;
    case Qt::Key_Home:
        // Home scrolls to the first top-level item and moves the caret there. The caret is made
        // current after the switch.
        if (topLevelItemCount() > 0) {
            scrollToItem(topLevelItem(0), QAbstractItemView::PositionAtTop);
            caret = QPersistentModelIndex(indexFromItem(topLevelItem(0)));
        }
        break;
    case Qt::Key_Delete:
        // The caret item is passed even when it is null.
        m_pCommands->DeleteSelectedItems(item);
        break;
    case Qt::Key_C:
    case Qt::Key_X:
        // There is no cut: both copy.
        if (ctrl)
            m_pCommands->CopySelectedToClipboard();
        break;
    case Qt::Key_V:
        if (ctrl)
            m_pCommands->PasteClipboardFiles(item);
        break;
    case Qt::Key_F2:
        m_pCommands->EditItemLabel(item);
        break;
    case Qt::Key_F5:
        m_pCommands->Refresh(false);
        break;
    case Qt::Key_Space:
        // The preview of the caret file, as file managers show one.
        if (modifiers != Qt::NoModifier || !item)
            return false;
        // Points the app's preview at the caret item first, so the popup shows that item even if
        // no selection signal has arrived.
        onCurrentItemChanged(item);
        if (CKestServerAdminApp* app = KestApp())
            app->ShowPopupPreview();
        break;
    default:
        // Unhandled keys, such as the arrows, return false, and keyPressEvent hands them to
        // QTreeWidget.
        return false;
    }
    // A command's look waits, and what the wait dispatches may take the tree away.
    if (!self)
        return true;
    // The caret, found again by its index, is made current and scrolled to. If the command deleted
    // it, the index is invalid and the selection is left alone.
    if (QTreeWidgetItem* again = caret.isValid() ? itemFromIndex(caret) : nullptr) {
        if (again != currentItem())
            setCurrentItem(again);
        scrollToItem(again);
    }
    viewport()->update();
    return true;
}

void kestLocalCTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// Ids come from ShowContextMenu. Several commands take m_nContext; Initialize resets it to 0 and
// nothing in this file changes it.
void kestLocalCTreeCtrl::OnCommand(int command)
{
    if (!m_pCommands)
        return;
    switch (command) {
    case kestLocalServerAdminTreeCmds::kCommandOpen:
        m_pCommands->OpenSelectedItems();
        break;
    case kestLocalServerAdminTreeCmds::kCommandAddToVault:
        m_pCommands->OnCommand40021(m_nContext);
        break;
    case kestLocalServerAdminTreeCmds::kCommandGetLatest:
        m_pCommands->OnCommand40020(m_nContext);
        break;
    case kestLocalServerAdminTreeCmds::kCommandAddToBulkLoad:
        m_pCommands->AddSelectionToBulkLoad();
        break;
    case kestLocalServerAdminTreeCmds::kCommand40010:
        m_pCommands->OnCommand40010(m_nContext);
        break;
    case kestLocalServerAdminTreeCmds::kCommandRefresh:
        m_pCommands->Refresh(false);
        break;
    case kestLocalServerAdminTreeCmds::kCommandCompare:
        m_pCommands->CompareWithVault();
        break;
    case kestLocalServerAdminTreeCmds::kCommandRefreshStates:
        m_pCommands->RefreshVaultStates(m_nContext);
        break;
    case kestLocalServerAdminTreeCmds::kCommand40059:
        m_pCommands->OnCommand40059(m_nContext);
        break;
    // Unknown ids are ignored.
    default:
        break;
    }
}

// --- mouse

void kestLocalCTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // The right button only opens the menu; the selection stays.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void kestLocalCTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A folders-only tree gets only Qt's own double-click handling.
    if (m_pCommands && !m_bFoldersOnly) {
        const QPoint point = event->position().toPoint();
        // The double-click's look waits with the window's events running,
        // which may take the tree away.
        const QPointer<kestLocalCTreeCtrl> self(this);
        m_pCommands->OnDoubleClick(int(event->modifiers()), point.x(), point.y());
        if (!self)
            return;
    }
    // The base handler still runs, so a double-click also expands or collapses the row as Qt does
    // by default.
    QTreeWidget::mouseDoubleClickEvent(event);
}

void kestLocalCTreeCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // A folders-only tree shows no menu; the event is left unaccepted.
    if (!m_pCommands || m_bFoldersOnly)
        return;
    // The event comes through the viewport, in its coordinates.
    const QPoint point = event->pos();
    // The menu's look waits with the window's events running, which may
    // take the tree away.
    const QPointer<kestLocalCTreeCtrl> self(this);
    // A returned id above 0 is run through OnCommand once the menu has closed and the tree is
    // known to be alive.
    const int command = m_pCommands->ShowContextMenu(0, point.x(), point.y(), false);
    if (!self)
        return;
    if (command > 0)
        OnCommand(command);
    event->accept();
}

// --- expanding: the commands fill a level before the control shows it

void kestLocalCTreeCtrl::onItemExpanded(QTreeWidgetItem* item)
{
    if (!m_pCommands)
        return;
    // While the commands' guard is set, the expansion goes straight through: the commands are told
    // at once and no look is queued.
    if (uiFileExplorerKestCommonTreeCmds_c::IsExpansionGuardSet()) {
        tellExpanded(item);
        return;
    }
    // The view goes on with its own expansion once this returns, so the
    // look, whose wait runs the window's events (which may delete the tree
    // and its dialog), comes from a queued call: the item stays closed
    // until its level answers.
    {
        const QSignalBlocker blocker(this);
        // Blocked so that closing the item does not reach onItemCollapsed.
        item->setExpanded(false);
    }
    // The item is captured as a persistent index, so nothing opens if the item is gone by the time
    // the call runs. The tree is the call's context, so the call is dropped if the tree is deleted
    // first.
    QMetaObject::invokeMethod(
        this,
        [this, index = QPersistentModelIndex(indexFromItem(item))] {
            if (QTreeWidgetItem* asked = itemFromIndex(index))
                OpenItem(asked);
        },
        Qt::QueuedConnection);
}

bool kestLocalCTreeCtrl::OpenItem(QTreeWidgetItem* item)
{
    if (!item || !m_pCommands)
        return false;
    // An item that is already open answers true without a look.
    if (item->isExpanded())
        return true;
    qvTreeViewNotify notify;
    notify.action = TVE_EXPAND;
    notify.itemNew = item;
    long kept = 0;
    // Checked after the commands return, to learn whether the look's wait took the item or the
    // tree away.
    const kestHeldTreeItem held(item, this);
    // A nonzero `kept` means the commands keep the item closed.
    m_pCommands->OnItemExpanding(notify, &kept);
    // A folder that did not answer its look stays closed; one that the
    // look's wait took away, the tree with it, is not touched again.
    if (held.IsGone() || kept)
        return false;
    {
        const QSignalBlocker blocker(this);
        // Blocked so that opening the item does not reach onItemExpanded, which would close it and
        // queue another open.
        item->setExpanded(true);
    }
    tellExpanded(item);
    return true;
}

// Expansion and collapse share OnItemExpanded and differ only in the notify's action.
void kestLocalCTreeCtrl::tellExpanded(QTreeWidgetItem* item)
{
    qvTreeViewNotify notify;
    notify.action = TVE_EXPAND;
    notify.itemNew = item;
    m_pCommands->OnItemExpanded(notify, nullptr);
}

// A collapse needs no look: the commands are told directly with TVE_COLLAPSE.
void kestLocalCTreeCtrl::onItemCollapsed(QTreeWidgetItem* item)
{
    if (!m_pCommands)
        return;
    qvTreeViewNotify notify;
    notify.action = TVE_COLLAPSE;
    notify.itemNew = item;
    m_pCommands->OnItemExpanded(notify, nullptr);
}

void kestLocalCTreeCtrl::onCurrentItemChanged(QTreeWidgetItem* current)
{
    // The popup preview shows the file selected here.
    CKestServerAdminApp* app = KestApp();
    if (!app || !current || m_bFoldersOnly)
        return;
    // The preview refreshes only when the item or the tree changed. Pressing Space twice on the
    // same row refreshes once, yet still shows the popup both times.
    const bool moved = app->m_hPreviewItem != current || app->m_pPreviewLocalTree != this;
    app->m_pPreviewTree = this;
    app->m_pPreviewLocalTree = this;
    app->m_hPreviewItem = current;
    if (moved)
        app->RefreshPopupPreview();
}

// --- dragging

bool kestLocalCTreeCtrl::BeginDrag(QTreeWidgetItem* item, Qt::KeyboardModifiers modifiers)
{
    CKestServerAdminApp* app = KestApp();
    // With the app's Ctrl-to-drag setting on, a drag without Ctrl never starts.
    if (app && app->m_bCtrlKeyDragDrop && !(modifiers & Qt::ControlModifier))
        return false;
    if (!item || !m_pCommands)
        return false;
    const int kind = m_pCommands->GetItemKind(item);
    // Only file items are dragged; folders never are.
    if (kind != kKindFile && kind != kKindFileByPath)
        return false;
    setCurrentItem(item);
    const QString path = m_pCommands->GetItemPath(item, false);
    QMimeData* data = kestLocalDragData::MakeFileDrag(path);
    // Marks the drag as local. The drop target accepts only vault drags, so this tree refuses its
    // own files.
    if (app)
        app->m_bVaultDrag = false;
    if (dragRunner()) {
        dragRunner()(this, data);
        return true;
    }
    // Parented to the tree. QDrag takes the mime data, and exec blocks until the drop ends.
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    return true;
}

void kestLocalCTreeCtrl::startDrag(Qt::DropActions)
{
    // The supported actions are ignored: the current item is dragged with the live modifiers.
    BeginDrag(currentItem(), QApplication::keyboardModifiers());
}

namespace {

// The drop target reads only MK_CONTROL, so no other modifier is mapped.
int keyStateOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ControlModifier) ? MK_CONTROL : 0;
}

// Move wins over copy, and copy over link: a copy-plus-move effect becomes MoveAction.
Qt::DropAction actionOf(int effect)
{
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

int effectOf(Qt::DropActions actions)
{
    return ((actions & Qt::CopyAction) ? DROPEFFECT_COPY : 0) |
           ((actions & Qt::MoveAction) ? DROPEFFECT_MOVE : 0) |
           ((actions & Qt::LinkAction) ? DROPEFFECT_LINK : 0);
}

} // namespace

void kestLocalCTreeCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    // The target decides from the app's vault-drag flag and Ctrl alone.
    const int effect = m_dropTarget.OnDragEnter(event->mimeData(), keyStateOf(event->modifiers()),
                                                event->position().toPoint());
    // Accepted in any case, so the moves that scroll and expand keep coming.
    event->setDropAction(effect ? actionOf(effect) : Qt::IgnoreAction);
    event->accept();
}

void kestLocalCTreeCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    // Ignoring refuses a drop at this point only. The enter was accepted, so moves keep arriving
    // and scrolling and hover expansion go on.
    const int effect = m_dropTarget.OnDragOver(keyStateOf(event->modifiers()), event->position().toPoint());
    if (effect) {
        event->setDropAction(actionOf(effect));
        event->accept();
    } else {
        event->ignore();
    }
}

void kestLocalCTreeCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropTarget.OnDragLeave();
    event->accept();
}

void kestLocalCTreeCtrl::dropEvent(QDropEvent* event)
{
    // The proposed action is passed as the default effect and the possible actions as the allowed
    // ones.
    const int answer = m_dropTarget.OnDropEx(event->mimeData(), effectOf(event->proposedAction()),
                                             effectOf(event->possibleActions()), event->position().toPoint());
    // A drop the target reported as an error is ignored, so the source sees that no drop took
    // place. kDropDone and kDropOnItself are accepted.
    if (answer == kestLocalCTreeCtrlDropTarget::kDropReported) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}
