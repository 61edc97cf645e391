#pragma once
// The per-user options of the local file tree: which roots it shows, whether
// hidden CAD files are shown, and the height of the tree view. Every value is
// a DWORD under the Defaults key; a value that is missing there is looked up
// under the older product key and, when found, copied forward so the next
// read needs the current key only. Nothing here reports a failure: readers
// give their rule's answer, writers that cannot create the key write nothing.

#include <QString>

class uiFileExplorerKestCommonRegistry_c
{
public:
    uiFileExplorerKestCommonRegistry_c() = default;
    virtual ~uiFileExplorerKestCommonRegistry_c() = default;

    // The key the options live in now, and the one an older version used.
    static QString CurrentKey();
    static QString OlderKey();

    // Each reader answers its default without touching the registry when
    // defaultOnly is set.
    static int GetShowMySaveInFolder(bool defaultOnly = false);
    static void SetShowMySaveInFolder(int show);
    static int GetShowMyDocumentsOption(bool defaultOnly = false);
    static void SetShowMyDocumentsOption(int show);
    static int GetShowMyComputerOption(bool defaultOnly = false);
    static void SetShowMyComputerOption(int show);
    static int GetShowMyFavorites(bool defaultOnly = false);
    static void SetShowMyFavorites(int show);
    static int GetShowMyRecentDocuments(bool defaultOnly = false);
    static void SetShowMyRecentDocuments(int show);
    static int GetShowMyNetworkPlaces(bool defaultOnly = false);
    static void SetShowMyNetworkPlaces(int show);
    static int GetShowSamples(bool defaultOnly = false);
    static void SetShowSamples(int show);
    static int GetShowHiddenQvFiles(bool defaultOnly = false);
    static void SetShowHiddenQvFiles(int show);
    // The height in pixels, or -1 for the dialog's own layout.
    static int GetLocalTreeViewHeight(bool defaultOnly = false);
    static void SetLocalTreeViewHeight(int height);

    // The CAD program's server executable as its class registration names
    // it; empty unless that names an existing file (a quoted path or one with
    // arguments does not).
    static QString GetCADProgramPath();
    // The class key of the CAD program's automation class, below the classes root.
    static QString CADProgramClassKey();
};
