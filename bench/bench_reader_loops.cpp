// The readers' per-file name loops at 100, 1,000 and 10,000 names, each beside
// a floor that does the unavoidable part of the same work in the same run:
// - an assembly configuration's components counted per (file, configuration)
//   pair, half of them case variants of the others, beside copying the same
//   texts into the lists once and hashing their lower case;
// - a property record spread over the vault's names (labels in another case),
//   beside walking the same record and copying its trimmed values;
// - a CAD document's properties loaded for the vault's names (in another
//   case than the document's), beside the component calls alone: one name
//   list and one value query per name;
// - the same document's properties listed for a check-in, each under the
//   vault names it stands for, beside the same calls and the same entries
//   made;
// - the vault's values written into that document, the properties in
//   another case cleaned up first, beside the same calls with the wanted
//   names hashed once: one name list, one lookup and one delete per
//   property, one add and one set per name;
// - a compound document's user-defined property set given every vault name,
//   then each read back by its name in another case and all listed, beside
//   the same names and values kept in plain lists and a hash of their lower
//   case;
// - the OLE reader listing a compound document's own properties for a
//   check-in while every vault name is left out, beside the storage calls
//   alone: the document opened, its names listed and each value read;
// - a drawing's title-block values collected over every occurrence of the
//   block (100, 1,000 and 10,000 occurrences of 20 attributes, each value
//   new), beside reading the same occurrences without collecting them.
// Time per tenfold step should grow about tenfold (a scan per name would grow
// a hundredfold); the ratio to the floor should stay flat.

#include "DxfBenchText.h"
#include "PairedRatio.h"
#include "model/kestPropertyInfo.h"
#include "platform/CompoundDocument.h"
#include "platform/DocumentManager.h"
#include "platform/DwgUtility.h"
#include "platform/PropertySetStream.h"
#include "readers/kestAutoCADPropertyUtils.h"
#include "readers/kestOlePropertyUtils.h"
#include "readers/kestStorageFile.h"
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
    HRESULT Save(int& error) override
    {
        error = 0;
        return S_OK;
    }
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

// The document's names as the component lists them, then one value query
// per name: the calls every reader of the document's properties makes.
template <typename PerName> void componentCalls(MemoryApplication& application, const QString& path, PerName perName)
{
    std::unique_ptr<DmDocument> document;
    int error = 0;
    application.OpenDocument(path, 1, true, error, document);
    VARIANT names;
    document->GetCustomPropertyNames(names);
    for (const QString& name : std::get<QList<QString>>(names.parray->elements))
        perName(*document, name);
    document->Close();
}

// A vault of count names in upper case beside a document of the same names
// in their own case, and the document's path.
struct CadVault
{
    MemoryApplication application;
    QStringList vaultNames;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("part.tvrprt"));

    explicit CadVault(qsizetype count) : application(count)
    {
        for (const QString& name : application.names)
            vaultNames.append(name.toUpper());
        QFile(path).open(QIODevice::WriteOnly);
    }
};

