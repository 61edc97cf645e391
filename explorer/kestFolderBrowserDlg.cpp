#include "explorer/kestFolderBrowserDlg.h"

#include "app/CKestServerAdminApp.h"
#include "explorer/BrowseForFolder.h"
#include "explorer/kestHeldTreeItem.h"
#include "explorer/kestLocalCTreeCtrl.h"
#include "explorer/kestLocalServerAdminTreeCmds.h"
#include "platform/MessageBox.h"
#include "platform/ShellNamespace.h"
#include "platform/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

namespace {

enum : unsigned int
{
    kBrowserNoFolderString = 10060,
    kBrowserNotAnsweringString = 10061,
    kBrowserNoPathString = 10062,
    kBrowserNewFolderName = 10063,
    kBrowserNewFolderFailed = 10064,
    kBrowserNewFolderNoPlace = 10065,
    kBrowserMakingFolder = 10066,
};

// Beyond this many folders of the same new name, the user names one.
constexpr int kBrowserMostNewNames = 100;

QString browserText(unsigned int id)
{
    return CKestServerAdminApp::LoadString(id);
}

bool folderCovers(const QString& folder, const QString& path)
{
    if (folder == path)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

} // namespace

kestFolderBrowserDlg::kestFolderBrowserDlg(QWidget* owner, QString start, QString title, bool newFolder)
    : CDialog(IDD, nullptr), m_owner(owner), m_start(std::move(start)), m_title(std::move(title)),
      m_newFolder(newFolder)
{
    OnCommand(kNewFolder, [this] { OnNewFolder(); });
}

kestFolderBrowserDlg::~kestFolderBrowserDlg()
{
    // The tree goes first, and untold: its items' going changes its
    // selection, which this dialog, half gone by then, would hear of.
    if (m_tree) {
        m_tree->disconnect(this);
        delete m_tree.data();
    }
}

bool kestFolderBrowserDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* line = GetDlgItemAs<QLabel>(kTitleLine)) {
        line->setTextFormat(Qt::PlainText);
        line->setText(m_title);
        line->setVisible(!m_title.isEmpty());
    }
    if (QWidget* button = GetDlgItem(kNewFolder))
        button->setVisible(m_newFolder);
    m_tree = kestLocalCTreeCtrl::ReplacePlaceholder(GetDlgItem(kTree));
    if (!m_tree)
        return true;
    m_tree->SetFoldersOnly(true);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) { ShowSelected(current); });
    // The tree's first level is the first look at the volumes, behind its
    // wait; what that wait dispatches may end the dialog, or delete it.
    // Ended, it is set up no further.
    const QPointer<kestFolderBrowserDlg> self(this);
    m_tree->Initialize();
    if (!self || HasEnded())
        return false;
    InitialFolderCallback(this, kBrowseInitialized, m_start);
    if (!self || HasEnded())
        return false;
    if (m_tree && m_tree->topLevelItemCount() > 0 && !m_tree->currentItem())
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
    if (m_owner)
        move(m_owner->window()->geometry().center() - rect().center());
    return true;
}

QString kestFolderBrowserDlg::ItemPath(QTreeWidgetItem* item) const
{
    if (!item || !m_tree || !m_tree->GetCommands())
        return QString();
    return ShellNamespace::PathFromIDList(m_tree->GetCommands()->GetItemPidl(item));
}

void kestFolderBrowserDlg::ShowSelected(QTreeWidgetItem* item)
{
    const QString path = ItemPath(item);
    m_shown = path.isEmpty() && item ? item->text(0) : path;
    SetDlgItemText(kFolderEdit, m_shown);
    if (QWidget* button = GetDlgItem(kNewFolder))
        button->setEnabled(!path.isEmpty());
}

QTreeWidgetItem* kestFolderBrowserDlg::ChildCovering(QTreeWidgetItem* item, const QString& path) const
{
    QTreeWidgetItem* best = nullptr;
    qsizetype bestSize = -1;
    QTreeWidgetItem* computer = nullptr;
    kestLocalServerAdminTreeCmds* commands = m_tree->GetCommands();
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* child = item->child(i);
        const QString childPath = ItemPath(child);
        if (!childPath.isEmpty() && folderCovers(childPath, path) && childPath.size() > bestSize) {
            best = child;
            bestSize = childPath.size();
        }
        if (commands->GetItemKind(child) == kKindMyComputer)
            computer = child;
    }
    // Folders no folder of the desktop holds are reached through their volume.
    return best ? best : computer;
}

bool kestFolderBrowserDlg::Open(QTreeWidgetItem* item)
{
    if (item->isExpanded())
        return true;
    return m_tree->OpenItem(item);
}

