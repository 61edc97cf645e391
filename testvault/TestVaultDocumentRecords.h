#pragma once
// The document records as the server writes and reads them in the positional
// stream: property lists, configurations with their item lists (nested to any
// depth), a revision, the history, a whole document and the short summary.
// Readers refuse nesting deeper than kMaxDepth, so forged input cannot run
// the server's stack out.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class TestVaultReader;
class TestVaultWriter;

struct TestVaultProperty
{
    QString Label;
    QString Value;
    bool operator==(const TestVaultProperty&) const = default;
};

using TestVaultPropertyList = QList<TestVaultProperty>;

// "Count", then Label and Value of each entry.
void WritePropertyList(TestVaultWriter& out, const TestVaultPropertyList& list);
TestVaultPropertyList ReadPropertyList(TestVaultReader& in);

struct TestVaultConfig;

struct TestVaultItem
{
    QString Name;
    QString Rev;
    QString Desc;
    QString Number;
    QString Project;
    QString ProjectDesc;
    qint32 State = 0;
    qint32 IsLibraryDoc = 0;
    qint32 LinkType = 0;
    std::vector<TestVaultConfig> Configs;
    bool operator==(const TestVaultItem&) const;
};

using TestVaultItemList = std::vector<TestVaultItem>;

struct TestVaultConfig
{
    // The six item lists in their stream order.
    enum List
    {
        Ref,
        ExtRef,
        WhereUsed,
        ExtWhereUsed,
        Attachments,
        AttachmentWhereUsed,
        ListCount
    };

    QString Name;
    QString Alt;
    QString Desc;
    qint32 Quantity = 0;
    qint32 State = 1;
    // Absent and empty differ on the wire.
    std::optional<TestVaultItemList> Lists[ListCount];
    std::optional<TestVaultPropertyList> Properties;
    bool operator==(const TestVaultConfig&) const;
};

using TestVaultConfigList = std::vector<TestVaultConfig>;

struct TestVaultDocRev
{
    QString Rev;
    qint32 Obsolete = 0;
    qint32 Loaded = 1;
    qint32 Access = 3;
    TestVaultPropertyList Properties;
    TestVaultConfigList Configs;
    bool operator==(const TestVaultDocRev&) const;

    void Write(TestVaultWriter& out) const;
    void Read(TestVaultReader& in);
};

struct TestVaultHistoryEntry
{
    // "MM/DD/YYYY hh:mm:ss"
    QString Date;
    QString User;
    QString Action;
    QString Note;
    bool operator==(const TestVaultHistoryEntry&) const = default;
};

// The body of the answer to request 60 after its error record.
struct TestVaultDocumentInfo
{
    QList<TestVaultDocRev> Revisions;
    QList<TestVaultHistoryEntry> History;
    QString Doc;
    QString Project;
    QString Owner;

    void Write(TestVaultWriter& out) const;
    void Read(TestVaultReader& in);
};

struct TestVaultDocumentSummary
{
    QString Number;
    QString Description;
    QString CurrentRevision;
    QString Project;
    QString ProjectDescription;
    QString ModifiedDateTime;
    QString DocName;
    QString Owner;
    QString PrimaryRev;
    QString SecondaryRev;
    QString TertiaryRev;
    QString WorkingRev;
    QString DefaultRev;
    qint64 SavedTime = 0;
    qint64 CreatedTime = 0;
    QString StatusPropertyName;
    QString StatusPropertyValue;
    qint32 Access = 0;
    qint32 ItemType = 0;
    qint32 IsLatestRevObsolete = 0;

    // Positional order: thirteen texts, the two status texts, then the low
    // 32 bits of both times and the three ints.
    void Write(TestVaultWriter& out) const;
};

namespace TestVaultDocumentRecords {
// Item lists inside configurations inside items: deeper input is refused.
constexpr int kMaxDepth = 24;
} // namespace TestVaultDocumentRecords
