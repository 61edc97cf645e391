// The property and title-block mapping under load, each beside bare requests
// or a plain read in the same run (the test vault on loopback):
// - 5,000 vault properties filled with a sample's 5,000 names, one edit's
//   uniqueness check and the mapping collected, beside the bare read of the
//   5,000 definitions (1044) and the write of a 5,000-pair mapping (1060);
// - the property column filled with 2,000, 20,000 and 200,000 names, beside
//   a bare grid model taking the same rows;
// - 2,000 title-block definitions loaded into the page, the last moved up
//   100 rows and saved, beside the bare read and write of the same list
//   (1051, 1052);
// - the title blocks of a 50 MB DXF drawing defining 10,000 blocks, beside
//   a bare scan of its group codes.

#include "DxfBenchText.h"
#include "PageBenchVault.h"
#include "PairedRatio.h"
#include "app/controls/CGridModel.h"
#include "model/kestAcadDrawingData.h"
#include "model/kestCustPropDefsInfo.h"
#include "model/kestQvOleMappingInfo.h"
#include "pages/projects/kestAttributeMappingGridWnd.h"
#include "pages/projects/kestCurrentAttributeMapsGridWnd.h"
#include "pages/projects/kestMapPropertiesAutoCAD.h"
#include "platform/DwgUtility.h"
#include "testvault/TestVaultProperties.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times the property-mapping grid, the property column, the title-block page and the drawing
// title-block reader, each paired with a bare baseline over the same data. One kept Fixture seeds
// the vault's property definitions once and holds its own copy of the title-block definitions.
// resetDrawings writes that copy back before each title-block timing, so every iteration starts
// from the same list. Each benchmark passes two lambdas to paired::Run, the page path first and
// the bare path second, and each lambda returns false when a request fails or a count comes out
// wrong. Items or bytes processed are set after the run from the iteration count.
constexpr int kProperties = 5000;
constexpr int kTitleBlocks = 2000;
constexpr int kMoves = 100;
constexpr int kDrawingBlocks = 10000;
// 50 shifted left by 20 is 52,428,800 bytes, the size target handed to WriteDxfTitleBlocks.
constexpr qint64 kDrawingBytes = qint64(50) << 20;

// The server and app members used below come from PageBenchVault. properties and sample are member
// initializers, so both exist before the constructor body seeds the vault.
struct Fixture : PageBenchVault
{
    QStringList properties = NumberedNames("Property ", kProperties);
    QStringList sample = NumberedNames("SAMPLE_", kProperties);
    // Filled by the constructor and copied into the vault state only by resetDrawings.
    TestVaultDrawingInfo drawings;

    Fixture()
    {
        TestVaultState& vault = server.State();
        QList<TestVaultCustPropDef> definitions;
        for (const QString& name : properties) {
            TestVaultCustPropDef def;
            def.Name = name;
            definitions.append(def);
        }
        vault.SetCustPropDefs(definitions);
        // Definition i has SortOrder i and a block named after i with three attributes, two of
        // them mapped. For example, i = 7 gives Block7 in Block7.dwg, with Number mapped to NO and
        // Description to DESC.
        for (int i = 0; i < kTitleBlocks; ++i) {
            TestVaultDrawingDef def;
            def.SortOrder = i;
            def.BlockName = QStringLiteral("Block%1").arg(i);
            def.DrawingName = def.BlockName + ".dwg";
            def.Blocks = {{def.BlockName, {"NO", "DESC", "REV"}}};
            def.PropertyMap = {{"Number", "NO"}, {"Description", "DESC"}};
            drawings.Definitions.append(def);
        }
    }
    void resetDrawings() { TestVaultProperties::SetDrawingInfo(server.State(), drawings); }
};

Fixture& fixture()
{
    // The static reference binds on the first call only, so PageBenchKept is asked once and every
    // benchmark in this file shares one seeded vault.
    static Fixture& f = PageBenchKept<Fixture>();
    return f;
}

void BM_MappingGridFillCheckCollect(benchmark::State& state)
{
    Fixture& f = fixture();
    QWidget owner;
    // The grid's Qt parent is the stack widget owner, so it goes away with owner when the
    // benchmark returns.
    auto* grid = new kestAttributeMappingGridWnd(&owner);
    grid->InitializeGrid();
    grid->SetPropertyNames(f.properties);
    // Built once, outside the timing, by pairing property i with sample name i, so the bare side
    // times only the two requests.
    kestQvOleMappingInfo bareMapping;
    for (int i = 0; i < kProperties; ++i)
        bareMapping.AddMapping(f.properties[i], f.sample[i]);
    bool unique = false;
    paired::Run(
        state,
        [&] {
            grid->FillChoiceList(f.sample);
            // Rows are 1-based and the mapped value goes in column 2. Row r takes sample[r - 1],
            // so row 1 gets the first sample name and row 5,000 the last.
            for (ROWCOL row = 1; row <= ROWCOL(kProperties); ++row)
                grid->SetValueRange(CGridRange(row, 2), f.sample[row - 1]);
            unique = grid->IsUniqueValue(ROWCOL(kProperties));
            kestQvOleMappingInfo mapping;
            // Succeeds only if the last value was unique, collection succeeded, and all 5,000 rows
            // became mappings.
            return unique && grid->CollectMappings(mapping) && mapping.GetCount() == kProperties;
        },
        [&] {
            kestCustPropDefsInfo defs;
            // GetCustPropInfo signals success with 0, while SetQvMappingInfo returns an object
            // whose GetErrorCode is 0 on success.
            return f.app.m_adminConnection.GetCustPropInfo(defs) == 0 &&
                   f.app.m_adminConnection.SetQvMappingInfo(bareMapping).GetErrorCode() == 0;
        });
    state.SetItemsProcessed(state.iterations() * kProperties);
}

