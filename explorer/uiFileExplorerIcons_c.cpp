/*
 * Keeps the local tree's image list and decides which image each item shows. BuildLists fills the
 * main list from the program's bitmaps, puts the desktop's icons in the program and drawing slots,
 * adds spare slots and preloads common types; until it has run, every IconFor call leaves its
 * outputs untouched. Look-ups go by lower-cased dotted extension through the icon store, which
 * maps a type to a slot. A type the store lacks is asked of the shell icon source once: a known
 * icon goes into the next free slot, while an unknown one puts the type in a set of unknown
 * extensions, which then shows the plain file image. IconForPidl puts a small cache of recent
 * answers in front of the store and drops it whenever the store's change count moves.
 */
#include "explorer/uiFileExplorerIcons_c.h"

#include "app/CKestServerAdminApp.h"
#include "platform/MountTable.h"
#include "platform/ShellNamespace.h"
#include "platform/ui/ResourceBitmap.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QFile>
#include <QVarLengthArray>

#include <algorithm>

namespace {

// Passed with the program's bitmaps as their mask colour, so pixels of this colour are left
// see-through in the image lists.
const QColor kMaskColour(128, 0, 128);

// One source shared by every instance in the process. A constructor copies it, so a later
// SetDefaultShellIconSource reaches only objects made after it, while ReplaceIconIfKnown and
// SetIconFromFile read it on each call.
uiFileExplorerIcons_c::ShellIconSource& defaultSource()
{
    static uiFileExplorerIcons_c::ShellIconSource source;
    return source;
}

// The extensions that always show the program's own images.
struct FixedExtension
{
    const char* extension;
    int index;
};
// Put in the store by setExtensionTable, so these types never reach the shell source; the .exe,
// .dwg and .dxf slots still get desktop icons from SetFixedIcons where the desktop has them.
constexpr FixedExtension kFixedExtensions[] = {
    {".tvrasm", uiFileExplorerIcons_c::kAssemblyImage},
    {".tvrprt", uiFileExplorerIcons_c::kPartImage},
    {".tvrdrw", uiFileExplorerIcons_c::kDrawingImage},
    {".tvrlfp", uiFileExplorerIcons_c::kLibraryFeatureImage},
    {".tvrdrt", uiFileExplorerIcons_c::kDrawingTemplateImage},
    {".prtdot", uiFileExplorerIcons_c::kPartImage},
    {".asmdot", uiFileExplorerIcons_c::kAssemblyImage},
    {".drwdot", uiFileExplorerIcons_c::kDrawingImage},
    {".exe", uiFileExplorerIcons_c::kProgramImage},
    {".dwg", uiFileExplorerIcons_c::kDwgImage},
    {".dxf", uiFileExplorerIcons_c::kDxfImage},
};
// Entered only while the short-extension option is on; SetShortCadExtensions adds or drops them at
// run time.
constexpr FixedExtension kShortCadExtensions[] = {
    {".asm", uiFileExplorerIcons_c::kAssemblyImage},
    {".prt", uiFileExplorerIcons_c::kPartImage},
    {".drw", uiFileExplorerIcons_c::kDrawingImage},
    {".lfp", uiFileExplorerIcons_c::kLibraryFeatureImage},
    {".drt", uiFileExplorerIcons_c::kDrawingTemplateImage},
};

// The text of a name from its last dot on, lower-cased; empty without a dot.
QString dottedExtension(const QString& name)
{
    // Example: "Report.Final.PDF" gives ".pdf", and "Makefile" gives an empty string.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

using KeyBuffer = QVarLengthArray<QChar, 32>;

// The same, for a look-up only: an extension of plain letters is lowered
// into `buffer` and the text only views it, so a known type costs no
// allocation. Never to be stored.
QString dottedExtensionToLookUp(const QString& name, KeyBuffer& buffer)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QStringView extension = QStringView(name).sliced(dot);
    // Any character outside ASCII sends the name to dottedExtension, whose full Unicode lowering
    // the ASCII-only loop below cannot do.
    for (const QChar c : extension)
        if (c.unicode() >= 0x80)
            return dottedExtension(name);
    // Example: "Plan.TxT" fills the buffer with ".txt"; the buffer's 32 inline characters hold
    // most extensions without a heap allocation.
    buffer.resize(extension.size());
    std::transform(extension.begin(), extension.end(), buffer.begin(), [](QChar c) {
        return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
    });
    // The returned text points into `buffer`, so it becomes invalid once the buffer is resized or
    // goes out of scope.
    return QString::fromRawData(buffer.constData(), buffer.size());
}

// Either pointer may be null, for a caller that wants only one of the two images.
void setBoth(int* image, int* selectedImage, int index)
{
    if (image)
        *image = index;
    if (selectedImage)
        *selectedImage = index;
}

} // namespace

