/*
 * Serves the document-manager interface for compound documents. OpenDocument checks the path and
 * format, reads the DocumentManagerData stream through a read-only probe, then opens the storage
 * again with the wanted access and loads its property sets into a CdmDocument. CdmDocument answers
 * custom-property calls from the user-defined property section and answers reference and component
 * calls from the parsed data; Save writes the data stream and the property sets, then commits.
 * CdmConfigurationManager offers one configuration, which forwards the same property calls to its
 * document and lists its components. Configurations and configuration managers hold a plain
 * reference to their document, so they must not outlive it.
 */
#include "platform/CompoundDocumentManager.h"

#include "platform/CodePageText.h"
#include "platform/DocumentPropertySets.h"

#include <QFileInfo>

namespace {

// Built on first call; the returned reference stays valid for the life of the program.
const QString& cdmPreviewStreamName()
{
    static const QString name = QStringLiteral("Preview");
    return name;
}

// Gives nothing when the text is not a whole integer, e.g. "12" gives 12 while "1x" or "" give
// nullopt; Parse rejects the whole stream on nullopt.
std::optional<int> cdmToInt(QStringView text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The manager keeps one of these for its whole life; searched() only tests whether SearchFlags()
// equals kExternalSearchFlags.
class CdmSearchOptions : public DmSearchOptions
{
public:
    int SearchFlags() const override { return m_flags; }
    void SetSearchFlags(int flags) override { m_flags = flags; }
    void AddSearchFolder(const QString& folder) override { m_folders.append(folder); }
    void ClearSearchFolders() override { m_folders.clear(); }

private:
    int m_flags = 48;
    QStringList m_folders;
};

// A value of the user-defined set as the component reports it.
bool cdmDescribe(const PropertyValue& value, int codePage, int& type, QString& text)
{
    // Text starts empty so kinds without a text form report "". Integers of 16 or 32 bits all
    // report as VT_I4, and both real kinds report as VT_R8. The default case sets type 0 and still
    // succeeds for any kind but VT_EMPTY, so only an empty value makes GetCustomProperty fail.
    text.clear();
    switch (value.type) {
    case VT_LPSTR:
        type = dmTypeText;
        if (const auto bytes = value.Narrow())
            text = DocumentPropertySets::NarrowText(*bytes, codePage);
        return true;
    case VT_LPWSTR:
        type = dmTypeText;
        if (const auto wide = value.Wide())
            text = *wide;
        return true;
    case VT_BOOL:
        type = dmTypeYesNo;
        text = value.Integer().value_or(0) != 0 ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    case VT_I2:
    case VT_I4:
    case VT_UI2:
    case VT_UI4:
        type = VT_I4;
        text = QString::number(value.Integer().value_or(0));
        return true;
    case VT_R4:
    case VT_R8:
        type = VT_R8;
        text = QString::number(value.Real().value_or(0.0));
        return true;
    default:
        type = 0;
        return value.type != VT_EMPTY;
    }
}

// Owns the open storage, the property sets loaded from it and the parsed manager data;
// m_dataChanged marks data edits that Save has not yet written.
class CdmDocument : public DmDocument
{
public:
    CdmDocument(DocumentManagerData data) : m_data(std::move(data)) {}

    CompoundDocument& Storage() { return m_storage; }
    DocumentPropertySets& Sets() { return m_sets; }
    const DocumentManagerData& Data() const { return m_data; }

    HRESULT GetCustomPropertyCount(int& count) override
    {
        // Zero when the document has no user-defined set.
        count = int(names().size());
        return S_OK;
    }
    HRESULT GetCustomPropertyNames(VARIANT& names) override
    {
        names = stringArray(this->names());
        return S_OK;
    }
    HRESULT GetCustomProperty(const QString& name, int& type, QString& value) override
    {
        // Each step of the name to id to value chain may come up empty; any gap gives DM_E_FAIL
        // and leaves type and value as the caller passed them.
        const PropertySection* set = m_sets.UserDefined();
        const auto id = set ? set->IdOfName(name) : std::nullopt;
        const PropertyValue* found = id ? set->Find(*id) : nullptr;
        if (!found || !cdmDescribe(*found, set->CodePage(), type, value))
            return DM_E_FAIL;
        return S_OK;
    }
    HRESULT GetCustomProperty2(const QString& name, int& type, QString& link, QString& value) override
    {
        // No property here carries a link, so the link is always empty.
        link.clear();
        return GetCustomProperty(name, type, value);
    }
    HRESULT GetAllCustomProperties(VARIANT& names, VARIANT& values) override
    {
        const QStringList list = this->names();
        QStringList texts;
        for (const QString& name : list) {
            int type = 0;
            QString text;
            // Failures are ignored on purpose: a name whose value cannot be described gets "", so
            // names and values keep equal length and match by index.
            GetCustomProperty(name, type, text);
            texts.append(text);
        }
        names = stringArray(list);
        values = stringArray(texts);
        return S_OK;
    }
    HRESULT GetCustomPropertyText(const QString& name, int type, QString& text) override
    {
        int actual = 0;
        // Compares against the folded type from cdmDescribe, e.g. a stored VT_I2 asked for as
        // VT_I4 succeeds, while the same value asked for as dmTypeText fails.
        if (FAILED(GetCustomProperty(name, actual, text)) || actual != type)
            return DM_E_FAIL;
        return S_OK;
    }
    HRESULT AddCustomProperty(const QString& name, int type, const QString& value, bool& added) override
    {
        // An existing name returns S_OK with added false and keeps its old value;
        // SetCustomProperty is the way to change it.
        added = false;
        if (!writableSet())
            return DM_E_FAIL;
        if (m_sets.UserDefined()->IdOfName(name))
            return S_OK;
        if (!store(name, type, value))
            return DM_E_FAIL;
        added = true;
        return S_OK;
    }
    HRESULT SetCustomProperty(const QString& name, const QString& value) override
    {
        if (!writableSet())
            return DM_E_FAIL;
        const PropertySection* set = m_sets.UserDefined();
        const auto id = set->IdOfName(name);
        const PropertyValue* found = id ? set->Find(*id) : nullptr;
        if (!found)
            return DM_E_FAIL;
        // The old kind decides the new one: a VT_BOOL stays yes/no, anything else becomes wide
        // text, e.g. a VT_I4 property set to "5" is stored as VT_LPWSTR "5".
        const int type = found->type == VT_BOOL ? dmTypeYesNo : dmTypeText;
        return store(name, type, value) ? S_OK : DM_E_FAIL;
    }
    HRESULT DeleteCustomProperty(const QString& name) override
    {
        if (!writableSet() || !m_sets.UserDefined()->RemoveNamed(name))
            return DM_E_FAIL;
        // Marked only after a successful removal, so a missing name changes nothing.
        m_sets.MarkChanged();
        return S_OK;
    }
    HRESULT GetReferences(DmSearchOptions& options, VARIANT& names) override
    {
        QStringList paths;
        for (const auto* reference : searched(options))
            paths.append(reference->path);
        names = stringArray(paths);
        return S_OK;
    }
    HRESULT GetReferences2(DmSearchOptions& options, VARIANT& names, VARIANT& flags) override
    {
        QList<qint32> list;
        // Flags and names both come from searched() with the same options, so the two arrays match
        // by index.
        for (const auto* reference : searched(options))
            list.append(reference->flag);
        flags.vt = VT_ARRAY | VT_I4;
        flags.parray = std::make_shared<SAFEARRAY>(SAFEARRAY{list});
        return GetReferences(options, names);
    }
    HRESULT GetFileVersion(int& version) override
    {
        version = m_data.version;
        return S_OK;
    }
    HRESULT GetToolboxIndicator(int& indicator) override
    {
        indicator = m_data.toolboxIndicator;
        return S_OK;
    }
    HRESULT SetToolboxIndicator(int indicator) override
    {
        if (!m_storage.IsWritable())
            return DM_E_FAIL;
        // Held in memory only; Save writes it to the data stream.
        m_data.toolboxIndicator = indicator;
        m_dataChanged = true;
        return S_OK;
    }
    HRESULT GetConfigurationManager(std::unique_ptr<DmConfigurationManager>& manager) override;
    HRESULT Save(int& error) override
    {
        error = 0;
        // A read-only document never reaches the writes below.
        if (!m_storage.IsWritable()) {
            error = dmOpenWriteProtected;
            return DM_E_FAIL;
        }
        // The order is data stream, then property sets, then Commit; the first failure skips the
        // rest and reports dmOpenDamaged. m_dataChanged stays set on failure, so the next Save
        // writes the data again.
        if (m_dataChanged && !m_storage.WriteStream({DocumentManagerData::StreamName()}, m_data.Write()))
            error = dmOpenDamaged;
        else if (m_sets.IsChanged() && !m_sets.Store(m_storage))
            error = dmOpenDamaged;
        else if (FAILED(m_storage.Commit()))
            error = dmOpenDamaged;
        if (error != 0)
            return DM_E_FAIL;
        // After a good commit the sets are loaded again from the storage, so memory matches what
        // was written.
        m_dataChanged = false;
        m_sets.Load(m_storage);
        return S_OK;
    }
    void Close() override
    {
        // Closing the storage drops any writes still waiting for Commit.
        m_storage.Close();
        m_sets.Clear();
    }

private:
    static VARIANT stringArray(const QStringList& list)
    {
        VARIANT variant;
        variant.vt = VT_ARRAY | VT_BSTR;
        // Each call builds a new array that the variant shares.
        variant.parray = std::make_shared<SAFEARRAY>(SAFEARRAY{QList<QString>(list)});
        return variant;
    }
    QList<const DocumentManagerData::Reference*> searched(const DmSearchOptions& options) const
    {
        // Only an exact match with kExternalSearchFlags filters; any other flag value returns
        // every reference, internal and external alike.
        const bool externalOnly = options.SearchFlags() == CompoundDocumentManager::kExternalSearchFlags;
        QList<const DocumentManagerData::Reference*> found;
        for (const auto& reference : m_data.references)
            if (!externalOnly || reference.external)
                found.append(&reference);
        return found;
    }
    QStringList names() const
    {
        const PropertySection* set = m_sets.UserDefined();
        return set ? set->Names() : QStringList();
    }
    // Creates the user-defined set if it is missing, but only after the writability check, so a
    // read-only document gets no new empty set.
    bool writableSet() { return m_storage.IsWritable() && m_sets.CreateUserDefined(); }
    bool store(const QString& name, int type, const QString& value)
    {
        // A yes/no value is trimmed and parsed as an integer, e.g. " 1 " gives VARIANT_TRUE, while
        // "yes" parses to 0 and gives VARIANT_FALSE. Every other type argument is stored as wide
        // text.
        const PropertyValue stored =
            type == dmTypeYesNo ? PropertyValue::FromInt16(
                                      VT_BOOL, value.trimmed().toInt() != 0 ? VARIANT_TRUE : VARIANT_FALSE)
                                : PropertyValue::FromWide(value);
        if (!m_sets.UserDefined()->SetNamed(name, stored))
            return false;
        m_sets.MarkChanged();
        return true;
    }

    CompoundDocument m_storage;
    DocumentPropertySets m_sets;
    DocumentManagerData m_data;
    bool m_dataChanged = false;
};

class CdmComponent : public DmComponent
{
public:
    // A real component is named by its path; a virtual one by its entry in virtualComponents.
    CdmComponent(QString name, bool isVirtual) : m_name(std::move(name)), m_virtual(isVirtual) {}
    HRESULT IsVirtual(bool& isVirtual) override
    {
        isVirtual = m_virtual;
        return S_OK;
    }
    HRESULT GetName(QString& name) override
    {
        name = m_name;
        return S_OK;
    }

private:
    QString m_name;
    bool m_virtual;
};

// The one configuration: the document's properties under another face.
class CdmConfiguration : public DmConfiguration
{
public:
    // Holds only a reference; every property call reaches the same document, so edits made here
    // are saved by the document's Save.
    explicit CdmConfiguration(CdmDocument& document) : m_document(document) {}
    HRESULT GetCustomPropertyCount(int& count) override { return m_document.GetCustomPropertyCount(count); }
    HRESULT GetCustomPropertyNames(VARIANT& names) override
    {
        return m_document.GetCustomPropertyNames(names);
    }
    HRESULT GetCustomProperty(const QString& name, int& type, QString& value) override
    {
        return m_document.GetCustomProperty(name, type, value);
    }
    HRESULT GetCustomProperty2(const QString& name, int& type, QString& link, QString& value) override
    {
        return m_document.GetCustomProperty2(name, type, link, value);
    }
    HRESULT GetAllCustomProperties(VARIANT& names, VARIANT& values) override
    {
        return m_document.GetAllCustomProperties(names, values);
    }
    HRESULT GetCustomPropertyText(const QString& name, int type, QString& text) override
    {
        return m_document.GetCustomPropertyText(name, type, text);
    }
    HRESULT AddCustomProperty(const QString& name, int type, const QString& value, bool& added) override
    {
        return m_document.AddCustomProperty(name, type, value, added);
    }
    HRESULT SetCustomProperty(const QString& name, const QString& value) override
    {
        return m_document.SetCustomProperty(name, value);
    }
    HRESULT DeleteCustomProperty(const QString& name) override
    {
        return m_document.DeleteCustomProperty(name);
    }
    HRESULT GetDescription(QString& description) override
    {
        description.clear();
        return S_OK;
    }
    HRESULT GetAlternativeName(QString& name) override
    {
        name.clear();
        return S_OK;
    }
    HRESULT GetPreviewStreamName(QString& name) override
    {
        // The same name for every document; this file never checks that such a stream exists.
        name = cdmPreviewStreamName();
        return S_OK;
    }
    HRESULT GetComponents(VARIANT& paths, VARIANT& configurations, VARIANT& flags) override
    {
        QList<QString> pathList, configurationList;
        QList<qint32> flagList;
        // Lists real components only; virtual ones are reached through GetComponentCount and
        // GetComponent.
        for (const auto& component : m_document.Data().components) {
            pathList.append(component.path);
            configurationList.append(component.configuration);
            flagList.append(component.flag);
        }
        paths.vt = configurations.vt = VT_ARRAY | VT_BSTR;
        paths.parray = std::make_shared<SAFEARRAY>(SAFEARRAY{pathList});
        configurations.parray = std::make_shared<SAFEARRAY>(SAFEARRAY{configurationList});
        flags.vt = VT_ARRAY | VT_I4;
        flags.parray = std::make_shared<SAFEARRAY>(SAFEARRAY{flagList});
        return S_OK;
    }
    HRESULT GetComponentCount(int& count) override
    {
        // Counts real and virtual components together, the index range GetComponent accepts.
        count = int(m_document.Data().components.size() + m_document.Data().virtualComponents.size());
        return S_OK;
    }
    HRESULT GetComponent(int index, std::unique_ptr<DmComponent>& component) override
    {
        const auto& data = m_document.Data();
        if (index < 0)
            return DM_E_FAIL;
        // Real components come first, then virtual ones, e.g. with 2 real and 1 virtual, index 2
        // gives virtual[0] and index 3 fails.
        if (index < data.components.size()) {
            component = std::make_unique<CdmComponent>(data.components[index].path, false);
            return S_OK;
        }
        index -= int(data.components.size());
        if (index >= data.virtualComponents.size())
            return DM_E_FAIL;
        component = std::make_unique<CdmComponent>(data.virtualComponents[index], true);
        return S_OK;
    }

private:
    CdmDocument& m_document;
};

class CdmConfigurationManager : public DmConfigurationManager
{
public:
    explicit CdmConfigurationManager(CdmDocument& document) : m_document(document) {}
    HRESULT GetConfigurationCount(int& count) override
    {
        // Always one configuration, named by ConfigurationName.
        count = 1;
        return S_OK;
    }
    HRESULT GetConfigurationNames(VARIANT& names) override
    {
        names.vt = VT_ARRAY | VT_BSTR;
        names.parray = std::make_shared<SAFEARRAY>(
            SAFEARRAY{QList<QString>{CompoundDocumentManager::ConfigurationName()}});
        return S_OK;
    }
    HRESULT GetActiveConfigurationName(QString& name) override
    {
        name = CompoundDocumentManager::ConfigurationName();
        return S_OK;
    }
    HRESULT GetConfigurationByName(const QString& name,
                                   std::unique_ptr<DmConfiguration>& configuration) override
    {
        // The match ignores case, so "default" works too. Each call makes a new configuration over
        // the same document.
        if (name.compare(CompoundDocumentManager::ConfigurationName(), Qt::CaseInsensitive) != 0)
            return DM_E_FAIL;
        configuration = std::make_unique<CdmConfiguration>(m_document);
        return S_OK;
    }

private:
    CdmDocument& m_document;
};

HRESULT CdmDocument::GetConfigurationManager(std::unique_ptr<DmConfigurationManager>& manager)
{
    manager = std::make_unique<CdmConfigurationManager>(*this);
    return S_OK;
}

} // namespace

const QString& DocumentManagerData::StreamName()
{
    static const QString name = QStringLiteral("DocumentManagerData");
    return name;
}

std::optional<DocumentManagerData> DocumentManagerData::Parse(QByteArrayView bytes)
{
    // The size is checked before decoding, so an oversized stream is never turned into text.
    if (bytes.size() > kMaxDataBytes)
        return std::nullopt;
    DocumentManagerData data;
    const QString text = QString::fromUtf8(bytes);
    // Blank lines are skipped and a trailing CR is dropped, so LF and CRLF endings both parse.
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // A CR left inside a line makes the whole stream invalid.
        if (line.contains(QLatin1Char('\r')))
            return std::nullopt;
        const QList<QStringView> fields = line.split(QLatin1Char('\t'));
        const QStringView key = fields.front();
        // Any unknown key, or a wrong field count, rejects the whole stream. A repeated version or
        // toolbox line overwrites the earlier one, so the last one wins.
        if ((key == u"version" || key == u"toolbox") && fields.size() == 2) {
            const auto value = cdmToInt(fields[1]);
            if (!value)
                return std::nullopt;
            (key == u"version" ? data.version : data.toolboxIndicator) = *value;
        } else if ((key == u"reference" || key == u"external") && fields.size() == 3) {
            const auto flag = cdmToInt(fields[1]);
            if (!flag)
                return std::nullopt;
            // Both keys give a reference; only "external" sets its external flag, which searched()
            // filters on.
            data.references.append({*flag, fields[2].toString(), key == u"external"});
        } else if (key == u"component" && fields.size() == 4) {
            const auto flag = cdmToInt(fields[1]);
            if (!flag)
                return std::nullopt;
            // Fields follow the order Write emits, flag then configuration then path, e.g.
            // "component\t3\tcfg\tp" gives flag 3, configuration "cfg", path "p".
            data.components.append({*flag, fields[2].toString(), fields[3].toString()});
        } else if (key == u"virtual" && fields.size() == 2) {
            // The name is kept as written, tabs excluded by the field count.
            data.virtualComponents.append(fields[1].toString());
        } else {
            return std::nullopt;
        }
    }
    return data;
}