void BM_CadPropertyInfoForVaultNames(benchmark::State& state)
{
    const qsizetype count = state.range(0);
    CadVault vault(count);
    paired::Run(
        state,
        [&] {
            kestTavrinPropertyUtils reader(&vault.application, nullptr, &vault.vaultNames);
            reader.SetFile(vault.path);
            kestPropertyInfo info;
            return reader.ReadPropertyInfo(&info, nullptr) && info.GetCount() == count;
        },
        [&] {
            kestPropertyInfo info;
            qsizetype index = 0;
            componentCalls(vault.application, vault.path, [&](DmDocument& document, const QString& name) {
                int type = 0;
                QString value;
                document.GetCustomProperty(name, type, value);
                info.AddEntry()->SetLabelValue(vault.vaultNames[index++], value);
            });
            return info.GetCount() == count;
        });
    state.SetItemsProcessed(state.iterations() * count);
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_CadPropertyInfoForVaultNames)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_CadWriteVaultValuesCleaningCase(benchmark::State& state)
{
    const qsizetype count = state.range(0);
    CadVault vault(count);
    const QStringList values = numberedNames(QStringLiteral("new value %1"), count);
    paired::Run(
        state,
        [&] {
            kestTavrinPropertyUtils reader(&vault.application, nullptr, &vault.vaultNames);
            reader.SetFile(vault.path);
            return reader.WriteDocumentProperties(QStringLiteral("1"), QStringLiteral("d"), QStringLiteral("A"),
                                                  QStringLiteral("p"), QStringLiteral("a"), &values, nullptr);
        },
        [&] {
            // The names wanted, hashed once, and each of the document's own
            // looked up there before it is deleted (folding the case of
            // every name costs Qt more than the whole clean-up does).
            QStringList wanted;
            QHash<QString, qsizetype> byName;
            wanted.reserve(count);
            byName.reserve(count);
            for (qsizetype i = 0; i < count; ++i) {
                wanted.append(vault.vaultNames[i]);
                byName.insert(wanted.last(), i);
            }
            int error = 0;
            componentCalls(vault.application, vault.path, [&](DmDocument& document, const QString& name) {
                if (!byName.contains(name))
                    document.DeleteCustomProperty(name);
            });
            std::unique_ptr<DmDocument> document;
            vault.application.OpenDocument(vault.path, 1, false, error, document);
            for (qsizetype i = 0; i < count; ++i) {
                bool added = false;
                document->AddCustomProperty(wanted[i], dmTypeText, values[i], added);
                document->SetCustomProperty(wanted[i], values[i]);
            }
            return SUCCEEDED(document->Save(error));
        });
    state.SetItemsProcessed(state.iterations() * count);
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_CadWriteVaultValuesCleaningCase)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_PropertySetNamesWrittenAndRead(benchmark::State& state)
{
    const qsizetype count = state.range(0);
    const QStringList names = numberedNames(QStringLiteral("Property %1"), count);
    QStringList upper;
    QList<QByteArray> values;
    for (qsizetype i = 0; i < count; ++i) {
        upper.append(names[i].toUpper());
        values.append(QByteArray("value ") + QByteArray::number(i));
    }
    paired::Run(
        state,
        [&] {
            PropertySection set(PropertySetStream::FMTID_UserDefinedProperties());
            set.Set(PropertySection::PID_CODEPAGE, PropertyValue::FromInt16(VT_I2, 1252));
            for (qsizetype i = 0; i < count; ++i)
                set.SetNamed(names[i], PropertyValue::FromNarrow(values[i]));
            qsizetype found = 0;
            for (const QString& name : upper) {
                const auto id = set.IdOfName(name);
                found += id && set.Find(*id) ? 1 : 0;
            }
            return found == count && set.Names().size() == count;
        },
        [&] {
            // The same names encoded once into one dictionary, their values
            // made, and each found again through the lower case of its text.
            QList<PropertySection::Name> dictionary;
            QList<PropertySection::Entry> entries;
            QHash<QString, qsizetype> byName;
            QByteArray encoded;
            for (qsizetype i = 0; i < count; ++i) {
                dictionary.append({quint32(i + 2), names[i]});
                entries.append({quint32(i + 2), PropertyValue::FromNarrow(values[i])});
                byName.insert(names[i].toLower(), i);
                encoded.append(names[i].toLatin1());
            }
            qsizetype found = 0;
            for (const QString& name : upper)
                found += byName.contains(name.toLower()) ? 1 : 0;
            QStringList listed;
            for (const PropertySection::Name& name : std::as_const(dictionary))
                listed.append(name.name);
            benchmark::DoNotOptimize(encoded.data());
            return found == count && listed.size() == count;
        });
    state.SetItemsProcessed(state.iterations() * count);
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_PropertySetNamesWrittenAndRead)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A compound document holding count user-defined properties of its own
// ("Note i"), and a vault of count names whose document properties are
// mapped to other names, all of which a listing leaves out.
struct OleVault
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("part.tvrprt"));
    QStringList vaultNames;
    MorvanePropToCustPropMap map;

    explicit OleVault(qsizetype count) : vaultNames(numberedNames(QStringLiteral("Property %1"), count))
    {
        for (qsizetype i = 0; i < count; ++i)
            map.insert(vaultNames[i], QStringLiteral("MAPPED %1").arg(i));
        {
            CompoundDocument document;
            if (FAILED(document.Create(path)))
                return;
            document.WriteStream({QStringLiteral("Contents"), QStringLiteral("pxModel")}, QByteArray(2048, 'm'));
            document.Commit();
        }
        kestStorageFile file;
        if (!file.Open(path))
            return;
        for (qsizetype i = 0; i < count; ++i)
            file.SetProperty(QStringLiteral("Note %1").arg(i), QStringLiteral("value %1").arg(i));
        file.Commit();
    }
};

