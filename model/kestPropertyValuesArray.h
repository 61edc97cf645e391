#pragma once
// Properties for which a title block gave several values: one property name
// with its values in order, and an owning array of such maps.

#include "platform/CObject.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class kestPropertyValueMap : public CObject
{
public:
    kestPropertyValueMap(const QString& name, const QStringList& values, qint32 data = -1)
        : m_data(data), m_values(values), m_name(name)
    {
    }

    QString GetName() const { return m_name; }
    const QStringList& GetValues() const { return m_values; }
    qint32 GetData() const { return m_data; }

private:
    // The index of the vault property name, when the reader gives one.
    qint32 m_data;
    QStringList m_values;
    QString m_name;
};

class kestPropertyValuesArray
{
public:
    void Add(std::unique_ptr<kestPropertyValueMap> map) { m_maps.push_back(std::move(map)); }
    // The first map whose name equals name without case, or null.
    kestPropertyValueMap* Find(const QString& name) const;
    qsizetype GetSize() const { return qsizetype(m_maps.size()); }
    kestPropertyValueMap* GetAt(qsizetype index) const { return m_maps.at(size_t(index)).get(); }

private:
    std::vector<std::unique_ptr<kestPropertyValueMap>> m_maps;
};
