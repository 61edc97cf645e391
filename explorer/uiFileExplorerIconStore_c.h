#pragma once
// Which image of the local tree's image list stands for which file
// extension, so the shell is asked for each file type's icon once. Keys are
// extensions with their dot, compared in lower case.

#include "app/controls/kestIconStore.h"

class uiFileExplorerIconStore_c : public kestIconStore
{
public:
    uiFileExplorerIconStore_c() : kestIconStore(4999) {}

    // False for an empty key: a name without an extension has no type to remember.
    bool SetIndex(const QString& extension, int index);
    bool RemoveExtension(const QString& extension);
    bool Clear();
    // The table's own writers, counted as well.
    bool Remove(const QString& extension) { return RemoveExtension(extension); }
    bool RemoveAll() { return Clear(); }

    // Grows with every change of the table: what was looked up in it holds
    // while the count stays.
    quint64 Changes() const { return m_changes; }

private:
    quint64 m_changes = 0;
};
