#pragma once
// One revision of a vault document: its name, whether it is obsolete and
// loaded, the user's access to it, and its property and configuration lists
// with all nested references.

#include "model/FileDataInterface.h"
#include "model/QueryInfo.h"
#include "model/kestConfigInfo.h"
#include "model/kestPropertyInfo.h"
#include "protocol/XMLObj.h"

#include <QString>

#include <utility>

// The name of a document type: 0 "Other", 1 "Project", 2 "Assembly",
// 3 "Part", 4 "Drawing", any other "Unknown".
QString GetDocumentTypeName(int type);

class kestDocRevInfo2 : public XMLObj, public QueryLink, public FileDataFlag
{
public:
    using ItemCallback = kestConfigInfo::ItemCallback;
    using ConfigCallback = void (*)(kestConfigEntry* config, void* user);

    explicit kestDocRevInfo2(QueryInfo* parent = nullptr);

    kestDocRevInfo2(const kestDocRevInfo2&) = delete;
    kestDocRevInfo2& operator=(const kestDocRevInfo2&) = delete;

    QString GetRev() const { return m_Rev; }
    int SetRev(const QString& rev);
    bool IsObsolete() const { return m_Obsolete != 0; }
    void SetObsolete(bool obsolete) { m_Obsolete = obsolete ? 1 : 0; }
    bool IsLoaded() const { return m_Loaded != 0; }
    void SetLoaded(bool loaded) { m_Loaded = loaded ? 1 : 0; }
    qint32 GetAccess() const { return m_Access; }
    void SetAccess(qint32 access) { m_Access = access; }

    kestPropertyInfo* GetPropertyInfo() { return &m_properties; }
    kestConfigInfo* GetConfigInfo() { return &m_configurations; }

    void ForEachItem(ItemCallback callback, int listType, void* user);
    // Every configuration of every item of the given list type, across all
    // of this revision's configurations.
    void ForEachItemConfig(ConfigCallback callback, int listType, void* user);

    int Write(XMLStore& store) const override;
    int Read(XMLStore& store) override;

    QString GetQueryValue(QueryParams params) override;

    // Also hands the flag to both embedded lists.
    int SetFileDataMode(int mode) override;
    int EnsureLoaded() override { return 0; }

    // A string, three ints and the counts of the two lists.
    static constexpr qint64 kMinStreamBytes = 8 + 3 * 4 + 4 + 4;

private:
    kestPropertyInfo m_properties;
    kestConfigInfo m_configurations;
    QString m_Rev;
    quint8 m_Loaded = 1;
    quint8 m_Obsolete = 0;
    qint32 m_Access = 3;
};
