#pragma once
// The mapping of vault property names to the names of custom properties
// inside documents, for CAD or OLE documents, and the plain name map that
// the document readers keep a copy of.

#include "protocol/XMLObj.h"
#include "protocol/kestError.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

class XMLStore;

// Vault property name to custom property name; keys compare with case.
class MorvanePropToCustPropMap : public QMap<QString, QString>
{
public:
    // Adds the other map's keys and replaces the values of keys held.
    void MergeFrom(const QMap<QString, QString>& other) { insert(other); }
};

class kestQvOleMappingInfo : public XMLObj
{
public:
    kestQvOleMappingInfo() = default;
    kestQvOleMappingInfo(const kestQvOleMappingInfo& other);
    // Offers every pair of the other record to AddMapping, in its order, so
    // of keys that differ only by case the first offered stays.
    kestQvOleMappingInfo& operator=(const kestQvOleMappingInfo& other);
    ~kestQvOleMappingInfo() override;

    // True when a pair waits to be handed out.
    bool ResetIteration();
    bool GetNextMapping(QString& key, QString& value);
    void RemoveAll();
    int GetCount() const { return int(m_map.size()); }
    const MorvanePropToCustPropMap& GetMap() const { return m_map; }

    // The map's own lookup, with case.
    bool LookupCustomPropName(const QString& vaultName, QString& customName) const;
    // Whether a key equals the name without regard to case.
    bool IsMapped(const QString& vaultName) const;
    // False and nothing stored when IsMapped finds the name.
    bool AddMapping(const QString& vaultName, const QString& customName);
    // Code 66 when two keys are the same property once trimmed and compared
    // without case.
    kestError Validate() const;

    // "Count", then the pairs in ascending key order.
    int Write(XMLStore& store) const override;
    // Replaces the content; a repeated key keeps its last value.
    int Read(XMLStore& store) override;

private:
    MorvanePropToCustPropMap m_map;
    // The map's keys case-folded, so that a key is found without regard to
    // case in one lookup rather than a pass over the map.
    QSet<QString> m_foldedKeys;
    // The key of the next pair to hand out. A key, not an iterator, so that
    // changing the map between two steps cannot leave it dangling.
    std::optional<QString> m_nextKey;
};
