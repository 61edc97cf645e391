// The property and title-block mapping under load, each beside bare requests
// or a plain read in the same run (the test vault on loopback):
// - 5,000 vault properties filled with a sample's 5,000 names, one edit's
//   uniqueness check and the mapping collected, beside the bare read of the
//   5,000 definitions (1044) and the write of a 5,000-pair mapping (1060);
// - 2,000 title-block definitions loaded into the page, the last moved up
//   100 rows and saved, beside the bare read and write of the same list
//   (1051, 1052);
// - the title blocks of a 50 MB DXF drawing defining 10,000 blocks, beside
//   reading the file whole.

#include "PageBenchApplication.h"
#include "PairedRatio.h"
#include "app/CKestServerAdminApp.h"
#include "app/ResourceLibrary.h"
#include "model/kestAcadDrawingData.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestQvOleMappingInfo.h"
#include "pages/projects/kestAttributeMappingGridWnd.h"
#include "pages/projects/kestCurrentAttributeMapsGridWnd.h"
#include "pages/projects/kestMapPropertiesAutoCAD.h"
#include "platform/DwgUtility.h"
#include "platform/MessageBox.h"
#include "testvault/TestVaultProperties.h"
#include "testvault/TestVaultServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kProperties = 5000;
constexpr int kTitleBlocks = 2000;
constexpr int kMoves = 100;
constexpr int kDrawingBlocks = 10000;
constexpr qint64 kDrawingBytes = qint64(50) << 20;

QStringList names(const QString& prefix, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("%1%2").arg(prefix).arg(i, 5, 10, QLatin1Char('0')));
    return list;
}

struct Fixture
{
    QTemporaryDir dir;
    TestVaultServer server;
    CKestServerAdminApp app;
    QStringList properties = names("Property ", kProperties);
    QStringList sample = names("SAMPLE_", kProperties);
    TestVaultDrawingInfo drawings;

    Fixture()
    {
        qputenv("KEST_REGISTRY_USER", dir.filePath("user.json").toUtf8());
        qputenv("KEST_REGISTRY_MACHINE", dir.filePath("machine.json").toUtf8());
        LoadMainResourceLibrary(QStringLiteral(KEST_BIN_DIR "/lang/english"));
        SetMessageBoxHandler(
            [](const MessageBoxRequest& request) { return DefaultMessageBoxAnswer(request.type); });
        SetKestApp(&app);
        server.Start();
        TestVaultState& vault = server.State();
        vault.AddUser("ann", "pw");
        vault.SetAdminUsers(QString(), {"ann"});
        QList<TestVaultCustPropDef> definitions;
        for (const QString& name : properties) {
            TestVaultCustPropDef def;
            def.Name = name;
            definitions.append(def);
        }
        vault.SetCustPropDefs(definitions);
        for (int i = 0; i < kTitleBlocks; ++i) {
            TestVaultDrawingDef def;
            def.SortOrder = i;
            def.BlockName = QStringLiteral("Block%1").arg(i);
            def.DrawingName = def.BlockName + ".dwg";
            def.Blocks = {{def.BlockName, {"NO", "DESC", "REV"}}};
            def.PropertyMap = {{"Number", "NO"}, {"Description", "DESC"}};
            drawings.Definitions.append(def);
        }
        app.m_adminConnection.Init("127.0.0.1", server.AdminPort(), "ann", "pw", 3);
        app.m_strAdminUser = QStringLiteral("ann");
    }
    void resetDrawings() { TestVaultProperties::SetDrawingInfo(server.State(), drawings); }
};

Fixture& fixture()
{
    PageBenchApplication();
    static Fixture f;
    return f;
}

