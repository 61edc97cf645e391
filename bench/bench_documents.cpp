// Writing and reading a document answer of 1,000 revisions, each with its
// properties and configurations that reference documents with configurations
// of their own, beside a memcpy of the same bytes and, for the read, beside a
// loop that builds the same QStrings, measured in the same run.

#include "MemcpyBaseline.h"
#include "StringBaseline.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestItemInfo.h"
#include "protocol/XMLStore.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kRevisions = 1000;

std::unique_ptr<kestDocumentInfo2> buildDocument()
{
    auto document = std::make_unique<kestDocumentInfo2>();
    document->SetDoc("bracket-assembly.tvrasm");
    document->SetProject("Production\\Frames");
    for (int r = 0; r < kRevisions; ++r) {
        kestDocRevInfo2* revision = document->AddRevision(QStringLiteral("R%1").arg(r));
        kestPropertyInfo* properties = revision->GetPropertyInfo();
        for (const char* label : {"Title", "Description", "Material", "Finish", "Drawn by"})
            properties->AddEntry()->SetLabelValue(label,
                                                  QStringLiteral("%1 of revision %2").arg(label).arg(r));
        for (const char* configName : {"Default", "Machined"}) {
            kestConfigEntry* config = revision->GetConfigInfo()->AddEntry();
            config->SetValues(configName, "", "Configuration", 1, 1);
            for (const char* part : {"bolt-m6.tvrprt", "washer-6.tvrprt"}) {
                kestItemEntry* item = config->GetRefList(true)->AddEntry();
                item->SetValues(part, "C", "Fastener", "N-1000", "Library", "Standard parts", 1);
                kestConfigEntry* inner = item->GetConfigInfo()->AddEntry();
                inner->SetValues("M6x20", "", "", 4, 2);
                inner->GetPropertyInfo(true)->AddEntry()->SetLabelValue("Length", "20");
            }
        }
    }
    document->GetHistoryInfo()->AddEntry()->SetValues("03/15/2011 14:05:09", "ann", "Check in", "first");
    return document;
}

QByteArray documentBytes()
{
    static const QByteArray bytes = [] {
        XMLStore store(XMLStore::modeWrite);
        buildDocument()->Write(store);
        return store.GetBytes();
    }();
    return bytes;
}

void BM_DocumentWrite(benchmark::State& state)
{
    const auto document = buildDocument();
    for (auto _ : state) {
        XMLStore store(XMLStore::modeWrite);
        document->Write(store);
        benchmark::DoNotOptimize(store.Buffer().GetBuffer());
    }
    state.SetBytesProcessed(state.iterations() * documentBytes().size());
}

// Beside a loop that builds the same QStrings from the same bytes.
void BM_DocumentRead(benchmark::State& state)
{
    stringbaseline::RunReader(state, documentBytes(), [](XMLStore& store) {
        kestDocumentInfo2 document;
        return document.Read(store) != 0;
    });
}

void BM_DocumentMemcpyBaseline(benchmark::State& state)
{
    RunMemcpyBaseline(state, documentBytes());
}

} // namespace

BENCHMARK(BM_DocumentMemcpyBaseline);
BENCHMARK(BM_DocumentWrite);
BENCHMARK(BM_DocumentRead)->UseManualTime();
