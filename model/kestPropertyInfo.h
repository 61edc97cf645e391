#pragma once
// The custom properties of one revision or one configuration: label and
// value pairs in the order they were added or read. Labels need not be
// unique; lookups take the first match, compared without case.

#include "model/FileDataInterface.h"
#include "model/QueryInfo.h"
#include "model/kestOwnedList.h"
#include "protocol/XMLObj.h"

#include <QString>

#include <utility>

class kestPropertyEntry : public XMLObj
{
public:
    kestPropertyEntry() = default;

    QString GetLabel() const { return m_Label; }
    QString GetValue() const { return m_Value; }
    // An empty label is refused: 0 and nothing changes.
    int SetLabel(const QString& label);
    int SetValue(const QString& value);
    int SetLabelValue(const QString& label, const QString& value);
    bool CopyFrom(const kestPropertyEntry* other);

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    // Two strings: what an entry takes in the stream at the least.
    static constexpr qint64 kMinStreamBytes = 16;

private:
    QString m_Label;
    QString m_Value;
};

class kestPropertyInfo : public XMLObj, public FileDataFlag, public QueryLink
{
public:
    kestPropertyInfo() = default;

    kestPropertyEntry* AddEntry();
    void ResetIterator();
    kestPropertyEntry* GetNext();
    kestPropertyEntry* FindEntry(const QString& label);
    QString GetValue(const QString& label);
    // Sets the first entry of that label, or a new one at the end.
    int SetValue(const QString& label, const QString& value);
    void Clear();
    // For each label only the last entry survives; entries without label go.
    bool RemoveEmptyAndDuplicates();
    bool CopyFrom(kestPropertyInfo* other);
    qsizetype GetCount() const { return m_entries.Count(); }

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString GetQueryValue(QueryParams params) override;

private:
    kestOwnedList<kestPropertyEntry> m_entries;
};
