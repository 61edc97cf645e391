#pragma once
// The vault's workflow as the server keeps it: the status-change flags and
// the ordered statuses, each with its rules of kinds 1 to 7, in the
// positional form that the workflow requests carry; and the status-set
// entries of the request that changes document statuses.

#include <QList>
#include <QString>
#include <QStringList>

class TestVaultReader;
class TestVaultState;
class TestVaultWriter;

struct TestVaultStatusRule
{
    qint32 Type = 0;
    // Kind 1: four permissions.
    qint32 Allow[4] = {0, 0, 0, 0};
    // Kind 2 the project, kind 3 the owner, kinds 4 and 7 the status.
    QString Text;
    // Kinds 4 and 7.
    qint32 Behavior = 0;
    // Kind 5.
    qint32 ReadRestriction = 0;
    qint32 WriteRestriction = 0;
    QStringList ReadExceptions;
    QStringList WriteExceptions;
    // Kind 6.
    qint32 Allowed = 1;

    // A rule of that kind; the text and behaviour are those of kinds 2, 3, 4 and 7.
    static TestVaultStatusRule Of(qint32 type, const QString& text = QString(), qint32 behavior = 0);
    bool operator==(const TestVaultStatusRule& o) const;
    // int "Type", then the values of the kind.
    void Write(TestVaultWriter& out) const;
    // A kind outside 1 to 7 cannot be skipped (the stream has no lengths),
    // so it is refused.
    void Read(TestVaultReader& in);
};

struct TestVaultStatusItem
{
    QString Value;
    QList<TestVaultStatusRule> Rules;
    bool operator==(const TestVaultStatusItem&) const = default;
};

struct TestVaultStatusInfo
{
    // 0, or 1 plus 2 for the first further option and 4 for the second.
    qint32 Active = 0;
    qint32 SecurityEnabled = 0;
    qint32 OwnerChange = 1;
    qint32 AdminChange = 1;
    qint32 OnlyAdminsChangePrevRevs = 0;
    qint32 SpecificUserChange = 0;
    QString SpecificUser;
    QList<TestVaultStatusItem> Items;

    bool operator==(const TestVaultStatusInfo&) const = default;
    QStringList StatusNames() const;
    // The status of that name, compared without regard to case; null when none.
    const TestVaultStatusItem* Find(const QString& name) const;

    void Write(TestVaultWriter& out) const;
    void Read(TestVaultReader& in);
};

struct TestVaultStatusSetItem
{
    QString Doc;
    QString Rev;
    QString Status;
    qint32 UseNextLogical = 0;
};

// "Count", then Doc, Rev, Status and UseNextLogical of each entry.
QList<TestVaultStatusSetItem> ReadStatusSet(TestVaultReader& in);
void WriteStatusSet(TestVaultWriter& out, const QList<TestVaultStatusSetItem>& items);

// The workflow is kept as the record bytes its admin request stored; these
// read and write it as a record.
namespace TestVaultWorkflow {
constexpr qint32 kStoreRequest = 1046;
// False when none is stored or the stored bytes do not form a workflow.
bool Stored(const TestVaultState& state, TestVaultStatusInfo* info);
void Store(TestVaultState& state, const TestVaultStatusInfo& info);
} // namespace TestVaultWorkflow
