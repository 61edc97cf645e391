// The OLE document reader and the compound-document layer under load, each
// beside a baseline measured in the same run:
// - loading 23 vault values from each of 2,000 small documents, beside
//   reading the same files whole;
// - writing 25 properties into a 50 MiB document (a full atomic rewrite),
//   beside copying that file;
// - the property-set codec reading and writing a set of 1,000 properties,
//   beside a memcpy of the same bytes.

#include "MemcpyBaseline.h"
#include "platform/PropertySetStream.h"
#include "readers/kestOlePropertyUtils.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDocuments = 2000;
constexpr int kVaultValues = 23;
constexpr qint64 kLargeDocumentBytes = qint64(50) << 20;

QStringList VaultNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("Property %1").arg(i));
    return names;
}

bool WriteSmallDocument(const QString& path, const QStringList& names, int index)
{
    {
        CompoundDocument document;
        if (FAILED(document.Create(path)))
            return false;
        document.WriteStream({QStringLiteral("Contents"), QStringLiteral("pxModel")}, QByteArray(2048, 'm'));
        if (FAILED(document.Commit()))
            return false;
    }
    kestStorageFile file;
    if (!file.Open(path))
        return false;
    for (const QString& name : names)
        file.SetProperty(name, QStringLiteral("value %1 of document %2").arg(name).arg(index));
    return file.Commit();
}

// The documents are written once for the whole run.
struct SmallDocuments
{
    QTemporaryDir dir;
    QStringList names = VaultNames(kVaultValues);
    QStringList paths;

    SmallDocuments()
    {
        for (int i = 0; i < kDocuments; ++i) {
            const QString path = dir.filePath(QStringLiteral("part%1.tvrprt").arg(i));
            if (WriteSmallDocument(path, names, i))
                paths.append(path);
        }
    }
};

SmallDocuments& Small()
{
    static SmallDocuments documents;
    return documents;
}

void BM_OleReaderLoads23Values(benchmark::State& state)
{
    SmallDocuments& documents = Small();
    MorvanePropToCustPropMap map;
    for (auto _ : state) {
        kestOlePropertyUtils reader(&map, &documents.names);
        QStringList values;
        for (const QString& path : documents.paths) {
            reader.SetFile(path);
            reader.GetPropertyValues(&values);
        }
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(state.iterations() * documents.paths.size());
}
BENCHMARK(BM_OleReaderLoads23Values)->Unit(benchmark::kMillisecond);

void BM_BaselineReadFilesWhole(benchmark::State& state)
{
    SmallDocuments& documents = Small();
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString& path : documents.paths) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                total += file.readAll().size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * documents.paths.size());
}
BENCHMARK(BM_BaselineReadFilesWhole)->Unit(benchmark::kMillisecond);

struct LargeDocument
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("assembly.tvrasm"));

    LargeDocument()
    {
        CompoundDocument document;
        if (SUCCEEDED(document.Create(path))) {
            document.WriteStream({QStringLiteral("Contents"), QStringLiteral("Body")},
                                 QByteArray(qsizetype(kLargeDocumentBytes), 'b'));
            document.Commit();
        }
    }
};

LargeDocument& Large()
{
    static LargeDocument document;
    return document;
}

void BM_Write25PropertiesInto50MiB(benchmark::State& state)
{
    LargeDocument& document = Large();
    const QStringList names = VaultNames(20);
    QStringList values;
    for (const QString& name : names)
        values.append(name + QStringLiteral(" value"));
    MorvanePropToCustPropMap map;
    kestOlePropertyUtils reader(&map, &names);
    reader.SetFile(document.path);
    int round = 0;
    for (auto _ : state) {
        const bool written =
            reader.WriteProperties(QString::number(++round), "Frame", "A", "Production", "Ann", &values);
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * kLargeDocumentBytes);
}
BENCHMARK(BM_Write25PropertiesInto50MiB)->Unit(benchmark::kMillisecond);

void BM_BaselineCopy50MiB(benchmark::State& state)
{
    LargeDocument& document = Large();
    const QString copy = document.dir.filePath(QStringLiteral("copy.tvrasm"));
    for (auto _ : state) {
        QFile::remove(copy);
        benchmark::DoNotOptimize(QFile::copy(document.path, copy));
    }
    state.SetBytesProcessed(state.iterations() * kLargeDocumentBytes);
}
BENCHMARK(BM_BaselineCopy50MiB)->Unit(benchmark::kMillisecond);

QByteArray ThousandProperties()
{
    PropertySetStream stream(PropertySetStream::FMTID_DocSummaryInformation());
    PropertySection& set = stream.AddSection(PropertySetStream::FMTID_UserDefinedProperties());
    set.Set(PropertySection::PID_CODEPAGE, PropertyValue::FromInt16(VT_I2, 1252));
    for (int i = 0; i < 1000; ++i)
        set.SetNamed(QStringLiteral("Property %1").arg(i),
                     PropertyValue::FromNarrow(QByteArray("value ") + QByteArray::number(i)));
    return stream.Serialize();
}

void BM_CodecRead1000Properties(benchmark::State& state)
{
    const QByteArray bytes = ThousandProperties();
    for (auto _ : state)
        benchmark::DoNotOptimize(PropertySetStream::Parse(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CodecRead1000Properties);

void BM_CodecWrite1000Properties(benchmark::State& state)
{
    const QByteArray bytes = ThousandProperties();
    const auto stream = PropertySetStream::Parse(bytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(stream->Encode());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_CodecWrite1000Properties);

void BM_BaselineMemcpy1000Properties(benchmark::State& state)
{
    RunMemcpyBaseline(state, ThousandProperties());
}
BENCHMARK(BM_BaselineMemcpy1000Properties);

} // namespace