QByteArray DocumentManagerData::Write() const
{
    QString text;
    // Version and toolbox always come first, so output from Write passes Parse even with no
    // references or components.
    text += QStringLiteral("version\t%1\ntoolbox\t%2\n").arg(version).arg(toolboxIndicator);
    for (const auto& reference : references)
        text += QStringLiteral("%1\t%2\t%3\n")
                    .arg(reference.external ? QStringLiteral("external") : QStringLiteral("reference"),
                         QString::number(reference.flag), reference.path);
    for (const auto& component : components)
        text += QStringLiteral("component\t%1\t%2\t%3\n")
                    .arg(component.flag)
                    .arg(component.configuration, component.path);
    for (const auto& name : virtualComponents)
        text += QStringLiteral("virtual\t%1\n").arg(name);
    return text.toUtf8();
}

// The search options belong to the manager, and GetSearchOptions hands out a pointer to them.
CompoundDocumentManager::CompoundDocumentManager() : m_searchOptions(std::make_unique<CdmSearchOptions>()) {}

CompoundDocumentManager::~CompoundDocumentManager() = default;

const QString& CompoundDocumentManager::ConfigurationName()
{
    static const QString name = QStringLiteral("Default");
    return name;
}

bool CompoundDocumentManager::Offers(DmCapability capability) const
{
    Q_UNUSED(capability);
    return true; // every call has an answer here
}

