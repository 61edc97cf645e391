// The OLE document reader and the compound-document layer at 1x, 10x and
// 100x a realistic load, each beside a floor timed in alternating rounds of
// the same run:
// - loading 23 vault values from each of 20, 200 and 2,000 small documents,
//   beside libgsf opening each and reading its two property-set streams;
// - writing 25 properties into a document of 0.5, 5 and 50 MiB (a full
//   atomic rewrite), beside copying that file;
// - the property-set codec reading a set of 10, 100 and 1,000 properties,
//   beside a plain decoding of the same structures, and writing it, beside
//   a memcpy of the same bytes.
// Time per tenfold step should grow about tenfold, and the ratio to the
// floor stay flat.

#include "PairedRatio.h"
#include "SmallOleDocument.h"
#include "platform/PropertySetStream.h"
#include "readers/kestOlePropertyUtils.h"

#include <QFile>
#include <QtEndian>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kVaultValues = 23;
constexpr qint64 kLargeDocumentBytes = qint64(512) << 10;

QStringList VaultNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("Property %1").arg(i));
    return names;
}

// The small documents of one size.
struct SmallDocuments
{
    QTemporaryDir dir;
    QStringList names = VaultNames(kVaultValues);
    QStringList paths;

    explicit SmallDocuments(int count)
    {
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QStringLiteral("part%1.tvrprt").arg(i));
            if (WriteSmallOleDocument(path, names, i))
                paths.append(path);
        }
    }
};

// Each size's documents are written once, on first use, and kept for the run.
template <typename Documents> Documents& ForSize(int size)
{
    static std::map<int, std::unique_ptr<Documents>> made;
    auto& documents = made[size];
    if (!documents)
        documents = std::make_unique<Documents>(size);
    return *documents;
}

// The floor of a load: libgsf opening the document and reading its two
// property-set streams whole, nothing decoded; the bytes read, 0 on a failure.
qint64 ReadPropertyStreamsWithLibgsf(const QString& path)
{
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(QFile::encodeName(path).constData(), &error);
    if (error)
        g_error_free(error);
    if (!input)
        return 0;
    error = nullptr;
    GsfInfile* root = gsf_infile_msole_new(input, &error);
    if (error)
        g_error_free(error);
    g_object_unref(input);
    if (!root)
        return 0;
    qint64 total = 0;
    for (const char* name : {"\005DocumentSummaryInformation", "\005SummaryInformation"}) {
        if (GsfInput* stream = gsf_infile_child_by_name(root, name)) {
            const gsf_off_t size = gsf_input_size(stream);
            QByteArray bytes(qsizetype(size), Qt::Uninitialized);
            if (size > 0 && gsf_input_read(stream, size_t(size), reinterpret_cast<guint8*>(bytes.data())))
                total += bytes.size();
            g_object_unref(stream);
        }
    }
    g_object_unref(root);
    return total;
}

void BM_OleReaderLoads23Values(benchmark::State& state)
{
    const int count = int(state.range(0));
    SmallDocuments& documents = ForSize<SmallDocuments>(count);
    MorvanePropToCustPropMap map;
    paired::Run(
        state,
        [&] {
            kestOlePropertyUtils reader(&map, &documents.names);
            QStringList values;
            for (const QString& path : documents.paths) {
                reader.SetFile(path);
                if (!reader.GetPropertyValues(&values))
                    return false;
            }
            benchmark::DoNotOptimize(values);
            return documents.paths.size() == count && values.size() == kVaultValues;
        },
        [&] {
            qint64 total = 0;
            for (const QString& path : documents.paths)
                total += ReadPropertyStreamsWithLibgsf(path);
            benchmark::DoNotOptimize(total);
            return total > 0;
        });
    state.SetItemsProcessed(state.iterations() * documents.paths.size());
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_OleReaderLoads23Values)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct LargeDocument
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("assembly.tvrasm"));

    // The scale times 0.5 MiB.
    explicit LargeDocument(int scale)
    {
        CompoundDocument document;
        if (SUCCEEDED(document.Create(path))) {
            document.WriteStream({QStringLiteral("Contents"), QStringLiteral("Body")},
                                 QByteArray(qsizetype(kLargeDocumentBytes * scale), 'b'));
            document.Commit();
        }
    }
};