void BM_MappingGridPropertyNames(benchmark::State& state)
{
    fixture();
    // range(0) is 2,000, 20,000 or 200,000, as registered at the end of the file.
    const int count = int(state.range(0));
    const QStringList names = NumberedNames("Property ", count);
    QWidget owner;
    auto* grid = new kestAttributeMappingGridWnd(&owner);
    grid->InitializeGrid();
    CGridModel model;
    model.SetColCount(2);
    paired::Run(
        state,
        [&] {
            // Clearing the rows first makes every iteration fill from empty instead of adding to
            // the previous names.
            grid->SetRowCount(0);
            grid->SetPropertyNames(names);
            // Both sides process pending events inside the timed lambda, so work left to the event
            // loop is counted on each side.
            QCoreApplication::processEvents();
            return grid->GetRowCount() == ROWCOL(count);
        },
        [&] {
            model.SetRowCount(0);
            for (const QString& name : names)
                model.AppendRows(1, [&](ROWCOL, ROWCOL col, CGridModel::CellInit& cell) {
                    if (col == 1)
                        cell.value = name;
                });
            QCoreApplication::processEvents();
            return model.GetRowCount() == ROWCOL(count);
        });
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_TitleBlockPageLoadMoveSave(benchmark::State& state)
{
    Fixture& f = fixture();
    paired::Run(
        state,
        [&] {
            // Restores the 2,000 definitions, so this iteration does not start from whatever the
            // previous save stored.
            f.resetDrawings();
            kestMapPropertiesAutoCAD page;
            // A failed Create, or a row count other than 2,000, ends the iteration as a failure
            // before any move.
            if (!page.Create() || page.GetGrid()->GetRowCount() != ROWCOL(kTitleBlocks))
                return false;
            // The last row is selected so that the hundred MoveUp calls start from the bottom of
            // the list.
            page.GetGrid()->SelectRow(ROWCOL(kTitleBlocks));
            for (int i = 0; i < kMoves; ++i)
                page.MoveUp();
            // SaveDefinitions reports success as 1, unlike the request calls beside it, which use
            // 0.
            return page.SaveDefinitions() == 1;
        },
        [&] {
            f.resetDrawings();
            kestAcadDrawingDataMap map;
            kestAcadTitleBlockOptions options;
            // Reads the list, checks that it has 2,000 entries and writes it back unchanged; the
            // && chain stops at the first failure.
            return f.app.m_adminConnection.GetAcadDrawingInfo(map, options).GetErrorCode() == 0 &&
                   map.GetSize() == kTitleBlocks &&
                   f.app.m_adminConnection.SetAcadDrawingInfo(map, options).GetErrorCode() == 0;
        });
    state.SetItemsProcessed(state.iterations() * kTitleBlocks);
}

// dir is declared before path, so the temporary directory exists when path is built from it. The
// file is written once in the constructor.
struct LargeDrawing
{
    QTemporaryDir dir;
    QString path = dir.filePath("blocks.dxf");
    LargeDrawing() { WriteDxfTitleBlocks(path, kDrawingBlocks, kDrawingBytes); }
};

void BM_TitleBlocksOfA50MBDrawing(benchmark::State& state)
{
    // Kept for the whole run, so the 50 MB file is written only once rather than once per
    // benchmark call.
    static LargeDrawing& drawing = PageBenchKept<LargeDrawing>();
    paired::Run(
        state,
        [&] {
            QList<DwgTitleBlock> blocks;
            int flag = 0;
            // The page side counts as a success only for a nonzero result with exactly 10,000
            // blocks returned.
            return GetAttributesFromTitleBlock(drawing.path, blocks, &flag) != 0 &&
                   blocks.size() == kDrawingBlocks;
        },
        [&] {
            DxfScanCount count;
            return DxfBareScan(drawing.path, count) && count.blocks == kDrawingBlocks;
        });
    // Throughput uses the size of the file as written rather than kDrawingBytes.
    state.SetBytesProcessed(state.iterations() * QFile(drawing.path).size());
}

} // namespace

BENCHMARK(BM_MappingGridFillCheckCollect)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MappingGridPropertyNames)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TitleBlockPageLoadMoveSave)->UseManualTime()->Unit(benchmark::kMillisecond);
// Iterations(3) limits this benchmark to three paired runs over the large file.
BENCHMARK(BM_TitleBlocksOfA50MBDrawing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