bool kestFolderBrowserDlg::SelectPath(const QString& wanted)
{
    if (!m_tree || m_tree->topLevelItemCount() == 0 || wanted.isEmpty() || HasEnded())
        return false;
    const QString path = QDir::cleanPath(wanted);
    const QPointer<kestFolderBrowserDlg> self(this);
    QTreeWidgetItem* item = m_tree->topLevelItem(0);
    // Each level opens through its look, and its wait may end the dialog
    // (with the answer the user chose, which stands), delete it, or take
    // the level away: only what is still there is used, and an ended
    // dialog opens no level more.
    while (ItemPath(item) != path) {
        const kestHeldTreeItem held(item, m_tree);
        const bool opened = Open(item);
        if (!self || HasEnded())
            return false;
        item = held.Get();
        if (!opened || !item)
            break;
        QTreeWidgetItem* child = ChildCovering(item, path);
        if (!child)
            break;
        item = child;
    }
    if (!item)
        return false;
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
    return ItemPath(item) == path;
}

void kestFolderBrowserDlg::OnOK()
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    const QString typed = GetDlgItemText(kFolderEdit).trimmed();
    if (item && typed == m_shown) {
        m_chosen = ItemPath(item);
        EndDialog(IDOK);
        return;
    }
    // A folder typed: a whole path, or one within the folder selected.
    // (A resource's path, which the toolkit counts as whole, is none here.)
    const QString base = ItemPath(item);
    const bool whole = typed.startsWith(QLatin1Char('/'));
    if (typed.isEmpty() || (!whole && base.isEmpty())) {
        Tell(browserText(kBrowserNoPathString));
        return;
    }
    const QString path = QDir::cleanPath(whole ? typed : base + QLatin1Char('/') + typed);
    const QPointer<kestFolderBrowserDlg> self(this);
    const kestFolderLook found = LookAtFolder(this, path);
    // Ended while the look waited, the dialog keeps the answer it was given.
    if (!self || HasEnded())
        return;
    switch (found) {
    case kestFolderLook::Folder:
        m_chosen = path;
        EndDialog(IDOK);
        return;
    case kestFolderLook::NoFolder:
        Tell(browserText(kBrowserNoFolderString).arg(path));
        return;
    case kestFolderLook::NotAnswering:
        Tell(browserText(kBrowserNotAnsweringString).arg(path));
        return;
    case kestFolderLook::GivenUp:
        return;
    }
}

void kestFolderBrowserDlg::OnNewFolder()
{
    QTreeWidgetItem* item = m_tree ? m_tree->currentItem() : nullptr;
    const QString parent = ItemPath(item);
    if (!m_newFolder || parent.isEmpty()) {
        Tell(browserText(kBrowserNewFolderNoPlace));
        return;
    }
    // The folder is made on a thread of its own, which a volume that does
    // not answer holds in place of the window; the first free name of
    // "New folder", "New folder (2)" and so on is taken.
    struct Made
    {
        QString name;
        int error = 0;
    };
    const auto made = std::make_shared<Made>();
    const QString baseName = browserText(kBrowserNewFolderName);
    const QPointer<kestFolderBrowserDlg> self(this);
    const kestHeldTreeItem held(item, m_tree);
    const bool answered = WaitOffThread(browserText(kBrowserMakingFolder).arg(parent), this, [made, parent, baseName] {
        made->error = EEXIST;
        for (int n = 1; n <= kBrowserMostNewNames && made->error == EEXIST; ++n) {
            const QString name = n == 1 ? baseName : QStringLiteral("%1 (%2)").arg(baseName).arg(n);
            const QByteArray native = QFile::encodeName(parent + QLatin1Char('/') + name);
            made->error = ::mkdir(native.constData(), 0777) == 0 ? 0 : errno;
            if (made->error == 0)
                made->name = name;
        }
    });
    if (!self || !answered || HasEnded())
        return;
    if (made->error != 0) {
        Tell(browserText(kBrowserNewFolderFailed).arg(parent, SystemErrorText(made->error)));
        return;
    }
    // The new folder is shown by the level's own listing, through its look.
    QTreeWidgetItem* level = held.Get();
    if (!level)
        return;
    if (level->isExpanded())
        m_tree->GetCommands()->RefreshLevelOf(level, false);
    if (!self)
        return;
    SelectPath(parent + QLatin1Char('/') + made->name);
}

void kestFolderBrowserDlg::Tell(const QString& text)
{
    if (CKestServerAdminApp* app = KestApp())
        app->MsgError(this, text);
}

bool kestFolderBrowserDlg::OnHelpInfo()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(int(IDD));
    return true;
}
