// The images of files, drives and folders in the pages' trees and lists, and
// the vault root's connection image.
#include "app/CKestServerAdminApp.h"

#include "app/controls/kestIconStore.h"
#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTreeWidget>

namespace {

// Fixed indexes into the shared image list for kinds that need no lookup. Icons found at run time
// are appended after m_nLastUsedImage by addShellIcon.
constexpr int kGenericDocumentImage = 22;
constexpr int kProjectImage = 23;
constexpr int kProgramImage = 29;
constexpr int kSplitNameImage = 54;
constexpr int kFolderImage = 30;
constexpr int kOpenFolderImage = 31;
constexpr int kFixedDriveImage = 44;
constexpr int kRemovableDriveImage = 45;
constexpr int kCdRomImage = 46;
constexpr int kConnectedImage = 20;
constexpr int kDisconnectedImage = 21;
// Slots added at once when the free ones are used up.
constexpr int kGrowth = 55;

// A volume on a disk the kernel marks removable (sticks, card readers); a
// partition carries no mark of its own, its disk does.
bool onRemovableDisk(const QByteArray& device)
{
    // Only device nodes are looked up. For example, "/dev/sdb1" becomes "/sys/class/block/sdb1",
    // and the canonical path follows that link into the device tree.
    if (!device.startsWith("/dev/"))
        return false;
    const QString node =
        QFileInfo(QStringLiteral("/sys/class/block/") + QString::fromLocal8Bit(device.mid(5))).canonicalFilePath();
    if (node.isEmpty())
        return false;
    // The partition's own folder is tried first, then its parent, which is the disk's folder. The
    // first readable "removable" file decides, and only a "1" counts as removable.
    for (const QString& folder : {node, QFileInfo(node).path()}) {
        QFile mark(folder + QStringLiteral("/removable"));
        if (mark.open(QIODevice::ReadOnly))
            return mark.read(8).trimmed() == "1";
    }
    return false;
}

// A path that is the root of a mounted volume stands for a drive. The
// mount table says which, and of what kind, without asking the volume: one
// that does not answer would hold the window.
int driveImage(const QString& path)
{
    // Both sides are cleaned, so "/mnt/usb/" matches a mount recorded as "/mnt/usb".
    const QString clean = QDir::cleanPath(path);
    bool mounted = false;
    QByteArray type;
    QByteArray device;
    // Of several mounts on one folder, the last made shows.
    MountTable::ForEachMount(MountTable::Read(MountTable::TablePath()),
                             [&](QByteArrayView source, QByteArrayView folder, QByteArrayView kind) {
                                 if (QDir::cleanPath(QFile::decodeName(MountTable::Unescaped(folder))) != clean)
                                     return;
                                 // Each match overwrites the type and device, so the last matching
                                 // entry in the table decides.
                                 mounted = true;
                                 type = MountTable::Unescaped(kind);
                                 device = MountTable::Unescaped(source);
                             });
    // -1 means the path is not the root of a mount, and the caller goes on to the shell icon.
    if (!mounted)
        return -1;
    // Optical file systems show the CD image whatever the device is.
    if (type == "iso9660" || type == "udf")
        return kCdRomImage;
    if (onRemovableDisk(device))
        return kRemovableDriveImage;
    return kFixedDriveImage;
}

} // namespace

// Kind 1 asks about a real file or folder and gives a null icon when it is missing. Every other
// kind judges the name by its extension alone.
QIcon CKestServerAdminApp::DefaultShellIcon(const QString& nameOrPath, int kind)
{
    if (kind == 1) {
        const QFileInfo info(nameOrPath);
        return info.exists() ? QFileIconProvider().icon(info) : QIcon();
    }
    // The name need not exist: its type follows from its extension alone,
    // and a type of its own is what earns an icon of its own.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(nameOrPath, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QIcon();
    // The specific theme icon is tried first, then the generic one for the type. A null icon means
    // the theme has neither.
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}

// Kind 2 is always a folder. For any other kind, the cache key is the lower-cased extension (for
// example, "Report.PDF" gives ".pdf"), or the whole path for kind 1 when the name has no dot. The
// key is tried in the icon store, then in the drive check, then through the shell source. A new
// icon is added to the list and stored under the key.
void CKestServerAdminApp::GetFileIconIndex(const QString& name, const QString& path, int& image, int& selected,
                                           int kind)
{
    if (kind == 2) {
        image = kFolderImage;
        selected = kOpenFolderImage;
        return;
    }
    // The generic document image is the answer whenever nothing better is found, including a name
    // without a dot when kind is not 1.
    image = selected = kGenericDocumentImage;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString key;
    if (dot >= 0)
        key = name.mid(dot);
    else if (kind == 1)
        key = path;
    else
        return;
    key = key.toLower();
    if (key == QLatin1String(".lnk")) {
        // Shortcuts get -1 for both images.
        image = selected = -1;
        return;
    }
    if (m_pIconStore) {
        const int stored = m_pIconStore->GetIndex(key);
        if (stored != -1) {
            image = selected = stored;
            return;
        }
    }
    const ShellIconSource source = shellIconSource();
    QIcon icon;
    if (kind == 1) {
        // Drive images are not put in the icon store, so each call for a path that is not cached
        // reads the mount table again.
        const int drive = driveImage(path);
        if (drive != -1) {
            image = selected = drive;
            return;
        }
        icon = source(path, 1);
    } else {
        icon = source(name, 0);
    }
    // With no icon from the source, both images stay generic and nothing is cached.
    if (icon.isNull())
        return;
    image = selected = addShellIcon(key, icon);
}

