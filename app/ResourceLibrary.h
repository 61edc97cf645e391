#pragma once
// Loading the language's resource sets from the resource folder.
//
// The main set (kestBrenlowRes.rcc) is loaded once at start-up and becomes
// the current resource module for the whole run. The UI-utility set
// (kestUiUtilRes.rcc) is made current only for the dialogs that need it;
// they restore the previous module afterwards (ResourceModuleScope).

#include <QString>

inline QString MainResourceRoot()
{
    return QStringLiteral(":/kestBrenlowRes/");
}
inline QString UiUtilResourceRoot()
{
    return QStringLiteral(":/kestUiUtilRes/");
}
// What the start-up says when the main set is missing, before it ends.
inline QString ResourceLoadFailedText()
{
    return QStringLiteral("ERROR: Could not load application resources!");
}

// Registers <folder>/kestBrenlowRes.rcc and makes it current; false when it
// is missing or damaged.
bool LoadMainResourceLibrary(const QString& resourceFolder);
// Makes the UI-utility set of the resource folder current, loading it on
// first use; when it cannot be loaded it says so and the current module
// stays as it was.
bool LoadUiUtilResourceLibrary();
bool LoadUiUtilResourceLibraryFrom(const QString& resourceFolder);

// Restores the resource module that was current when it was made.
class ResourceModuleScope
{
public:
    ResourceModuleScope();
    ~ResourceModuleScope();
    ResourceModuleScope(const ResourceModuleScope&) = delete;
    ResourceModuleScope& operator=(const ResourceModuleScope&) = delete;

private:
    QString m_previous;
};
