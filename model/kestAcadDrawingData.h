#pragma once
// Title-block definitions: which vault property is filled from which
// attribute of which title block, the ordered list of such definitions and
// the two search options of the drawing reader.

#include "model/kestAcadAttributeArray.h"
#include "platform/CObject.h"
#include "platform/CSortableObArray.h"
#include "protocol/XMLObj.h"

#include <QMap>
#include <QString>

class XMLStore;

class kestAcadTitleBlockOptions : public CObject, public XMLObj
{
public:
    // Nothing for null.
    void CopyFrom(const kestAcadTitleBlockOptions* other);
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    // Which drawing space the attribute reader searches, and how.
    qint32 m_DefaultAcadSpace = 3;
    qint32 m_DefaultSearch = 0;
};

// Vault property name to title-block attribute name. Keys compare with case.
// The map is ordered, so it reaches the stream in ascending key order.
class kestAcadDrawingAttributePropertyMap : public QMap<QString, QString>, public XMLObj
{
public:
    // Adds the other map's keys and overwrites the values of keys held.
    void MergeFrom(const QMap<QString, QString>& other) { insert(other); }
    int Write(XMLStore& store) const override;
    // Replaces the content; a repeated key keeps its last value.
    int Read(XMLStore& store) override;
};

class kestAcadDrawingData : public CObject, public XMLObj
{
public:
    static constexpr qint32 kNotPlaced = -2;

    kestAcadDrawingData() = default;
    kestAcadDrawingData(const kestAcadDrawingData& other);
    kestAcadDrawingData& operator=(const kestAcadDrawingData&) = delete;

    QString GetDrawingName() const { return m_DrawingName; }
    void SetDrawingName(const QString& name) { m_DrawingName = name; }
    QString GetBlockName() const { return m_BlockName; }
    void SetBlockName(const QString& name) { m_BlockName = name; }
    qint32 GetSortOrder() const { return m_SortOrder; }
    void SetSortOrder(qint32 order) { m_SortOrder = order; }
    kestAcadAttributeArray& GetAttributeArray() { return m_attributes; }
    const kestAcadAttributeArray& GetAttributeArray() const { return m_attributes; }
    kestAcadDrawingAttributePropertyMap& GetPropertyMap() { return m_propertyMap; }
    const kestAcadDrawingAttributePropertyMap& GetPropertyMap() const { return m_propertyMap; }

    // A block name and a place in the list.
    bool IsValid() const { return !m_BlockName.isEmpty() && m_SortOrder != kNotPlaced; }
    // True only for a mapped property with a non-empty attribute name.
    bool LookupAttributeName(const QString& propertyName, QString& attributeName) const;
    // 0 and nothing changed when the property is mapped already, else 1.
    int AddAttributeMapping(const QString& propertyName, const QString& attributeName);

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

private:
    qint32 m_SortOrder = kNotPlaced;
    QString m_DrawingName;
    QString m_BlockName;
    kestAcadAttributeArray m_attributes;
    kestAcadDrawingAttributePropertyMap m_propertyMap;
};

// The ordered list of definitions; owns them, never holds null. The page
// sorts it through the sortable array it is built on.
class kestAcadDrawingDataMap : protected CSortableObArray, public XMLObj
{
public:
    kestAcadDrawingDataMap() = default;
    ~kestAcadDrawingDataMap() override;

    using CSortableObArray::CompareFunc;
    using CSortableObArray::GetSize;
    using CSortableObArray::Sort;

    kestAcadDrawingData* GetAt(qsizetype index) const;
    // Takes the definition over; null is ignored.
    void Add(kestAcadDrawingData* definition);
    void RemoveAll();
    // Deletes the definition held at that address; false when it is not held.
    bool Delete(kestAcadDrawingData* definition);
    kestAcadDrawingData* FindBySortOrder(qint32 order) const;
    // Appends a copy of every definition of the other list, in its order.
    void AppendCopies(const kestAcadDrawingDataMap* other);

    // The page's order: non-zero when the first definition's SortOrder is smaller.
    static int CompareSortOrder(CObject* first, CObject* second);

    int Write(XMLStore& store) const override;
    // Replaces the content.
    int Read(XMLStore& store) override;
};
