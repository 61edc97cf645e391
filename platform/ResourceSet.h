#pragma once
// Resource sets: the compiled language libraries of the program.
//
// Each set is an rcc file registered under its own root (":/kestBrenlowRes/"),
// with its kinds apart by folder: strings.tsv, dialogs/<id>.ui, menus/<id>.json,
// bitmaps/<id>.png, icons/<id>.png, animations/<id>.gif, cursors/<id>.png.
// One root is current, as the framework's resource handle is; a lookup tries
// the current root and then the roots built into the program (AddRoot),
// never another registered set: equal ids in two sets mean different things,
// so a template, text or bitmap comes from the set its caller names.
//
// strings.tsv holds one "id<TAB>text" a line; "\n", "\t" and "\\" in a text
// stand for a line break, a tab and a backslash; lines that are empty or
// begin with "#" are skipped. Placeholders are %1, %2 (QString::arg).

#include <QString>
#include <QStringList>

class ResourceSet
{
public:
    // Registers the compiled set at rccPath, whose files lie under root.
    // False (and nothing registered) when the file is missing, is no
    // compiled set, or does not hold that root.
    static bool Register(const QString& rccPath, const QString& root);
    static void Unregister(const QString& rccPath, const QString& root);
    // Adds a root already present (resources built into the program) to
    // every search; false when no such root exists.
    static bool AddRoot(const QString& root);

    static QString CurrentRoot();
    // Makes root current and returns the root that was current before.
    static QString SetCurrentRoot(const QString& root);

    // The path of kind/name in the first root of the search that holds it,
    // or empty.
    static QString Find(const QString& kind, const QString& name);
    // The path of kind/name in that root only, or empty.
    static QString Find(const QString& root, const QString& kind, const QString& name);

    // String id from the search; empty when no root has it.
    static QString LoadString(unsigned int id);
    // String id of one root only.
    static QString LoadString(const QString& root, unsigned int id);

    // Current root first, then the roots built into the program.
    static QStringList SearchOrder();
    static bool IsRegistered(const QString& root);
};

// The framework's names for the current resource module.
inline QString AfxGetResourceHandle()
{
    return ResourceSet::CurrentRoot();
}
inline QString AfxSetResourceHandle(const QString& root)
{
    return ResourceSet::SetCurrentRoot(root);
}