void uiFileExplorerIcons_c::SetDefaultShellIconSource(ShellIconSource source)
{
    defaultSource() = std::move(source);
}

// Returns 1 when slot `index` of `list` took the icon. It returns 0 for no list, a null icon, or a
// `systemIndex` equal to the name of the icon the source gives for the probe name, which marks an
// unknown type.
int uiFileExplorerIcons_c::ReplaceIconIfKnown(CImageList* list, const QIcon& icon, int index,
                                              const QString& systemIndex)
{
    if (!list || icon.isNull())
        return 0;
    const ShellIconSource& source = defaultSource();
    // Worked out again on every call, from the default source or, without one, from the
    // application's shell icons, using the same probe name as probeUnknownIcon.
    const QIcon unknown = source ? source(QStringLiteral("testforunknownicon"), 0)
                                 : CKestServerAdminApp::DefaultShellIcon(QStringLiteral("testforunknownicon"), 0);
    // An empty `systemIndex` skips this check, so an icon without a name is placed whenever the
    // list takes it.
    if (!systemIndex.isEmpty() && systemIndex == unknown.name())
        return 0;
    return list->Replace(index, icon) ? 1 : 0;
}

// Passes the icon's own name as `systemIndex`, so an unknown-type icon leaves slot `index` as it
// was.
int uiFileExplorerIcons_c::SetIconFromFile(CImageList* list, const QString& path, int index)
{
    // The icon of the path as an ordinary file: by its type, without a look at it.
    const ShellIconSource& source = defaultSource();
    const QIcon icon = source ? source(path, 0) : CKestServerAdminApp::DefaultShellIcon(path, 0);
    return ReplaceIconIfKnown(list, icon, index, icon.name());
}

// Only `pidl` decides the answer; the two strings just have to be non-empty. The item is bound
// from the desktop folder and counts when its class id matches kCadShellFolderClass, ignoring
// case; a failed bind gives false.
bool uiFileExplorerIcons_c::IsCadShellFolder(const QString& first, const QString& second, const Pidl& pidl)
{
    if (first.isEmpty() || second.isEmpty() || pidl.isNull())
        return false;
    const ShellFolder desktop(ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DESKTOP));
    const std::unique_ptr<ShellFolder> folder = desktop.BindToObject(pidl);
    return folder && folder->ClassId().compare(QLatin1String(kCadShellFolderClass), Qt::CaseInsensitive) == 0;
}

// BuildLists runs each of these through IconForName with the extension as both name and path.
// Before the tree first shows such files, each type the desktop knows has a slot and each it does
// not is in the unknown set.
const QStringList& uiFileExplorerIcons_c::PreloadExtensions()
{
    static const QStringList extensions = {
        ".txt", ".doc", ".xls", ".ppt", ".bmp", ".gif", ".jpg", ".jpeg", ".dll",  ".kest", ".rtf", ".igs",
        ".log", ".bat", ".com", ".sys", ".bat", ".qvj", ".pdf", ".ini",  ".wav",  ".hlp",  ".cnt", ".cag",
        ".gid", ".bak", ".tmp", ".asp", ".wri", ".dir", ".pl",  ".tif",  ".tiff", ".cab",  ".inf", ".rtl",
        ".bin", ".ins", ".drv", ".xpr", ".zip", ".ttf", ".fon", ".ico",  ".psd",  ".wmf",  ".ani", ".bsc",
        ".h",   ".c",   ".cpp", ".oca", ".cur", ".scp", ".diz", ".prn",  ".mpg",  ".mpeg", ".avi", ".mp3",
        ".mov", ".qt",  ".ra",  ".scr", ".av",  ".snd", ".tlb", ".xml"};
    return extensions;
}

