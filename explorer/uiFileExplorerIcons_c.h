#pragma once
// The two image lists of the local file tree and the image of each file.
// The main list starts with the program's own images (bitmap 184, then the
// file bitmap 102, so that the fixed images below keep their numbers) and
// grows by the desktop's icon of every new file type the tree meets; the
// store remembers which image stands for which extension.

#include "explorer/uiFileExplorerIconStore_c.h"
#include "platform/ItemIdList.h"
#include "platform/ui/CImageList.h"

#include <QColor>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class uiFileExplorerIcons_c
{
public:
    // Fixed images of the main list.
    enum : int
    {
        kReplaceableImage = 27,
        kDefaultFileImage = 29,
        kAssemblyImage = 31,
        kPartImage = 32,
        kDrawingImage = 33,
        kLibraryFeatureImage = 34,
        kDrawingTemplateImage = 35,
        kProgramImage = 36,
        kFolderImage = 37,
        kOpenFolderImage = 38,
        kDwgImage = 46,
        kDxfImage = 47,
    };
    // Spare images made when the lists are built, and the growth after.
    static constexpr int kSpareImages = 50;
    static constexpr int kGrowth = 55;

    // The desktop's small icon of a file name, judged by its type alone
    // (kind 0), or of an existing path (kind 1); a null icon when it has none.
    using ShellIconSource = std::function<QIcon(const QString& nameOrPath, int kind)>;
    // The source every icon set made from now on uses; an empty one restores the desktop's.
    static void SetDefaultShellIconSource(ShellIconSource source);

    uiFileExplorerIcons_c(int cadBitmapImages, int unused);
    virtual ~uiFileExplorerIcons_c();
    uiFileExplorerIcons_c(const uiFileExplorerIcons_c&) = delete;
    uiFileExplorerIcons_c& operator=(const uiFileExplorerIcons_c&) = delete;

    // Builds the lists and the store; the low 16 bits of the state bitmap are its id.
    void BuildLists(int fileBitmapId, int mainBitmapId, int stateBitmapId);
    bool IsReady() const { return m_ready; }

    // The image of a shell item (a file-system path's item list), by its
    // name alone; folders always take the folder images, whatever their
    // names hold.
    void IconForPidl(const QString& name, const Pidl& pidl, int* image, int* selectedImage, bool isFolder);
    void IconForFile(const QString& name, const QString& path, int* image, int* selectedImage);
    // IconForFile, both indices raised by 9.
    void IconForFileShifted(const QString& name, const QString& path, int* image, int* selectedImage);
    // By type (2 a folder) and name; type 1 keys a name without a dot by its path.
    void IconForName(const QString& name, const QString& path, int* image, int* selectedImage, int type);

    void SetShortCadExtensions(int on);
    int GetShortCadExtensions() const { return m_shortCadExtensions; }
    void SetOverlayMode(int mode) { m_overlayMode = mode; }
    int GetOverlayMode() const { return m_overlayMode; }

    // The new image's index, or -1 when the list cannot grow.
    int AddIcon(const QIcon& icon);
    // 0 when refused: a missing or unknown-type icon, or the folder images
    // without force; else 1.
    int ReplaceIconAt(const QIcon& icon, int index, bool forced);
    void SetIconForExtension(const QString& extension, int index);
    void SetDrawingIcons();
    void SetFixedIcons();
    bool SetFolderIcons(const Pidl& pidl);
    void SetIconFromPidl(const Pidl& pidl);
    void ReplaceWithBitmap(int bitmapId, int index);
    void AddBitmap(int bitmapId);

    // Free operations on any image list. An icon's system index is the
    // desktop's name for it (empty when it has none, as -1 stood for none).
    // The icon replaces the list's image at index unless it is the icon the
    // desktop gives unknown types (probed anew); 0 when refused, else 1.
    static int ReplaceIconIfKnown(CImageList* list, const QIcon& icon, int index, const QString& systemIndex);
    // The desktop's icon of the path's type, put in at index as above.
    static int SetIconFromFile(CImageList* list, const QString& path, int index);
    // Whether the item's folder belongs to the CAD product's own shell
    // folder class; both texts must be given (they are not otherwise used).
    static bool IsCadShellFolder(const QString& first, const QString& second, const Pidl& pidl);
    // The class identifier of the CAD product's shell folder.
    static constexpr const char* kCadShellFolderClass = "{5E0B8D21-3C47-4F6A-9B12-7D0A64C3E9F8}";

    CImageList& MainList() { return m_mainList; }
    CImageList& SecondList() { return m_secondList; }
    uiFileExplorerIconStore_c& Store() { return *m_store; }
    const QStringList& DriveRoots() const { return m_driveRoots; }
    int LastUsed() const { return m_lastUsed; }
    int LastSlot() const { return m_lastSlot; }

    // The extensions whose icons are loaded when the lists are built.
    static const QStringList& PreloadExtensions();

private:
    bool isUnknown(const QIcon& icon) const;
    // The image of the icon under key: added and stored, or 29 when the
    // desktop gave none of its own.
    int addForKey(const QIcon& icon, const QString& key);
    void probeUnknownIcon();
    void listDriveRoots();
    void setExtensionTable();
    QIcon shellIcon(const QString& nameOrPath, int kind) const;

    QIcon m_dwgIcon;
    QIcon m_dxfIcon;
    CImageList m_mainList;
    CImageList m_secondList;
    std::unique_ptr<uiFileExplorerIconStore_c> m_store;
    // What the desktop shows for a type it does not know; empty when it shows nothing.
    QString m_unknownIconName;
    int m_lastSlot = -1;
    int m_lastUsed = -1;
    bool m_ready = false;
    int m_cadBitmapImages = 0;
    QColor m_background;
    int m_overlayMode = 1;
    QStringList m_driveRoots;
    // Extensions the desktop gave no icon of their own.
    QSet<QString> m_unknownExtensions;
    // The types met last and their images, while the store stays as it
    // was: a level of many files asks for a few types over and over, and
    // comparing a few short keys costs less than a look-up in the store.
    struct RecentType
    {
        QString key;
        int index = 0;
    };
    std::array<RecentType, 8> m_recentTypes;
    int m_recentCount = 0;
    size_t m_recentNext = 0;
    quint64 m_recentChanges = 0;
    const int* recentType(const QString& key);
    void rememberType(const QString& key, int index);
    int m_shortCadExtensions = 0;
    ShellIconSource m_source;
};
