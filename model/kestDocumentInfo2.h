#pragma once
// A whole vault document with its revisions (the last is the latest) and its
// history. It is itself a response, so its stream begins with the error
// record; a stream cut short leaves the revisions read whole and error 40.

#include "model/FileDataInterface.h"
#include "model/QueryInfo.h"
#include "model/kestDocRevInfo2.h"
#include "model/kestHistoryInfo.h"
#include "model/kestOwnedList.h"
#include "protocol/kestResponseInfo.h"

#include <QString>
#include <QStringList>

#include <utility>

class kestDocumentInfo2 : public kestResponseInfo, public QueryLink, public FileDataFlag
{
public:
    explicit kestDocumentInfo2(QueryInfo* parent = nullptr);

    kestDocumentInfo2(const kestDocumentInfo2&) = delete;
    kestDocumentInfo2& operator=(const kestDocumentInfo2&) = delete;

    int SetDoc(const QString& doc);
    int SetProject(const QString& project);
    void SetOwner(const QString& owner) { m_Owner = owner; }
    QString GetDoc() const { return m_Doc; }
    QString GetProject() const { return m_Project; }
    QString GetOwner() const { return m_Owner; }
    kestHistoryInfo* GetHistoryInfo() { return &m_history; }

    qsizetype GetRevisionCount() const { return m_revisions.Count(); }
    void ResetIterator();
    kestDocRevInfo2* GetNext();
    kestDocRevInfo2* GetPrev();
    // Puts the cursor on the first revision of that name, without case.
    bool SeekRevision(const QString& name);
    // The last revision for an empty name; else the first of that name.
    kestDocRevInfo2* FindRevision(const QString& name);
    QString GetLastRevisionName();
    // Appends the names in order; the list is not emptied first.
    void GetRevisionNames(QStringList& names);
    kestDocRevInfo2* AddRevision(const QString& name = QString());
    void Clear();

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString GetQueryValue(QueryParams params) override;
    // Also hands the flag to the history.
    int SetFileDataMode(int mode) override;

private:
    kestOwnedList<kestDocRevInfo2> m_revisions;
    kestHistoryInfo m_history;
    QString m_Doc;
    QString m_Project;
    QString m_Owner;
};
