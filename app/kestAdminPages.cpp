/*
 * Keeps the sheet's page makers in one list held by a function-local static, sorted by the slot's
 * enum value, which is the building order. Registering a slot drops its earlier maker first, and
 * an empty maker only unregisters. The tab a page takes comes from AdminPageTabPosition, which
 * does not follow the building order.
 */
#include "app/kestAdminPages.h"

#include <algorithm>

namespace {

QList<kestAdminPageEntry>& registry()
{
    static QList<kestAdminPageEntry> entries;
    return entries;
}

} // namespace

int AdminPageTabPosition(kestAdminPageSlot slot)
{
    switch (slot) {
    // Tab numbers differ from the enum order: Server is built first and shown first, but Search
    // (built last) takes tab 3.
    case kestAdminPageSlot::Server: return 1;
    case kestAdminPageSlot::UsersGroups: return 2;
    case kestAdminPageSlot::Search: return 3;
    case kestAdminPageSlot::RevisionScheme: return 4;
    case kestAdminPageSlot::RevisionTable: return 5;
    case kestAdminPageSlot::ProjectSettings: return 6;
    case kestAdminPageSlot::Workflow: return 7;
    case kestAdminPageSlot::Properties: return 8;
    case kestAdminPageSlot::ToolboxSettings: return 9;
    case kestAdminPageSlot::TriggerSettings: return 10;
    case kestAdminPageSlot::QVAddIn: return 0;
    }
    // Reached only for a value outside the enum, which then gets no tab.
    return 0;
}

void RegisterAdminPage(kestAdminPageSlot slot, kestAdminPageFactory factory)
{
    auto& entries = registry();
    const auto same = [slot](const kestAdminPageEntry& e) { return e.slot == slot; };
    // Removing before inserting keeps at most one entry per slot.
    entries.erase(std::remove_if(entries.begin(), entries.end(), same), entries.end());
    if (!factory)
        return;
    // Finds the first entry with a later slot. For example, Workflow (4) registered beside Server
    // (0) and Properties (5) goes between them.
    const auto later = std::find_if(entries.begin(), entries.end(),
                                    [slot](const kestAdminPageEntry& e) { return int(e.slot) > int(slot); });
    entries.insert(later, kestAdminPageEntry{slot, std::move(factory)});
}

void ClearAdminPages()
{
    registry().clear();
}

QList<kestAdminPageEntry> RegisteredAdminPages()
{
    // Returns a copy, so later registrations do not change a list the caller is walking.
    return registry();
}
