#pragma once
// The pages the administration sheet holds. The pages live above the
// application shell, so each one registers a maker here and the sheet builds
// whatever is registered; a sheet with nothing registered still opens.

#include <QList>

#include <functional>

class CPropertyPage;

// The sheet's pages in the order they are built; each names its tab.
enum class kestAdminPageSlot
{
    Server,
    ProjectSettings,
    UsersGroups,
    RevisionScheme,
    Workflow,
    Properties,
    ToolboxSettings,
    TriggerSettings,
    QVAddIn,
    RevisionTable,
    Search,
};

// The tab a page takes, from 1; 0 for a page built but never shown.
int AdminPageTabPosition(kestAdminPageSlot slot);

using kestAdminPageFactory = std::function<CPropertyPage*()>;

// One maker per slot: a second registration replaces the first.
void RegisterAdminPage(kestAdminPageSlot slot, kestAdminPageFactory factory);
void ClearAdminPages();

struct kestAdminPageEntry
{
    kestAdminPageSlot slot;
    kestAdminPageFactory factory;
};
// The registered makers in building order.
QList<kestAdminPageEntry> RegisteredAdminPages();