// The background is the application palette's Base colour at construction; BuildLists paints both
// lists with it.
uiFileExplorerIcons_c::uiFileExplorerIcons_c(int cadBitmapImages, int)
    : m_store(std::make_unique<uiFileExplorerIconStore_c>()), m_cadBitmapImages(cadBitmapImages),
      m_background(QApplication::palette().color(QPalette::Base)), m_source(defaultSource())
{
    // Falls back to the application's shell icons when no default source was set.
    if (!m_source)
        m_source = &CKestServerAdminApp::DefaultShellIcon;
}

uiFileExplorerIcons_c::~uiFileExplorerIcons_c()
{
    m_mainList.DeleteImageList();
    m_secondList.DeleteImageList();
    m_driveRoots.clear();
}

QIcon uiFileExplorerIcons_c::shellIcon(const QString& nameOrPath, int kind) const
{
    return m_source ? m_source(nameOrPath, kind) : QIcon();
}

// A null icon, or one named like the probe's answer, counts as unknown; while m_unknownIconName is
// empty, only null icons do.
bool uiFileExplorerIcons_c::isUnknown(const QIcon& icon) const
{
    return icon.isNull() || (!m_unknownIconName.isEmpty() && icon.name() == m_unknownIconName);
}

// Must run before any IconFor call can answer, and its steps depend on their order, as noted
// below.
void uiFileExplorerIcons_c::BuildLists(int fileBitmapId, int mainBitmapId, int stateBitmapId)
{
    m_mainList.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0);
    m_secondList.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0);
    m_mainList.SetBkColor(m_background);
    m_secondList.SetBkColor(m_background);
    m_mainList.AddBitmap(unsigned(mainBitmapId), kMaskColour);
    // Only the low 16 bits of the state bitmap id are used; when they are zero and overlay mode is
    // off, the second list gets no state images.
    const int stateId = stateBitmapId & 0xFFFF;
    // In overlay mode, main-list images 1 to 5 become overlay images 1 to 5 instead.
    if (m_overlayMode == 1) {
        for (int i = 1; i <= 5; ++i)
            m_mainList.SetOverlayImage(i, i);
    } else if (stateId != 0) {
        m_secondList.AddBitmap(unsigned(stateId), kMaskColour);
    }
    m_mainList.AddBitmap(unsigned(fileBitmapId), kMaskColour);
    // Kept before SetFixedIcons can put desktop icons in these slots, so SetDrawingIcons can
    // restore the program's own when the desktop has none.
    m_dwgIcon = m_mainList.ExtractIcon(kDwgImage);
    m_dxfIcon = m_mainList.ExtractIcon(kDxfImage);
    // Probed before any ReplaceIconAt call, since that function refuses icons by the name found
    // here.
    probeUnknownIcon();
    // With the option on, two of the program's own bitmaps take the part and assembly slots.
    if (m_cadBitmapImages) {
        ReplaceWithBitmap(12, kPartImage);
        ReplaceWithBitmap(26, kAssemblyImage);
    }
    SetFixedIcons();
    // Everything so far is in use, so AddIcon places new icons right after the last image.
    m_lastUsed = m_mainList.GetImageCount() - 1;
    // Example: with 60 images, m_lastUsed is 59 and m_lastSlot becomes 59 + kSpareImages, the room
    // AddIcon fills before it must grow the list.
    m_mainList.SetImageCount(m_mainList.GetImageCount() + kSpareImages);
    m_lastSlot = m_mainList.GetImageCount() - 1;
    if (m_overlayMode == 1)
        for (unsigned int id : {7650u, 7651u, 7652u})
            m_secondList.AddBitmap(id, Qt::white);
    listDriveRoots();
    // Set before the preload below, which goes through IconForName and would return at once while
    // this is false. setExtensionTable also runs first, so fixed types are never asked of the
    // shell.
    m_ready = true;
    setExtensionTable();
    for (const QString& extension : PreloadExtensions())
        IconForName(extension, extension, nullptr, nullptr, 1);
}

// A source whose unknown icon has no name leaves m_unknownIconName empty, and then only null icons
// count as unknown.
void uiFileExplorerIcons_c::probeUnknownIcon()
{
    const QIcon icon = shellIcon(QStringLiteral("testforunknownicon"), 0);
    m_unknownIconName = icon.isNull() ? QString() : icon.name();
}

