#pragma once
// The vault's property settings as the server keeps them: the custom
// property definitions, the two property mappings (CAD and OLE documents),
// the title-block definitions of drawings with their search options, and the
// four flags of the revision scheme; each with its positional form.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <mutex>

class TestVaultReader;
class TestVaultWriter;

struct TestVaultCustPropDef
{
    QString Name;
    qint32 System = 0;
    qint32 Required = 0;
    qint32 Type = 0;
    QStringList Values;
    bool operator==(const TestVaultCustPropDef&) const = default;
};

using TestVaultCustPropDefs = QList<TestVaultCustPropDef>;
void WriteCustPropDefs(TestVaultWriter& out, const TestVaultCustPropDefs& defs);
TestVaultCustPropDefs ReadCustPropDefs(TestVaultReader& in);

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

class TestVaultProperties
{
public:
    TestVaultCustPropDefs CustPropDefs() const;
    void SetCustPropDefs(const TestVaultCustPropDefs& defs);

    TestVaultMapping CadMapping() const;
    void SetCadMapping(const TestVaultMapping& mapping);
    TestVaultMapping OleMapping() const;
    void SetOleMapping(const TestVaultMapping& mapping);

    TestVaultDrawingInfo DrawingInfo() const;
    void SetDrawingInfo(const TestVaultDrawingInfo& info);

    // Which parts of the revision scheme are defined (request 106).
    QList<qint32> RevSchemeDefined() const;
    void SetRevSchemeDefined(const QList<qint32>& fourFlags);

private:
    mutable std::mutex m_mutex;
    TestVaultCustPropDefs m_defs;
    TestVaultMapping m_cad;
    TestVaultMapping m_ole;
    TestVaultDrawingInfo m_drawing;
    QList<qint32> m_revScheme = {1, 0, 0, 0};
};