void BM_Write25PropertiesIntoADocument(benchmark::State& state)
{
    const int scale = int(state.range(0));
    LargeDocument& document = ForSize<LargeDocument>(scale);
    const QString copy = document.dir.filePath(QStringLiteral("copy.tvrasm"));
    const QStringList names = VaultNames(20);
    QStringList values;
    for (const QString& name : names)
        values.append(name + QStringLiteral(" value"));
    MorvanePropToCustPropMap map;
    kestOlePropertyUtils reader(&map, &names);
    reader.SetFile(document.path);
    int round = 0;
    paired::RunPrepared(
        state, [] {},
        [&] { return reader.WriteProperties(QString::number(++round), "Frame", "A", "Production", "Ann", &values); },
        [&] { QFile::remove(copy); }, [&] { return QFile::copy(document.path, copy); });
    state.SetBytesProcessed(state.iterations() * kLargeDocumentBytes * scale);
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_Write25PropertiesIntoADocument)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

QByteArray PropertySet(int count)
{
    PropertySetStream stream(PropertySetStream::FMTID_DocSummaryInformation());
    PropertySection& set = stream.AddSection(PropertySetStream::FMTID_UserDefinedProperties());
    set.Set(PropertySection::PID_CODEPAGE, PropertyValue::FromInt16(VT_I2, 1252));
    for (int i = 0; i < count; ++i)
        set.SetNamed(QStringLiteral("Property %1").arg(i),
                     PropertyValue::FromNarrow(QByteArray("value ") + QByteArray::number(i)));
    return stream.Serialize();
}

// Times step() beside copying the same bytes once.
template <typename Step> void RunBesideMemcpy(benchmark::State& state, const QByteArray& bytes, Step step)
{
    QByteArray target(bytes.size(), '\0');
    paired::Run(state, step, [&] {
        std::memcpy(target.data(), bytes.constData(), size_t(bytes.size()));
        benchmark::ClobberMemory();
        return true;
    });
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The floor of a read: the same structures decoded plainly, trusting the
// bytes: the header and the section's place, each property's id and offset,
// the dictionary's names made into texts and each value taken by its type,
// without the codec's checks of offsets, sizes and code pages.
struct PlainProperty
{
    quint32 id = 0;
    quint32 type = 0;
    qint32 number = 0;
    QByteArray narrow;
};

bool DecodePlainly(const QByteArray& bytes, std::vector<PlainProperty>& values,
                   std::vector<std::pair<quint32, QString>>& names)
{
    values.clear();
    names.clear();
    const auto* base = reinterpret_cast<const uchar*>(bytes.constData());
    const auto word = [base](qsizetype at) { return qFromLittleEndian<quint32>(base + at); };
    const quint32 sections = bytes.size() >= 48 ? word(24) : 0;
    if (sections < 1)
        return false;
    // The user-defined properties are the last section.
    const qsizetype section = qsizetype(word(28 + 20 * qsizetype(sections - 1) + 16));
    const quint32 count = word(section + 4);
    values.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        const quint32 id = word(section + 8 + 8 * qsizetype(i));
        const qsizetype at = section + qsizetype(word(section + 12 + 8 * qsizetype(i)));
        if (id == 0) {
            const quint32 entries = word(at);
            names.reserve(entries);
            qsizetype entry = at + 4;
            for (quint32 e = 0; e < entries; ++e) {
                const quint32 length = word(entry + 4);
                names.emplace_back(word(entry),
                                   QString::fromLatin1(bytes.constData() + entry + 8, qsizetype(length) - 1));
                entry += 8 + qsizetype(length);
            }
            continue;
        }
        PlainProperty value;
        value.id = id;
        value.type = word(at);
        if (value.type == VT_I2)
            value.number = qint16(qFromLittleEndian<quint16>(base + at + 4));
        else if (value.type == VT_LPSTR)
            value.narrow = QByteArray(bytes.constData() + at + 8, qsizetype(word(at + 4)) - 1);
        values.push_back(std::move(value));
    }
    return !values.empty();
}

void BM_CodecReadProperties(benchmark::State& state)
{
    const QByteArray bytes = PropertySet(int(state.range(0)));
    std::vector<PlainProperty> values;
    std::vector<std::pair<quint32, QString>> names;
    paired::Run(
        state,
        [&] {
            const auto stream = PropertySetStream::Parse(bytes);
            benchmark::DoNotOptimize(stream);
            return stream.has_value();
        },
        [&] {
            const bool decoded = DecodePlainly(bytes, values, names);
            benchmark::DoNotOptimize(values.data());
            benchmark::DoNotOptimize(names.data());
            return decoded && names.size() == size_t(state.range(0));
        });
    state.SetBytesProcessed(state.iterations() * bytes.size());
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_CodecReadProperties)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime();

void BM_CodecWriteProperties(benchmark::State& state)
{
    const QByteArray bytes = PropertySet(int(state.range(0)));
    const auto stream = PropertySetStream::Parse(bytes);
    RunBesideMemcpy(state, bytes, [&] {
        const QByteArray written = stream->Encode();
        benchmark::DoNotOptimize(written);
        return !written.isEmpty();
    });
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_CodecWriteProperties)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime();

} // namespace