// From the mount table alone: asking each volume, as the toolkit's list of
// volumes does, would hold the window on one that does not answer.
void uiFileExplorerIcons_c::listDriveRoots()
{
    // Each mount whose type and folder mark it as a volume adds its cleaned, upper-cased folder
    // once; the first field is ignored.
    MountTable::ForEachMount(MountTable::Read(MountTable::TablePath()),
                             [this](QByteArrayView, QByteArrayView folder, QByteArrayView type) {
                                 const QString clean =
                                     QDir::cleanPath(QFile::decodeName(MountTable::Unescaped(folder)));
                                 if (!MountTable::IsVolume(MountTable::Unescaped(type), clean))
                                     return;
                                 // Example: the folder "/mnt/data/" is cleaned to "/mnt/data" and
                                 // kept as "/MNT/DATA".
                                 const QString root = clean.toUpper();
                                 if (!m_driveRoots.contains(root))
                                     m_driveRoots << root;
                             });
}

// Each SetIndex here raises the store's change count, which also empties IconForPidl's recent
// cache.
void uiFileExplorerIcons_c::setExtensionTable()
{
    for (const FixedExtension& fixed : kFixedExtensions)
        m_store->SetIndex(QLatin1String(fixed.extension), fixed.index);
    if (m_shortCadExtensions)
        for (const FixedExtension& fixed : kShortCadExtensions)
            m_store->SetIndex(QLatin1String(fixed.extension), fixed.index);
}

// Takes effect on the store at once, and each add or removal drops IconForPidl's recent cache.
// setExtensionTable reads the flag on a later build.
void uiFileExplorerIcons_c::SetShortCadExtensions(int on)
{
    m_shortCadExtensions = on;
    for (const FixedExtension& fixed : kShortCadExtensions) {
        if (on)
            m_store->SetIndex(QLatin1String(fixed.extension), fixed.index);
        else
            m_store->RemoveExtension(QLatin1String(fixed.extension));
    }
}

// Returns 1 when the main list took the icon in slot `index`. An unknown icon is never placed,
// even when forced, and the two folder slots change only when forced.
int uiFileExplorerIcons_c::ReplaceIconAt(const QIcon& icon, int index, bool forced)
{
    if (isUnknown(icon))
        return 0;
    if (!forced && (index == kFolderImage || index == kOpenFolderImage))
        return 0;
    return m_mainList.Replace(index, icon) ? 1 : 0;
}

// Returns the new slot, or -1 when the list cannot grow or the icon was refused.
int uiFileExplorerIcons_c::AddIcon(const QIcon& icon)
{
    // Full: the list grows to the used count plus kGrowth. Example: with slots 0 to 99 in use, the
    // list is asked for 100 + kGrowth images, and m_lastSlot moves to the new last one.
    if (m_lastUsed >= m_lastSlot) {
        if (m_mainList.SetImageCount(m_lastUsed + 1 + kGrowth))
            m_lastSlot = m_mainList.GetImageCount() - 1;
    }
    // The list did not grow, so there is no slot to give.
    if (m_lastUsed >= m_lastSlot)
        return -1;
    ++m_lastUsed;
    return ReplaceIconAt(icon, m_lastUsed, false) ? m_lastUsed : -1;
}

// Gives the slot for `key`, adding the icon and recording it in the store. An unknown icon or a
// full list gives the plain file image, but only an unknown icon with a dotted key is remembered
// as unknown, so a full list is asked again next time.
int uiFileExplorerIcons_c::addForKey(const QIcon& icon, const QString& key)
{
    if (isUnknown(icon)) {
        // An extension the desktop has no icon for is not asked about again
        // in this run: a folder of thousands of such files would ask for each.
        if (key.startsWith(QLatin1Char('.')))
            m_unknownExtensions.insert(key);
        return kDefaultFileImage;
    }
    const int index = AddIcon(icon);
    if (index < 0)
        return kDefaultFileImage;
    // From here a look-up of `key` finds this slot without asking the shell.
    m_store->SetIndex(key, index);
    return index;
}

void uiFileExplorerIcons_c::SetIconForExtension(const QString& extension, int index)
{
    ReplaceIconAt(shellIcon(extension, 0), index, false);
}

