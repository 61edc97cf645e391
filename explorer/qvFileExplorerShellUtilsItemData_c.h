#pragma once
// What a tree item of the local tree stands for: a shell item, named by its
// absolute identifier list, which the item data owns.

#include "platform/ItemIdList.h"

#include <QString>

#include <optional>

class qvFileExplorerShellUtilsItemData_c
{
public:
    enum Kind
    {
        Ordinary = 0,
        SpecialFolder = 1,
        Shortcut = 2,
    };

    qvFileExplorerShellUtilsItemData_c(const Pidl& pidl, const QString& displayName);
    qvFileExplorerShellUtilsItemData_c(const Pidl& pidl, int specialFolder, const QString& displayName);
    virtual ~qvFileExplorerShellUtilsItemData_c() = default;

    int m_kind = Ordinary;
    Pidl m_pidl;
    // The special folder's id; -1 for every other item, 0 for the desktop root.
    int m_specialFolder = -1;
    // Built from a listing that told no kind of the entry, which no look
    // reached: listed as a file, it may be a folder, and is looked at when
    // opened.
    bool m_kindUnknown = false;
    // The file's modification time as the look that built or last listed
    // the item found it (none where that look did not reach it): its vault
    // state is worked out from it, never from a look of the window's own.
    // m_modifiedLooked is false where no look gave one.
    bool m_modifiedLooked = false;
    std::optional<qint64> m_modified;

    // The shell's name of the item when it was inserted.
    const QString& GetDisplayName() const { return m_displayName; }

private:
    QString m_displayName;
};