void BM_MappingGridFillCheckCollect(benchmark::State& state)
{
    Fixture& f = fixture();
    QWidget owner;
    auto* grid = new kestAttributeMappingGridWnd(&owner);
    grid->InitializeGrid();
    grid->SetPropertyNames(f.properties);
    kestQvOleMappingInfo bareMapping;
    for (int i = 0; i < kProperties; ++i)
        bareMapping.AddMapping(f.properties[i], f.sample[i]);
    bool unique = false;
    paired::Run(
        state,
        [&] {
            grid->FillChoiceList(f.sample);
            for (ROWCOL row = 1; row <= ROWCOL(kProperties); ++row)
                grid->SetValueRange(CGridRange(row, 2), f.sample[row - 1]);
            unique = grid->IsUniqueValue(ROWCOL(kProperties));
            kestQvOleMappingInfo mapping;
            return unique && grid->CollectMappings(mapping) && mapping.GetCount() == kProperties;
        },
        [&] {
            kestCustPropDefsInfo defs;
            return f.app.m_adminConnection.GetCustPropInfo(defs) == 0 &&
                   f.app.m_adminConnection.SetQvMappingInfo(bareMapping).GetErrorCode() == 0;
        });
    state.SetItemsProcessed(state.iterations() * kProperties);
}

void BM_TitleBlockPageLoadMoveSave(benchmark::State& state)
{
    Fixture& f = fixture();
    paired::Run(
        state,
        [&] {
            f.resetDrawings();
            kestMapPropertiesAutoCAD page;
            if (!page.Create() || page.GetGrid()->GetRowCount() != ROWCOL(kTitleBlocks))
                return false;
            page.GetGrid()->SelectRow(ROWCOL(kTitleBlocks));
            for (int i = 0; i < kMoves; ++i)
                page.MoveUp();
            return page.SaveDefinitions() == 1;
        },
        [&] {
            f.resetDrawings();
            kestAcadDrawingDataMap map;
            kestAcadTitleBlockOptions options;
            return f.app.m_adminConnection.GetAcadDrawingInfo(map, options).GetErrorCode() == 0 &&
                   map.GetSize() == kTitleBlocks &&
                   f.app.m_adminConnection.SetAcadDrawingInfo(map, options).GetErrorCode() == 0;
        });
    state.SetItemsProcessed(state.iterations() * kTitleBlocks);
}

void Pair(QByteArray& out, int code, const QByteArray& value)
{
    out += QByteArray::number(code) + '\n' + value + '\n';
}

// Block definitions with four attribute definitions each, padded with lines
// to reach the size.
struct LargeDrawing
{
    QTemporaryDir dir;
    QString path = dir.filePath("blocks.dxf");
    LargeDrawing()
    {
        QByteArray lines;
        for (int i = 0; i < 20; ++i) {
            Pair(lines, 0, "LINE");
            Pair(lines, 8, "0");
            Pair(lines, 10, QByteArray::number(i));
            Pair(lines, 20, "0.0");
            Pair(lines, 11, "1.0");
            Pair(lines, 21, "1.0");
        }
        QByteArray text;
        text.reserve(kDrawingBytes + (1 << 20));
        Pair(text, 0, "SECTION");
        Pair(text, 2, "BLOCKS");
        const qint64 perBlock = kDrawingBytes / kDrawingBlocks;
        for (int i = 0; i < kDrawingBlocks; ++i) {
            const qsizetype start = text.size();
            Pair(text, 0, "BLOCK");
            Pair(text, 8, "0");
            Pair(text, 2, "Block" + QByteArray::number(i));
            Pair(text, 70, "0");
            for (const char* tag : {"NO", "DESC", "REV", "DATE"}) {
                Pair(text, 0, "ATTDEF");
                Pair(text, 8, "0");
                Pair(text, 1, "");
                Pair(text, 2, tag);
            }
            while (text.size() - start < perBlock)
                text += lines;
            Pair(text, 0, "ENDBLK");
        }
        Pair(text, 0, "ENDSEC");
        Pair(text, 0, "EOF");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }
};

void BM_TitleBlocksOfA50MBDrawing(benchmark::State& state)
{
    static LargeDrawing drawing;
    paired::Run(
        state,
        [&] {
            QList<DwgTitleBlock> blocks;
            int flag = 0;
            return GetAttributesFromTitleBlock(drawing.path, blocks, &flag) != 0 && blocks.size() == kDrawingBlocks;
        },
        [&] {
            QFile file(drawing.path);
            return file.open(QIODevice::ReadOnly) && file.readAll().size() >= kDrawingBytes;
        });
    state.SetBytesProcessed(state.iterations() * QFile(drawing.path).size());
}

} // namespace

BENCHMARK(BM_MappingGridFillCheckCollect)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleBlockPageLoadMoveSave)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleBlocksOfA50MBDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