void uiFileExplorerIcons_c::SetDrawingIcons()
{
    // The desktop's drawing icons where it has them; the program's own stay otherwise.
    if (!ReplaceIconAt(shellIcon(QStringLiteral(".dwg"), 0), kDwgImage, false))
        m_mainList.Replace(kDwgImage, m_dwgIcon);
    if (!ReplaceIconAt(shellIcon(QStringLiteral(".dxf"), 0), kDxfImage, false))
        m_mainList.Replace(kDxfImage, m_dxfIcon);
}

// Run from BuildLists after the file bitmaps are in, so the desktop's icons replace the program's
// in these slots wherever the desktop has them.
void uiFileExplorerIcons_c::SetFixedIcons()
{
    SetIconForExtension(QStringLiteral(".exe"), kProgramImage);
    SetDrawingIcons();
}

// Returns false when the item has no file path or the source gives no icon. Otherwise both folder
// slots are offered the icon, forced, although ReplaceIconAt still refuses an unknown one.
bool uiFileExplorerIcons_c::SetFolderIcons(const Pidl& pidl)
{
    const QString path = ShellNamespace::PathFromIDList(pidl);
    const QIcon icon = path.isEmpty() ? QIcon() : shellIcon(path, 1);
    if (icon.isNull())
        return false;
    ReplaceIconAt(icon, kFolderImage, true);
    ReplaceIconAt(icon, kOpenFolderImage, true);
    return true;
}

// An item with no file path, or an unknown icon, leaves kReplaceableImage as it is.
void uiFileExplorerIcons_c::SetIconFromPidl(const Pidl& pidl)
{
    const QString path = ShellNamespace::PathFromIDList(pidl);
    if (!path.isEmpty())
        ReplaceIconAt(shellIcon(path, 1), kReplaceableImage, false);
}

// A bitmap that fails to load leaves slot `index` unchanged.
void uiFileExplorerIcons_c::ReplaceWithBitmap(int bitmapId, int index)
{
    const QPixmap bitmap = LoadResourceBitmap(unsigned(bitmapId));
    if (!bitmap.isNull())
        m_mainList.Replace(index, QIcon(bitmap));
}

// Appended after every existing image, with white as mask; m_lastUsed and m_lastSlot are not
// updated here.
void uiFileExplorerIcons_c::AddBitmap(int bitmapId)
{
    m_mainList.AddBitmap(unsigned(bitmapId), Qt::white);
}

// `type` 2 means a folder. With 1, a name without an extension falls back to its lower-cased path
// as key; any other value gives such a name the plain file image.
void uiFileExplorerIcons_c::IconForName(const QString& name, const QString& path, int* image,
                                        int* selectedImage, int type)
{
    if (!m_ready)
        return;
    if (type == 2) {
        if (image)
            *image = kFolderImage;
        if (selectedImage)
            *selectedImage = kOpenFolderImage;
        return;
    }
    // Example: "Report.TXT" gives the key ".txt"; "README" with type 1 and path "/Docs/README"
    // gives "/docs/readme".
    QString key = dottedExtension(name);
    if (key.isEmpty()) {
        if (type != 1) {
            setBoth(image, selectedImage, kDefaultFileImage);
            return;
        }
        key = path.toLower();
    }
    // A shortcut gets -1 in both outputs, and the store is not consulted.
    if (key == QLatin1String(".lnk")) {
        setBoth(image, selectedImage, -1);
        return;
    }
    int index = kDefaultFileImage;
    // A type already known to be unknown skips the shell and keeps the plain file image already in
    // `index`.
    if (!m_store->LookupIndex(key, index) && !m_unknownExtensions.contains(key)) {
        // The shell is asked by `name`, kind 0, even when the key is a path; only an empty key,
        // from a type-1 call with neither extension nor path, asks by path.
        const QIcon icon = key.isEmpty() ? shellIcon(path, 1) : shellIcon(name, 0);
        index = addForKey(icon, key);
    }
    setBoth(image, selectedImage, index);
}

