#pragma once
// The application's map from a file extension (with its dot) to an image of
// its file image list. Keys are lower-cased on every call, so ".TVRPRT" and
// ".tvrprt" are one key.

#include "model/kestDocumentKind.h"

#include <QHash>
#include <QString>

class kestIconStore
{
public:
    // With a size other than 0 the table is prepared for that many keys.
    explicit kestIconStore(int hashSize = 0);
    virtual ~kestIconStore() = default;

    bool SetIndex(const QString& key, int index);
    // The stored index, -1 for an unknown key.
    int GetIndex(const QString& key) const;
    // True with the index when the key is stored; index is left alone otherwise.
    bool LookupIndex(const QString& key, int& index) const;
    bool Contains(const QString& key) const;
    // True when the key was there.
    bool Remove(const QString& key);
    bool RemoveAll();
    int GetCount() const { return int(m_map.size()); }

private:
    QHash<QString, int> m_map;
};
