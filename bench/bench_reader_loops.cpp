// The readers' per-file name loops at 100, 1,000 and 10,000 names, each beside
// a floor that does the unavoidable part of the same work in the same run:
// - an assembly configuration's components counted per (file, configuration)
//   pair, half of them case variants of the others, beside copying the same
//   texts into the lists once and hashing their lower case;
// - a property record spread over the vault's names (labels in another case),
//   beside walking the same record and copying its trimmed values;
// - a CAD document's properties loaded for the vault's names (in another
//   case than the document's), beside the component calls alone: one name
//   list and one value query per name.
// Time per tenfold step should grow about tenfold (a scan per name would grow
// a hundredfold); the ratio to the floor should stay flat.

#include "PairedRatio.h"
#include "model/kestPropertyInfo.h"
#include "platform/DocumentManager.h"
#include "readers/kestTavrinPropertyUtils.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QStringList numberedNames(const QString& pattern, qsizetype count)
{
    QStringList names;
    names.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        names.append(pattern.arg(i));
    return names;
}

// Components of one configuration: every pair comes twice, the second time
// in upper case.
struct Components
{
    QStringList files, configurations, paths;
    explicit Components(qsizetype count)
    {
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype pair = i / 2;
            const QString file = QStringLiteral("part%1.tvrprt").arg(pair);
            const QString configuration = QStringLiteral("Default%1").arg(pair % 7);
            files.append(i % 2 ? file.toUpper() : file);
            configurations.append(i % 2 ? configuration.toUpper() : configuration);
            paths.append(QStringLiteral("/library/parts/") + files.last());
        }
    }
};

void BM_AssemblyComponents(benchmark::State& state)
{
    const Components components(state.range(0));
    paired::Run(
        state,
        [&] {
            kestTavrinConfigReferences references;
            for (qsizetype i = 0; i < components.files.size(); ++i)
                references.AddComponent(components.files[i], components.configurations[i],
                                        components.paths[i]);
            benchmark::DoNotOptimize(references.m_Quantities.data());
            return references.m_FileNames.size() == components.files.size() / 2;
        },
        [&] {
            QStringList files, configurations, paths;
            QList<quint32> quantities;
            QHash<QString, qsizetype> seen;
            for (qsizetype i = 0; i < components.files.size(); ++i) {
                seen.insert(components.files[i].toLower(), i);
                files.append(components.files[i]);
                configurations.append(components.configurations[i]);
                paths.append(components.paths[i]);
                quantities.append(1);
            }
            benchmark::DoNotOptimize(quantities.data());
            return !seen.isEmpty();
        });
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AssemblyComponents)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_PropertyRecordOverVaultNames(benchmark::State& state)
{
    const qsizetype count = state.range(0);
    const QStringList names = numberedNames(QStringLiteral("Property %1"), count);
    kestPropertyInfo record;
    for (qsizetype i = count - 1; i >= 0; --i)
        record.AddEntry()->SetLabelValue(names[i].toUpper(), QStringLiteral(" value %1 ").arg(i));
    kestPropertyUtils reader(&names);
    paired::Run(
        state,
        [&] {
            QStringList values;
            reader.GetValuesFromPropertyInfo(&values, &record);
            return values.size() == count;
        },
        [&] {
            QStringList values;
            values.reserve(count);
            record.ResetIterator();
            while (kestPropertyEntry* entry = record.GetNext())
                values.append(entry->GetValue().trimmed());
            return values.size() == count;
        });
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PropertyRecordOverVaultNames)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A component whose documents keep their properties in memory and find one
// by its exact name in constant time, so what is measured is the reader.
class MemoryDocument : public DmDocument
{
public:
    MemoryDocument(const QStringList& names, const QHash<QString, QString>& values)
        : m_names(names), m_values(values)
    {
    }
    HRESULT GetCustomPropertyCount(int& count) override
    {
        count = int(m_names.size());
        return S_OK;
    }
    HRESULT GetCustomPropertyNames(VARIANT& names) override
    {
        names.vt = VT_ARRAY | VT_BSTR;
        names.parray = std::make_shared<SAFEARRAY>(SAFEARRAY{QList<QString>(m_names)});
        return S_OK;
    }
    HRESULT GetCustomProperty(const QString& name, int& type, QString& value) override
    {
        const auto found = m_values.constFind(name);
        if (found == m_values.cend())
            return DM_E_FAIL;
        type = dmTypeText;
        value = *found;
        return S_OK;
    }
    HRESULT GetCustomProperty2(const QString& name, int& type, QString& link, QString& value) override
    {
        link.clear();
        return GetCustomProperty(name, type, value);
    }
    HRESULT GetAllCustomProperties(VARIANT&, VARIANT&) override { return DM_E_NOTIMPL; }
    HRESULT GetCustomPropertyText(const QString&, int, QString&) override { return DM_E_NOTIMPL; }
    HRESULT AddCustomProperty(const QString&, int, const QString&, bool&) override { return DM_E_NOTIMPL; }
    HRESULT SetCustomProperty(const QString&, const QString&) override { return DM_E_NOTIMPL; }
    HRESULT DeleteCustomProperty(const QString&) override { return DM_E_NOTIMPL; }
    HRESULT GetReferences(DmSearchOptions&, VARIANT&) override { return DM_E_NOTIMPL; }
    HRESULT GetReferences2(DmSearchOptions&, VARIANT&, VARIANT&) override { return DM_E_NOTIMPL; }
    HRESULT GetFileVersion(int& version) override
    {
        version = 4000;
        return S_OK;
    }
    HRESULT GetToolboxIndicator(int& indicator) override
    {
        indicator = 0;
        return S_OK;
    }
    HRESULT SetToolboxIndicator(int) override { return DM_E_NOTIMPL; }
    HRESULT GetConfigurationManager(std::unique_ptr<DmConfigurationManager>&) override
    {
        return DM_E_NOTIMPL;
    }
    HRESULT Save(int&) override { return DM_E_NOTIMPL; }
    void Close() override {}

private:
    const QStringList& m_names;
    const QHash<QString, QString>& m_values;
};