void BM_OlePropertyInfoLeavingOutVaultNames(benchmark::State& state)
{
    const qsizetype count = state.range(0);
    OleVault vault(count);
    paired::Run(
        state,
        [&] {
            kestOlePropertyUtils reader(&vault.map, &vault.vaultNames);
            reader.SetFile(vault.path);
            kestPropertyInfo info;
            return reader.ReadPropertyInfo(&info, nullptr) && info.GetCount() == count;
        },
        [&] {
            kestStorageFile file;
            if (!file.Open(vault.path, STGM_READ | STGM_SHARE_DENY_WRITE))
                return false;
            QStringList names;
            file.GetPropertyNames(names);
            kestPropertyInfo info;
            for (const QString& name : std::as_const(names)) {
                QString text;
                file.GetProperty(name, text);
                info.AddEntry()->SetLabelValue(name, text);
            }
            file.Close();
            return info.GetCount() == count;
        });
    state.SetItemsProcessed(state.iterations() * count);
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_OlePropertyInfoLeavingOutVaultNames)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A drawing inserting its title block count times, every attribute of every
// occurrence with a value of its own, and a definition naming each tag.
struct TitleBlockSheets
{
    static constexpr int kTags = 20;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("sheets.dxf"));
    kestAcadDrawingDataMap definitions;
    QStringList vaultNames;

    explicit TitleBlockSheets(qsizetype count)
    {
        auto* definition = new kestAcadDrawingData;
        definition->SetBlockName(QStringLiteral("TITLE"));
        for (int t = 0; t < kTags; ++t) {
            vaultNames.append(QStringLiteral("Name%1").arg(t));
            definition->GetPropertyMap().insert(vaultNames.back(), QStringLiteral("TAG%1").arg(t));
        }
        definitions.Add(definition);
        QByteArray text;
        DxfPair(text, 0, "SECTION");
        DxfPair(text, 2, "ENTITIES");
        for (qsizetype i = 0; i < count; ++i) {
            DxfPair(text, 0, "INSERT");
            DxfPair(text, 8, "0");
            DxfPair(text, 2, "TITLE");
            DxfPair(text, 66, "1");
            for (int t = 0; t < kTags; ++t) {
                DxfPair(text, 0, "ATTRIB");
                DxfPair(text, 8, "0");
                DxfPair(text, 1, QByteArray::number(i) + '-' + QByteArray::number(t));
                DxfPair(text, 2, "TAG" + QByteArray::number(t));
            }
            DxfPair(text, 0, "SEQEND");
        }
        DxfEndAndWrite(text, path);
    }
};

void BM_TitleBlockValuesOverOccurrences(benchmark::State& state)
{
    const qsizetype count = state.range(0);
    TitleBlockSheets sheets(count);
    kestAcadTitleBlockOptions options;
    options.m_DefaultSearch = 1;
    paired::Run(
        state,
        [&] {
            kestAutoCADPropertyUtils reader(&sheets.definitions, &options, &sheets.vaultNames);
            reader.SetFile(sheets.path);
            QStringList values;
            return reader.GetPropertyValues(&values) && values.size() == TitleBlockSheets::kTags &&
                   values.back().count(QLatin1Char(',')) == count - 1;
        },
        [&] {
            QList<DwgBlockAttributes> records;
            return getAttributesFromDwg(sheets.path, QStringLiteral("TITLE"), 3, 1, records) != 0 &&
                   records.size() == count;
        });
    state.SetItemsProcessed(state.iterations() * count);
    static std::map<long, double> medians;
    paired::SetGrowth(state, medians);
}
BENCHMARK(BM_TitleBlockValuesOverOccurrences)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
