#pragma once
// A set of names with a 32-bit value per name, either case-sensitive or
// ignoring letter case. Its positional form is the sorted list of names, so
// two sets with the same names always write the same bytes.

#include "protocol/XMLObj.h"

#include <QHash>
#include <QString>
#include <QStringList>

class kestStringSet : public XMLObj
{
public:
    // The hash table is sized only for a size above 0.
    explicit kestStringSet(bool caseSensitive = false, int hashSize = 0);
    ~kestStringSet() override = default;

    kestStringSet(const kestStringSet& other);
    kestStringSet& operator=(const kestStringSet& other);

    void Add(const QString& key, qint32 value);
    bool Contains(const QString& key) const;
    // 0 for an absent key, the same as a key stored with 0; Lookup tells them apart.
    qint32 GetValue(const QString& key) const;
    bool Lookup(const QString& key, qint32& value) const;
    bool Remove(const QString& key);
    void RemoveAll();
    int GetCount() const { return int(m_Map.size()); }
    bool IsCaseSensitive() const { return m_CaseSensitive != 0; }

    // All keys in the map's own order; returns the count.
    int GetKeys(QStringList& keys) const;
    // All keys by ascending UTF-16 code units; returns the count.
    int GetSortedKeys(QStringList& keys) const;

    void ResetIteration();
    bool GetNext(QString& key, qint32* value = nullptr);

    // Empties this set, takes the other's case rule and every key with its value.
    void CopyFrom(const kestStringSet& other);
    int CopyFromSet(const kestStringSet& other)
    {
        CopyFrom(other);
        return 1;
    }

    // "Count", then every key as "Item" in sorted order; the values stay behind.
    int Write(XMLStore& store) const override;
    // Replaces the content; every key read gets the value 1.
    int Read(XMLStore& store) override;

private:
    QString normalised(const QString& key) const;
    // Calls use with the key as the map holds it, lowered where the set
    // ignores case, and gives back its result.
    template <typename Use>
    auto withLookupKey(const QString& key, Use use) const;

    qint32 m_CaseSensitive;
    QHash<QString, qint32> m_Map;
    qint32 m_LastValue = 0;
    // The iteration walks a snapshot of the keys, so a change to the set while
    // iterating cannot leave a dangling position.
    QStringList m_IterationKeys;
    qsizetype m_Position = 0;
};
