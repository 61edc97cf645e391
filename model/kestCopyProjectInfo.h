#pragma once
// The copy request of the copy-project dialog: on whose behalf it runs and
// every document to copy with what it becomes.

#include "protocol/XMLObj.h"

#include <QString>

#include <memory>
#include <vector>

class XMLStore;

class kestCopyDocInfo : public XMLObj
{
public:
    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString m_OldDoc;
    QString m_OldRev;
    QString m_NewDoc;
    QString m_NewRev;
    QString m_NewProject;
    QString m_NewDesc;
    QString m_NewNumber;
    QString m_NewStatus;
    QString m_NewOwner;
};

class kestCopyProjectInfo : public XMLObj
{
public:
    kestCopyProjectInfo() = default;
    ~kestCopyProjectInfo() override;
    kestCopyProjectInfo(const kestCopyProjectInfo&) = delete;
    kestCopyProjectInfo& operator=(const kestCopyProjectInfo&) = delete;

    // A new empty entry, appended; the record owns it.
    kestCopyDocInfo* AddDoc();
    int GetDocCount() const { return int(m_documents.size()); }
    void ResetIterator() { m_cursor = -1; }
    // The entry after the one returned last, or null past the end.
    kestCopyDocInfo* GetNext();
    // Deletes every entry and empties the user.
    void RemoveAll();

    QString GetUser() const { return m_User; }
    void SetUser(const QString& user) { m_User = user; }

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

private:
    std::vector<std::unique_ptr<kestCopyDocInfo>> m_documents;
    int m_cursor = -1;
    QString m_User;
};