HRESULT CompoundDocumentManager::OpenDocument(const QString& path, int documentKind, bool readOnlyAllowed,
                                              int& error, std::unique_ptr<DmDocument>& document)
{
    document.reset();
    error = dmOpenOk;
    // Only kinds 1 to 3 are accepted; this is the one case that fails the HRESULT. Every later
    // problem returns S_OK with error set and document empty, so callers must check error as well.
    if (documentKind < 1 || documentKind > 3) {
        error = dmOpenUnknownFormat;
        return DM_E_FAIL;
    }
    if (!QFileInfo(path).isFile()) {
        error = dmOpenFileNotFound;
        return S_OK;
    }
    if (!CompoundDocument::IsStorageFile(path)) {
        error = dmOpenUnknownFormat;
        return S_OK;
    }
    // The probe shares access and is closed before the real open, so its lock does not conflict
    // with the exclusive lock a read-write open takes.
    CompoundDocument probe;
    if (FAILED(probe.Open(path, STGM_READ | STGM_SHARE_DENY_NONE))) {
        error = dmOpenDamaged;
        return S_OK;
    }
    DocumentManagerData data;
    // A missing data stream leaves default data; one that is present but unreadable, over
    // kMaxDataBytes or malformed counts as damaged.
    if (probe.HasStream({DocumentManagerData::StreamName()})) {
        const auto bytes =
            probe.ReadStream({DocumentManagerData::StreamName()}, DocumentManagerData::kMaxDataBytes);
        const auto parsed = bytes ? DocumentManagerData::Parse(*bytes) : std::nullopt;
        if (!parsed) {
            error = dmOpenDamaged;
            return S_OK;
        }
        data = *parsed;
    }
    probe.Close();
    auto opened = std::make_unique<CdmDocument>(std::move(data));
    // When read-only is allowed, the document is opened for reading only, even if it could be
    // written; otherwise it is opened read-write and exclusive, and a failure is reported as
    // write-protected.
    const int mode =
        readOnlyAllowed ? STGM_READ | STGM_SHARE_DENY_NONE : STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    if (FAILED(opened->Storage().Open(path, mode))) {
        error = readOnlyAllowed ? dmOpenDamaged : dmOpenWriteProtected;
        return S_OK;
    }
    // Properties are read from the storage the document keeps, not from the closed probe.
    opened->Sets().Load(opened->Storage());
    document = std::move(opened);
    return S_OK;
}

HRESULT CompoundDocumentManager::GetSearchOptions(DmSearchOptions*& options)
{
    // The pointer stays owned by the manager and is valid only while the manager lives.
    options = m_searchOptions.get();
    return S_OK;
}

std::unique_ptr<DmApplication> CreateDocumentManager()
{
    return std::make_unique<CompoundDocumentManager>();
}
