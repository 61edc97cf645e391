#pragma once
// The small records of the admin port as the server keeps them, each with the
// byte forms it travels in: the framework archive for the project settings,
// server description, start-up options, repair options, catalog state and the
// revision scheme; the positional stream for the revision scheme, the user
// record, the notification settings and the unused-documents table.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class TestVaultReader;
class TestVaultWriter;

// A project's settings record; the archive order differs from the field order.
struct TestVaultProjectInfo
{
    quint32 Access = 1;
    QString Description;
    QString Parent;
    qint32 RevisionManaged = 1;
    QString Folder;
    qint32 Modified = 0;
    QString ArchiveFolder;
    QString Extra;

    bool operator==(const TestVaultProjectInfo&) const = default;
    void WriteArchive(TestVaultWriter& out) const;
    void ReadArchive(TestVaultReader& in);
};

// One node of the project list: Name, Description, Kind, Level, the three
// link names and Value.
struct TestVaultProjectNode
{
    QString Name;
    QString Description;
    qint32 Kind = 0;
    qint32 Level = 0;
    QString NextName;
    QString SecondLinkName;
    QString ThirdLinkName;
    qint32 Value = 0;

    void WriteArchive(TestVaultWriter& out) const;
};

struct TestVaultStartupInfo
{
    qint32 Enabled = 0;
    qint32 FirstChoice = 1;
    qint32 SecondChoice = 0;

    bool operator==(const TestVaultStartupInfo&) const = default;
    void WriteArchive(TestVaultWriter& out) const;
    void ReadArchive(TestVaultReader& in);
};

struct TestVaultRepairInfo
{
    qint32 RepairOption1 = 0;
    qint32 RepairOption2 = 0;
    qint32 RepairOption3 = 0;

    bool operator==(const TestVaultRepairInfo&) const = default;
    void ReadArchive(TestVaultReader& in);
};

struct TestVaultCatalogStatus
{
    qint32 Value1 = 0;
    qint32 Value2 = 0;
    qint32 Value3 = 0;
    qint32 Value4 = 0;
    quint32 Count1 = 0;
    quint32 Count2 = 0;
    QString Text1;
    QString Text2;

    void WriteArchive(TestVaultWriter& out) const;
};

// The revision scheme: one value order for both forms; lists are 32-bit
// counted in the archive and replaced (not appended) by the positional read.
struct TestVaultRevisionInfo
{
    QStringList PrimaryScheme;
    QStringList SecondaryScheme;
    QStringList TertiaryScheme;
    QString PrimarySeparator;
    QString SecondarySeparator;
    QString WorkingCopy;
    qint32 PrimaryType = 0;
    qint32 SecondaryType = 0;
    qint32 TertiaryType = 0;
    qint32 TrailingRevOptional = 0;
    qint32 UseSequentialRev = 0;

    bool operator==(const TestVaultRevisionInfo&) const = default;
    void WriteArchive(TestVaultWriter& out) const;
    void WritePositional(TestVaultWriter& out) const;
    void ReadPositional(TestVaultReader& in);
};

struct TestVaultUserInfo
{
    QString UserName;
    QString DisplayName;
    QString Email;
    QString Comment;
    QString Password;
    QString CustomPropertyString;
    QString CustomPropertyFilter;
    bool IsAdmin = false;

    bool operator==(const TestVaultUserInfo&) const = default;
    void WritePositional(TestVaultWriter& out) const;
    void ReadPositional(TestVaultReader& in);
};

struct TestVaultNotificationInfo
{
    static constexpr int kFlags = 14;
    // ChangeDocStatus, CheckIn, CreateProject, DeleteDoc, DeleteProject,
    // ModifyProject, MoveDoc, ReleaseOwnership, TakeOwnership,
    // ModifyCustomProperty, OpenDocument, BumpRevision, RenameDocument,
    // DetailedModifyProject, in that order.
    bool Flags[kFlags] = {};
    QString FormatName;

    bool operator==(const TestVaultNotificationInfo&) const = default;
    void WritePositional(TestVaultWriter& out) const;
    void ReadPositional(TestVaultReader& in);
};

// The unused, not revision-managed documents: six columns kept as six lists.
struct TestVaultUnusedDocs
{
    static constexpr int kColumns = 6;
    QList<QStringList> Rows;

    // "Size", the column lists, "Initialized".
    void WritePositional(TestVaultWriter& out) const;
};

// One custom property definition: Name, System, Required, Type and its list
// of values; the list travels as "Count" and the entries.
struct TestVaultCustPropDef
{
    QString Name;
    qint32 System = 0;
    qint32 Required = 0;
    qint32 Type = 0;
    QStringList StringArray;

    bool operator==(const TestVaultCustPropDef&) const = default;
    static void WriteList(TestVaultWriter& out, const QList<TestVaultCustPropDef>& defs);
    static QList<TestVaultCustPropDef> ReadList(TestVaultReader& in);
};

// The copy request: the user it runs for and the documents, nine strings each
// (OldDoc, OldRev, NewDoc, NewRev, NewProject, NewDesc, NewNumber, NewStatus,
// NewOwner).
struct TestVaultCopyProjectInfo
{
    struct Doc
    {
        QString OldDoc, OldRev, NewDoc, NewRev, NewProject, NewDesc, NewNumber, NewStatus, NewOwner;
    };
    QString User;
    QList<Doc> Docs;

    void WritePositional(TestVaultWriter& out) const;
    void ReadPositional(TestVaultReader& in);
};

// The documents of one copy, by their old name case-folded; NewRev is the
// revision label the copy holds, the one asked for or else the one copied.
using TestVaultCopyRenames = QHash<QString, TestVaultCopyProjectInfo::Doc>;

// One copy under way: its own new names, the documents it has made (by old
// name case-folded), and the copies made that still name an original whose
// copy is not made yet (their new names, by that original's old name).
struct TestVaultCopyProgress
{
    TestVaultCopyRenames Renames;
    QSet<QString> Made;
    QHash<QString, QStringList> Waiting;
};
