#pragma once
// The vault's property mappings (CAD and OLE documents) and the title-block
// definitions of drawings with their search options, in their positional
// forms.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TestVaultReader;
class TestVaultState;
class TestVaultWriter;

// Vault property name to document property name, in the server's order.
using TestVaultMapping = QList<QPair<QString, QString>>;
void WriteMapping(TestVaultWriter& out, const TestVaultMapping& mapping);
// A repeated key keeps its first place and takes the later value.
TestVaultMapping ReadMapping(TestVaultReader& in);

struct TestVaultTitleBlock
{
    QString BlockName;
    QStringList AttributeNames;
    bool operator==(const TestVaultTitleBlock&) const = default;
};

struct TestVaultDrawingDef
{
    qint32 SortOrder = -2;
    QString DrawingName;
    QString BlockName;
    QList<TestVaultTitleBlock> Blocks;
    // Vault property name to attribute name.
    TestVaultMapping PropertyMap;
    bool operator==(const TestVaultDrawingDef&) const = default;
};

struct TestVaultDrawingInfo
{
    QList<TestVaultDrawingDef> Definitions;
    qint32 DefaultAcadSpace = 3;
    qint32 DefaultSearch = 0;
    bool operator==(const TestVaultDrawingInfo&) const = default;

    // The definition list, then the two options; no presence words.
    void Write(TestVaultWriter& out) const;
    void Read(TestVaultReader& in);
};

// The mappings and the title-block data are kept in their positional form,
// written only from a record that was read whole; these read and write them
// as records (nothing stored reads as empty). The revision scheme's four flags come from
// the scheme itself.
namespace TestVaultProperties {
constexpr qint32 kStoreDrawingInfo = 1052;
constexpr qint32 kStoreOleMapping = 1058;
constexpr qint32 kStoreCadMapping = 1060;

TestVaultMapping CadMapping(const TestVaultState& state);
void SetCadMapping(TestVaultState& state, const TestVaultMapping& mapping);
TestVaultMapping OleMapping(const TestVaultState& state);
void SetOleMapping(TestVaultState& state, const TestVaultMapping& mapping);
TestVaultDrawingInfo DrawingInfo(const TestVaultState& state);
void SetDrawingInfo(TestVaultState& state, const TestVaultDrawingInfo& info);
// Whether the first, second and third levels are defined and whether a
// working copy text is set.
QList<qint32> RevSchemeDefined(const TestVaultState& state);
} // namespace TestVaultProperties