// Kind 0 judges the name by its extension only. The selected image is dropped.
int CKestServerAdminApp::GetFileNameIconIndex(const QString& name)
{
    int image = 0, selected = 0;
    GetFileIconIndex(name, name, image, selected, 0);
    return image;
}

int CKestServerAdminApp::GetEntryIconIndex(const kestTreeItem& entry)
{
    // Projects and split names have fixed images, a name with no dot is generic and ".exe" is a
    // program. Any other extension goes through the same store, shell source and cache as
    // GetFileIconIndex.
    if (entry.Kind() == kestTreeItem::kKindProject)
        return kProjectImage;
    if (entry.Kind() == kestTreeItem::kKindSplitName)
        return kSplitNameImage;
    const QString name = entry.Name();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return kGenericDocumentImage;
    const QString key = name.mid(dot).toLower();
    if (key == QLatin1String(".exe"))
        return kProgramImage;
    if (m_pIconStore) {
        const int stored = m_pIconStore->GetIndex(key);
        if (stored != -1)
            return stored;
    }
    const QIcon icon = shellIconSource()(name, 0);
    return icon.isNull() ? kGenericDocumentImage : addShellIcon(key, icon);
}

// The overlay index adds up three parts: the ownership state for the admin user, plus 6 when
// State1 is 0 or 3, plus 3 when the link flag is set. For example, ownership 1, state 3 and a link
// give 10. False, with nothing set, when any pointer is null or the item belongs to another tree.
bool CKestServerAdminApp::SetTreeItemOverlay(QTreeWidget* tree, QTreeWidgetItem* item, const kestTreeItem* node)
{
    if (!tree || !item || !node || item->treeWidget() != tree)
        return false;
    int overlay = node->GetOwnershipState(m_strAdminUser);
    const qint32 state = node->State1();
    if (state == 0 || state == 3)
        overlay += 6;
    if (node->LinkFlag1())
        overlay += 3;
    item->setData(0, kTreeOverlayRole, overlay);
    return true;
}

CKestServerAdminApp::ShellIconSource CKestServerAdminApp::shellIconSource() const
{
    // A source injected into m_shellIconSource wins, and DefaultShellIcon is the fallback.
    return m_shellIconSource ? m_shellIconSource : ShellIconSource(&DefaultShellIcon);
}

// When the used slots reach the last slot, the list grows by kGrowth. For example, used 60 and
// last slot 60 give a count of 115, a last slot of 114, and the next icon at 61. Without a created
// list, or when growing failed, the generic image is returned and nothing is stored.
int CKestServerAdminApp::addShellIcon(const QString& key, const QIcon& icon)
{
    if (!m_imageList2.IsCreated())
        return kGenericDocumentImage;
    if (m_nLastUsedImage >= m_nLastSlotImage) {
        m_imageList2.SetImageCount(m_nLastUsedImage + kGrowth);
        m_nLastSlotImage = m_imageList2.GetImageCount() - 1;
    }
    if (m_nLastUsedImage >= m_nLastSlotImage)
        return kGenericDocumentImage;
    ++m_nLastUsedImage;
    m_imageList2.Replace(m_nLastUsedImage, icon);
    if (m_pIconStore)
        m_pIconStore->SetIndex(key, m_nLastUsedImage);
    return m_nLastUsedImage;
}

void CKestServerAdminApp::UpdateConnectionState(QTreeWidget* tree, bool connected)
{
    // Acts only on a change: either a report of connected while the connection is marked lost, or
    // a report of disconnected while it is not. The flag is updated even when no tree is given.
    if (connected != m_bConnectionLost)
        return;
    m_bConnectionLost = !connected;
    if (!tree)
        return;
    const int image = connected ? kConnectedImage : kDisconnectedImage;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tree->topLevelItem(i);
        // The item's data holds the tree record's address as an integer. Only the first top-level
        // item whose record is a vault root gets the new image.
        const auto* record = reinterpret_cast<const kestTreeItem*>(item->data(0, kTreeItemDataRole).value<quintptr>());
        if (!record || record->Kind() != kVaultRootId)
            continue;
        item->setData(0, kTreeImageRole, image);
        item->setIcon(0, m_imageList2.ExtractIcon(image));
        return;
    }
}
