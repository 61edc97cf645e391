#pragma once
// The configurations (named variants) of a revision or of a referenced
// document. A configuration carries its quantity and state, up to six lists
// of related documents and its own property list; an absent list and an
// empty one are different states, and the stream tells them apart.

#include "model/FileDataInterface.h"
#include "model/QueryInfo.h"
#include "model/kestOwnedList.h"
#include "protocol/XMLObj.h"

#include <QString>

#include <memory>
#include <utility>

class kestItemInfo;
class kestItemEntry;
class kestPropertyInfo;

// Document, revision and project names as the layers above a configuration
// give them.
class DocRevProject
{
public:
    DocRevProject() = default;
    DocRevProject(const DocRevProject&) = default;
    DocRevProject& operator=(const DocRevProject&) = default;
    virtual ~DocRevProject() = default;

    QString m_Document;
    QString m_Revision;
    QString m_Project;
};

class kestConfigEntry : public XMLObj, public QueryLink, public FileDataFlag
{
public:
    // Item list types as GetItemList takes them.
    enum
    {
        listRef = 1,
        listWhereUsed = 2,
        listExtRef = 3,
        listExtWhereUsed = 4
    };

    explicit kestConfigEntry(QueryInfo* parent = nullptr);
    kestConfigEntry(const QString& name, const QString& alt, const QString& desc, qint32 quantity,
                    qint32 state);
    ~kestConfigEntry() override;

    kestConfigEntry(const kestConfigEntry&) = delete;
    kestConfigEntry& operator=(const kestConfigEntry&) = delete;

    QString GetName() const { return m_Name; }
    QString GetAlt() const { return m_Alt; }
    QString GetDesc() const { return m_Desc; }
    int SetName(const QString& name);
    int SetAlt(const QString& alt);
    int SetDesc(const QString& desc);
    qint32 GetQuantity() const { return m_Quantity; }
    int SetQuantity(qint32 quantity);
    qint32 IncrementQuantity() { return ++m_Quantity; }
    qint32 GetState() const { return m_State; }
    // Returns the previous state.
    qint32 SetState(qint32 state);
    int SetValues(const QString& name, const QString& alt, const QString& desc, qint32 quantity,
                  qint32 state);

    // With create the list is made when absent. Without it, the where-used
    // side gives way to attachments: GetRefList is null while where-used is
    // absent or empty and attachment where-used holds entries, and
    // GetWhereUsedList then gives the attachment where-used list.
    kestItemInfo* GetRefList(bool create);
    kestItemInfo* GetExtRefList(bool create);
    kestItemInfo* GetWhereUsedList(bool create);
    kestItemInfo* GetExtWhereUsedList(bool create);
    kestItemInfo* GetAttachmentsList(bool create);
    kestItemInfo* GetAttachmentWhereUsedList(bool create);
    // 1 references, 2 where-used, 3 external references, 4 external
    // where-used, through the getters above; any other type is null.
    kestItemInfo* GetItemList(int type, bool create);
    kestPropertyInfo* GetPropertyInfo(bool create);

    DocRevProject& GetDocRevProject(DocRevProject& names);

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    // Refuses the entry itself as its parent.
    QString GetQueryValue(QueryParams params) override;
    QueryInfo* SetParentQuery(QueryInfo* parent) override;

    // Three strings, two ints and seven presence flags.
    static constexpr qint64 kMinStreamBytes = 3 * 8 + 2 * 4 + 7 * 4;

private:
    enum
    {
        slotRef,
        slotExtRef,
        slotWhereUsed,
        slotExtWhereUsed,
        slotAttachments,
        slotAttachmentWhereUsed,
        slotCount
    };
    kestItemInfo* list(int slot, bool create);
    static bool holdsEntries(const kestItemInfo* list);

    QString m_Name;
    QString m_Alt;
    QString m_Desc;
    qint32 m_Quantity = 0;
    qint32 m_State = 1;
    // In stream order: Ref, ExtRef, WhereUsed, ExtWhereUsed, Attachments,
    // AttachmentWhereUsed.
    std::unique_ptr<kestItemInfo> m_lists[slotCount];
    std::unique_ptr<kestPropertyInfo> m_Properties;
};

class kestConfigInfo : public XMLObj, public QueryLink, public FileDataFlag
{
public:
    using ItemCallback = void (*)(kestItemEntry* item, void* user);

    explicit kestConfigInfo(QueryInfo* parent = nullptr) : QueryLink(parent) {}
    ~kestConfigInfo() override;

    kestConfigInfo(const kestConfigInfo&) = delete;
    kestConfigInfo& operator=(const kestConfigInfo&) = delete;

    qsizetype GetCount();
    void ResetIterator();
    kestConfigEntry* GetNext();
    kestConfigEntry* FindEntry(const QString& name);
    qint32 GetTotalQuantity();
    kestConfigEntry* AddEntry();
    // 0 only when no entry has that name and it had to exist.
    int RemoveEntry(const QString& name, bool mustExist);
    void RemoveAll();
    // By name, without case, in the current locale's collation.
    void Sort();
    void ForEachItem(ItemCallback callback, int listType, void* user);
    int HasItems(int listType);
    bool IsModified() const { return m_Modified != 0; }

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString GetQueryValue(QueryParams params) override;

private:
    kestOwnedList<kestConfigEntry> m_entries;
    quint8 m_Modified = 0;
};
