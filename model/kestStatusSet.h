#pragma once
// Several documents taking a new status in one request: each entry names a
// document, its revision, the status and one further flag. The set checks
// itself before it is sent.

#include "protocol/XMLObj.h"
#include "protocol/kestError.h"

#include <QString>

#include <memory>
#include <vector>

class XMLStore;

class kestStatusSetItem : public XMLObj
{
public:
    explicit kestStatusSetItem(const QString& doc = QString(), const QString& rev = QString(),
                               const QString& status = QString(), qint32 useNextLogical = 0)
        : m_Doc(doc), m_Rev(rev), m_Status(status), m_UseNextLogical(useNextLogical)
    {
    }

    int Set(const QString& doc, const QString& rev, const QString& status, qint32 useNextLogical);
    QString GetDoc() const { return m_Doc; }
    QString GetRev() const { return m_Rev; }
    QString GetStatus() const { return m_Status; }
    qint32 GetUseNextLogical() const { return m_UseNextLogical; }

    // The flag goes out as stored and reads back as 1 or 0.
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

private:
    QString m_Doc;
    QString m_Rev;
    QString m_Status;
    qint32 m_UseNextLogical;
};

class kestStatusSet : public XMLObj
{
public:
    kestStatusSet() = default;
    ~kestStatusSet() override;
    kestStatusSet(const kestStatusSet&) = delete;
    kestStatusSet& operator=(const kestStatusSet&) = delete;

    void RemoveAll();
    // A new empty entry, appended; the set owns it.
    kestStatusSetItem* AddItem();
    int AddItem(const QString& doc, const QString& rev, const QString& status, qint32 useNextLogical);
    void ResetIterator() { m_cursor = 0; }
    kestStatusSetItem* GetNext();
    int GetCount() const { return int(m_entries.size()); }

    // Code 13 for the first document named twice, compared without case.
    kestError Validate() const;

    int Write(XMLStore& store) const override;
    // Replaces the entries.
    int Read(XMLStore& store) override;

private:
    std::size_t m_cursor = 0;
    std::vector<std::unique_ptr<kestStatusSetItem>> m_entries;
};