void uiFileExplorerIcons_c::IconForFile(const QString& name, const QString& path, int* image,
                                        int* selectedImage)
{
    if (!m_ready)
        return;
    // Unlike IconForName, the unknown set is checked before the store.
    const QString extension = dottedExtension(name);
    int index = -1;
    if (!extension.isEmpty()) {
        if (m_unknownExtensions.contains(extension))
            index = kDefaultFileImage;
        else if (!m_store->LookupIndex(extension, index))
            index = addForKey(shellIcon(name, 0), extension);
    } else {
        // Such a file's look comes from its contents, so it is asked every time.
        index = addForKey(shellIcon(path, 1), path);
    }
    setBoth(image, selectedImage, index);
}

// Works like IconForFile but moves both results on by 9 slots; a null output pointer is left
// alone.
void uiFileExplorerIcons_c::IconForFileShifted(const QString& name, const QString& path, int* image,
                                               int* selectedImage)
{
    if (!m_ready)
        return;
    IconForFile(name, path, image, selectedImage);
    if (image)
        *image += 9;
    if (selectedImage)
        *selectedImage += 9;
}

// Returns the cached slot for `key`, or null. The cache holds only for one value of the store's
// change count: once that count has moved, the cache is emptied and this call misses.
const int* uiFileExplorerIcons_c::recentType(const QString& key)
{
    if (m_recentChanges != m_store->Changes()) {
        m_recentCount = 0;
        m_recentChanges = m_store->Changes();
        return nullptr;
    }
    for (int i = 0; i < m_recentCount; ++i)
        if (m_recentTypes[size_t(i)].key == key)
            return &m_recentTypes[size_t(i)].index;
    return nullptr;
}

// Fills free cache slots in order. Once all are taken, m_recentNext walks them round, so each new
// key replaces the one written longest ago.
void uiFileExplorerIcons_c::rememberType(const QString& key, int index)
{
    // The key may only view a buffer of the caller's: the kept one is a copy.
    const size_t slot = m_recentCount < int(m_recentTypes.size()) ? size_t(m_recentCount++)
                                                                  : m_recentNext++ % m_recentTypes.size();
    // QString(data, size) makes a deep copy, while storing `key` itself would keep a view of the
    // caller's buffer.
    m_recentTypes[slot] = RecentType{QString(key.constData(), key.size()), index};
}

// Answers from the name and `isFolder` only, using `pidl` just to check that it is non-null. The
// checks run in this order: recent cache, store, unknown set, then the shell.
void uiFileExplorerIcons_c::IconForPidl(const QString& name, const Pidl& pidl, int* image, int* selectedImage,
                                        bool isFolder)
{
    if (!m_ready)
        return;
    if (pidl.isNull()) {
        setBoth(image, selectedImage, kDefaultFileImage);
        return;
    }
    // A folder named "plans.txt" is still a folder.
    if (isFolder) {
        IconForName(name, QString(), image, selectedImage, 2);
        return;
    }
    // The image comes from the name alone, never from a look at the file:
    // it may be one whose volume does not answer. A name without a type
    // takes the plain file's.
    if (!name.contains(QLatin1Char('.'))) {
        setBoth(image, selectedImage, kDefaultFileImage);
        return;
    }
    // Must live until the function returns, because `key` views it.
    KeyBuffer buffer;
    const QString key = dottedExtensionToLookUp(name, buffer);
    int index = -1;
    // Every shortcut may point elsewhere, so none is answered from the store.
    const bool shortcut = key == QLatin1String(".lnk");
    // Example: "a.PDF" and then "b.pdf" with no store change between them: the first call finds
    // ".pdf" in the store and caches it, and the second is answered by recentType.
    if (const int* recent = shortcut ? nullptr : recentType(key)) {
        setBoth(image, selectedImage, *recent);
        return;
    }
    if (!shortcut && m_store->LookupIndex(key, index)) {
        rememberType(key, index);
        setBoth(image, selectedImage, index);
        return;
    }
    if (m_unknownExtensions.contains(key)) {
        // Only a change of the store makes such a type known.
        if (!shortcut)
            rememberType(key, kDefaultFileImage);
        setBoth(image, selectedImage, kDefaultFileImage);
        return;
    }
    // The new entry is stored under dottedExtension's own copy rather than `key`, which only views
    // the local buffer.
    setBoth(image, selectedImage, addForKey(shellIcon(name, 0), dottedExtension(name)));
}
