// Writing and reading a document answer of 100, 1,000 and 10,000 revisions,
// each with its properties and configurations that reference documents with
// configurations of their own, timed in the same rounds as its floor at the
// same size: the write beside a memcpy of the same bytes, the read beside a
// loop that builds the same QStrings. The counters give the ratio to the
// floor and the growth of both from the size ten times smaller.

#include "PairedGrowth.h"
#include "StringBaseline.h"
#include "model/kestDocumentInfo2.h"
#include "model/kestItemInfo.h"
#include "protocol/XMLStore.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>

namespace {

std::unique_ptr<kestDocumentInfo2> buildDocument(int revisions)
{
    auto document = std::make_unique<kestDocumentInfo2>();
    document->SetDoc("bracket-assembly.tvrasm");
    document->SetProject("Production\\Frames");
    for (int r = 0; r < revisions; ++r) {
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

// Each size's answer is written once, on first use, and kept for the run.
const QByteArray& documentBytes(int revisions)
{
    static std::map<int, QByteArray> answers;
    QByteArray& bytes = answers[revisions];
    if (bytes.isEmpty()) {
        XMLStore store(XMLStore::modeWrite);
        buildDocument(revisions)->Write(store);
        bytes = store.GetBytes();
    }
    return bytes;
}

void BM_DocumentWrite(benchmark::State& state)
{
    const int revisions = int(state.range(0));
    const auto document = buildDocument(revisions);
    const QByteArray& bytes = documentBytes(revisions);
    QByteArray target(bytes.size(), '\0');
    paired::Run(
        state,
        [&] {
            XMLStore store(XMLStore::modeWrite);
            document->Write(store);
            benchmark::DoNotOptimize(store.Buffer().GetBuffer());
            return store.Buffer().GetLength() == bytes.size();
        },
        [&] {
            std::memcpy(target.data(), bytes.constData(), size_t(bytes.size()));
            benchmark::ClobberMemory();
            return true;
        });
    paired::SetGrowths(state, "write");
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// Beside a loop that builds the same QStrings from the same bytes.
void BM_DocumentRead(benchmark::State& state)
{
    stringbaseline::RunReader(state, documentBytes(int(state.range(0))), [](XMLStore& store) {
        kestDocumentInfo2 document;
        return document.Read(store) != 0;
    });
    paired::SetGrowths(state, "read");
}

} // namespace

BENCHMARK(BM_DocumentWrite)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentRead)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
