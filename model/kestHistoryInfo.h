#pragma once
// The history of a vault document: one line per action, saying when, by
// whom and what was done, with a note. The date travels as text in the
// fixed pattern MM/DD/YYYY hh:mm:ss and is shown in the user's own format.

#include "model/FileDataInterface.h"
#include "model/QueryInfo.h"
#include "model/kestOwnedList.h"
#include "protocol/XMLObj.h"

#include <QString>

#include <utility>

class kestHistoryEntry : public XMLObj
{
public:
    kestHistoryEntry() = default;

    int SetValues(const QString& date, const QString& user, const QString& action, const QString& note);
    // Each refuses an empty text: 0 and the field stays.
    int SetDate(const QString& date);
    int SetUser(const QString& user);
    int SetAction(const QString& action);
    int SetNote(const QString& note);
    QString GetDate() const { return m_Date; }
    QString GetUser() const { return m_User; }
    QString GetAction() const { return m_Action; }
    QString GetNote() const { return m_Note; }

    // The date in the current locale's short date and its time with seconds,
    // joined by one space; a part that is no valid date or time stays empty.
    QString GetLocalDateTime() const;

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    static constexpr qint64 kMinStreamBytes = 32;

private:
    QString m_Date;
    QString m_User;
    QString m_Action;
    QString m_Note;
};

class kestHistoryInfo : public XMLObj, public QueryLink, public FileDataFlag
{
public:
    explicit kestHistoryInfo(QueryInfo* parent = nullptr) : QueryLink(parent) {}

    void ResetIterator();
    kestHistoryEntry* GetNext();
    kestHistoryEntry* AddEntry();
    void Clear();
    qsizetype GetCount() const { return m_entries.Count(); }

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString GetQueryValue(QueryParams params) override;

private:
    kestOwnedList<kestHistoryEntry> m_entries;
};