class MemoryApplication : public DmApplication
{
public:
    MemoryApplication(qsizetype count) : names(numberedNames(QStringLiteral("Property %1"), count))
    {
        for (qsizetype i = 0; i < count; ++i)
            values.insert(names[i], QStringLiteral("value %1").arg(i));
    }
    bool Offers(DmCapability) const override { return false; }
    HRESULT OpenDocument(const QString&, int, bool, int& error,
                         std::unique_ptr<DmDocument>& document) override
    {
        error = 0;
        document = std::make_unique<MemoryDocument>(names, values);
        return S_OK;
    }
    HRESULT GetSearchOptions(DmSearchOptions*& options) override
    {
        options = nullptr;
        return DM_E_NOTIMPL;
    }

    QStringList names;
    QHash<QString, QString> values;
};

void BM_DocumentPropertiesForVaultNames(benchmark::State& state)
{
    const qsizetype count = state.range(0);
    MemoryApplication application(count);
    QStringList vaultNames;
    for (const QString& name : application.names)
        vaultNames.append(name.toUpper());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("part.tvrprt"));
    QFile(path).open(QIODevice::WriteOnly);
    paired::Run(
        state,
        [&] {
            kestTavrinPropertyUtils reader(&application, nullptr, &vaultNames);
            reader.SetFile(path);
            QStringList values;
            return reader.GetPropertyValues(&values) && values.size() == count &&
                   values.last() == application.values.value(application.names.last());
        },
        [&] {
            std::unique_ptr<DmDocument> document;
            int error = 0;
            application.OpenDocument(path, 1, true, error, document);
            VARIANT names;
            document->GetCustomPropertyNames(names);
            QStringList values;
            values.reserve(count);
            for (const QString& name : std::get<QList<QString>>(names.parray->elements)) {
                int type = 0;
                QString value;
                document->GetCustomProperty(name, type, value);
                values.append(value);
            }
            document->Close();
            return values.size() == count;
        });
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DocumentPropertiesForVaultNames)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
