#pragma once
// Related documents of a configuration (references, where-used,
// attachments...). Each item names a vault document and carries its own
// configurations, so items and configurations nest to any depth.

#include "model/QueryInfo.h"
#include "model/kestOwnedList.h"
#include "protocol/XMLObj.h"

#include <QString>

#include <memory>
#include <utility>

class kestConfigInfo;

class kestItemEntry : public XMLObj, public QueryLink
{
public:
    kestItemEntry(const QString& name, const QString& rev, const QString& desc, const QString& number,
                  const QString& project, const QString& projectDesc, qint32 isLibraryDoc);
    explicit kestItemEntry(QueryInfo* parent = nullptr);
    ~kestItemEntry() override;

    kestItemEntry(const kestItemEntry&) = delete;
    kestItemEntry& operator=(const kestItemEntry&) = delete;

    int SetValues(const QString& name, const QString& rev, const QString& desc, const QString& number,
                  const QString& project, const QString& projectDesc, qint32 isLibraryDoc);
    int SetName(const QString& name);
    int SetRev(const QString& rev);
    int SetDesc(const QString& desc);
    int SetNumber(const QString& number);
    int SetProject(const QString& project);
    int SetProjectDesc(const QString& projectDesc);
    int SetIsLibraryDoc(qint32 isLibraryDoc);
    QString GetName() const { return m_Name; }
    QString GetRev() const { return m_Rev; }
    QString GetDesc() const { return m_Desc; }
    QString GetNumber() const { return m_Number; }
    QString GetProject() const { return m_Project; }
    QString GetProjectDesc() const { return m_ProjectDesc; }
    qint32 GetIsLibraryDoc() const { return m_IsLibraryDoc; }

    kestConfigInfo* GetConfigInfo() const { return m_ConfigInfo.get(); }
    // The sum of the configurations' quantities, or 1 when that is not above 0.
    qint32 GetQuantity() const;
    // A stored non-zero state, else the strongest of the configurations'
    // states (1 over 2 over 3), which is then stored.
    qint32 GetState();
    qint32 SetState(qint32 state);
    qint32 GetLinkType() const { return m_LinkType; }
    void SetLinkType(qint32 linkType) { m_LinkType = linkType; }
    qint32 GetTag() const { return m_Tag; }
    void SetTag(qint32 tag) { m_Tag = tag; }
    bool IsModified();
    void SetModified(bool modified, bool recurse);

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString GetQueryValue(QueryParams params) override;

    // Six strings, three ints and the configuration list's size.
    static constexpr qint64 kMinStreamBytes = 6 * 8 + 3 * 4 + 4;

private:
    QString m_Name;
    QString m_Rev;
    QString m_Desc;
    QString m_Number;
    QString m_Project;
    QString m_ProjectDesc;
    qint32 m_IsLibraryDoc = 0;
    std::unique_ptr<kestConfigInfo> m_ConfigInfo;
    quint8 m_Modified = 0;
    qint32 m_Tag = -1;
    qint32 m_State = 0;
    qint32 m_LinkType = 0;
};

class kestItemInfo : public XMLObj, public QueryLink
{
public:
    explicit kestItemInfo(QueryInfo* parent = nullptr) : QueryLink(parent) {}
    // Entries point back at their list, so a list never moves.
    kestItemInfo(const kestItemInfo&) = delete;
    kestItemInfo& operator=(const kestItemInfo&) = delete;

    qsizetype GetCount() const { return m_entries.Count(); }
    void ResetIterator() { m_entries.Reset(); }
    kestItemEntry* GetNext() { return m_entries.Next(); }
    kestItemEntry* FindEntry(const QString& name) const;
    kestItemEntry* AddEntry();
    // Finds or adds the item and, in its configurations, the configuration
    // of that name, which takes the quantity.
    int AddItem(const QString& name, const QString& rev, const QString& configName, qint32 quantity,
                qint32 isLibraryDoc);
    // Leaves the cursor on the entry that followed the removed one.
    int RemoveEntry(const QString& name);
    int RemoveAll();
    bool IsModified();
    void SetModified(bool modified, bool recurse);

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString GetQueryValue(QueryParams params) override;

private:
    kestOwnedList<kestItemEntry> m_entries;
    quint8 m_Modified = 0;
};
