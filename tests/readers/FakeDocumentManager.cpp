/*
 * Implements the fake document-manager objects that the CAD readers are handed in tests:
 * documents, configuration managers, configurations and components, all reading and writing the
 * FakeDocumentData records a test fills in FakeDocumentManager. Every call goes through
 * FakeDocumentManager::Call, which records its name and can fail or throw by that name, so a test
 * sees the order of calls and can make any step fail. Custom-property calls on documents and on
 * configurations share one FakePropertyCalls helper, expanded into both classes by a macro.
 * OpenDocument raises the open-document count and each FakeDocument lowers it once, on Close or on
 * destruction, so maxOpenDocuments shows how many were open at the same time.
 */
#include "FakeDocumentManager.h"

namespace {

// Wraps a string list as a VARIANT tagged as a BSTR array; the array is held through a shared
// pointer, so copies of the VARIANT refer to the same list.
VARIANT FakeStrings(const QStringList& list)
{
    VARIANT v;
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = std::make_shared<SAFEARRAY>(SAFEARRAY{QList<QString>(list)});
    return v;
}

// Same wrapping for 32-bit integers, tagged VT_I4.
VARIANT FakeInts(const QList<qint32>& list)
{
    VARIANT v;
    v.vt = VT_ARRAY | VT_I4;
    v.parray = std::make_shared<SAFEARRAY>(SAFEARRAY{list});
    return v;
}

// Serves the custom-property calls over one FakeProperties list, either a document's or a
// configuration's. The writable flag is held by reference, so the owner's flag is read at each
// call and the owner must outlive this object.
class FakePropertyCalls
{
public:
    FakePropertyCalls(FakeDocumentManager& fake, FakeProperties& properties, const bool& writable)
        : m_fake(fake), m_properties(properties), m_writable(writable)
    {
    }
    // The count is written before the call is recorded, so it holds the real size even when the
    // call is made to fail.
    HRESULT Count(int& count)
    {
        count = int(m_properties.list.size());
        return m_fake.Call("GetCustomPropertyCount");
    }
    HRESULT Names(VARIANT& names)
    {
        // Names are filled only on success; a failed call leaves the caller's VARIANT as it was.
        const HRESULT hr = m_fake.Call("GetCustomPropertyNames");
        if (SUCCEEDED(hr))
            names = FakeStrings(m_properties.Names());
        return hr;
    }
    // The call name is passed in so one lookup serves GetCustomProperty, GetCustomProperty2 and
    // GetCustomPropertyText while each records its own name. Find matches names
    // case-insensitively; a failed call or an unknown name gives DM_E_FAIL and leaves type and
    // value untouched.
    HRESULT Get(const QString& name, int& type, QString& value, const char* call)
    {
        HRESULT hr = m_fake.Call(call);
        FakeProperty* property = m_properties.Find(name);
        if (FAILED(hr) || !property)
            return DM_E_FAIL;
        type = property->type;
        value = property->value;
        return S_OK;
    }
    HRESULT Get2(const QString& name, int& type, QString& link, QString& value)
    {
        // Find cannot return null here, because Get succeeded only after finding the same name.
        const HRESULT hr = Get(name, type, value, "GetCustomProperty2");
        if (SUCCEEDED(hr))
            link = m_properties.Find(name)->link;
        return hr;
    }
    HRESULT All(VARIANT& names, VARIANT& values)
    {
        // Both arrays are filled even when the call fails; values follow the list order, so the
        // n-th value belongs to the n-th name.
        const HRESULT hr = m_fake.Call("GetAllCustomProperties");
        QStringList texts;
        for (const auto& property : m_properties.list)
            texts.append(property.value);
        names = FakeStrings(m_properties.Names());
        values = FakeStrings(texts);
        return hr;
    }
    HRESULT Add(const QString& name, int type, const QString& value, bool& added)
    {
        // added is cleared first, so it is false on every failure and when the name already
        // exists, a case that returns S_OK without adding anything.
        added = false;
        const HRESULT hr = m_fake.Call("AddCustomProperty");
        if (FAILED(hr) || !m_writable)
            return DM_E_FAIL;
        if (m_properties.Find(name))
            return S_OK;
        // A new property starts with no link.
        m_properties.list.append({name, type, value, {}});
        added = true;
        return S_OK;
    }
    HRESULT Set(const QString& name, const QString& value)
    {
        const HRESULT hr = m_fake.Call("SetCustomProperty");
        FakeProperty* property = m_properties.Find(name);
        if (FAILED(hr) || !m_writable || !property)
            return DM_E_FAIL;
        property->value = value;
        // Setting a value drops the link, so a later GetCustomProperty2 returns an empty link for
        // it.
        property->link.clear();
        return S_OK;
    }
    HRESULT Delete(const QString& name)
    {
        const HRESULT hr = m_fake.Call("DeleteCustomProperty");
        if (FAILED(hr) || !m_writable)
            return DM_E_FAIL;
        // This search compares names with exact case, so a name differing only in case is not
        // removed and the call gives DM_E_FAIL.
        for (qsizetype i = 0; i < m_properties.list.size(); ++i)
            if (m_properties.list[i].name == name) {
                m_properties.list.removeAt(i);
                return S_OK;
            }
        return DM_E_FAIL;
    }

private:
    FakeDocumentManager& m_fake;
    FakeProperties& m_properties;
    const bool& m_writable;
};

// Expands to the nine custom-property overrides of a document or configuration class, each
// forwarding to the named FakePropertyCalls member. GetCustomPropertyText succeeds only when the
// stored type equals the requested one, so a text property asked for with another type answers
// DM_E_FAIL.
#define KEST_FAKE_PROPERTIES(member)                                                                         \
    HRESULT GetCustomPropertyCount(int& count) override                                                      \
    {                                                                                                        \
        return member.Count(count);                                                                          \
    }                                                                                                        \
    HRESULT GetCustomPropertyNames(VARIANT& names) override                                                  \
    {                                                                                                        \
        return member.Names(names);                                                                          \
    }                                                                                                        \
    HRESULT GetCustomProperty(const QString& name, int& type, QString& value) override                       \
    {                                                                                                        \
        return member.Get(name, type, value, "GetCustomProperty");                                           \
    }                                                                                                        \
    HRESULT GetCustomProperty2(const QString& name, int& type, QString& link, QString& value) override       \
    {                                                                                                        \
        return member.Get2(name, type, link, value);                                                         \
    }                                                                                                        \
    HRESULT GetAllCustomProperties(VARIANT& names, VARIANT& values) override                                 \
    {                                                                                                        \
        return member.All(names, values);                                                                    \
    }                                                                                                        \
    HRESULT GetCustomPropertyText(const QString& name, int type, QString& text) override                     \
    {                                                                                                        \
        int actual = 0;                                                                                      \
        const HRESULT hr = member.Get(name, actual, text, "GetCustomPropertyText");                          \
        return SUCCEEDED(hr) && actual == type ? S_OK : DM_E_FAIL;                                           \
    }                                                                                                        \
    HRESULT AddCustomProperty(const QString& name, int type, const QString& value, bool& added) override     \
    {                                                                                                        \
        return member.Add(name, type, value, added);                                                         \
    }                                                                                                        \
    HRESULT SetCustomProperty(const QString& name, const QString& value) override                            \
    {                                                                                                        \
        return member.Set(name, value);                                                                      \
    }                                                                                                        \
    HRESULT DeleteCustomProperty(const QString& name) override                                               \
    {                                                                                                        \
        return member.Delete(name);                                                                          \
    }

// Answers from its own copy of a (name, virtual) pair, so later changes to the configuration's
// component list do not reach an existing component.
class FakeComponent : public DmComponent
{
public:
    FakeComponent(FakeDocumentManager& fake, QPair<QString, bool> data)
        : m_fake(fake), m_data(std::move(data))
    {
    }
    // As in the other getters here, the out value is written before the call is recorded, so it is
    // set even when the call is made to fail.
    HRESULT IsVirtual(bool& isVirtual) override
    {
        isVirtual = m_data.second;
        return m_fake.Call("IsVirtual");
    }
    HRESULT GetName(QString& name) override
    {
        name = m_data.first;
        return m_fake.Call("GetName");
    }

private:
    FakeDocumentManager& m_fake;
    QPair<QString, bool> m_data;
};

class FakeConfiguration : public DmConfiguration
{
public:
    // The property helper works on this configuration's own property list, not on the document's.
    FakeConfiguration(FakeDocumentManager& fake, FakeConfigurationData& data, const bool& writable)
        : m_fake(fake), m_data(data), m_properties(fake, data.properties, writable)
    {
    }
    KEST_FAKE_PROPERTIES(m_properties)
    HRESULT GetDescription(QString& description) override
    {
        description = m_data.description;
        return m_fake.Call("GetDescription");
    }
    HRESULT GetAlternativeName(QString& name) override
    {
        name = m_data.alternative;
        return m_fake.Call("GetAlternativeName");
    }
    HRESULT GetPreviewStreamName(QString& name) override
    {
        name = m_data.previewStream;
        return m_fake.Call("GetPreviewStreamName");
    }
    // The three lists are passed as they stand, with no check that their lengths agree, so a test
    // can hand the reader arrays of different sizes.
    HRESULT GetComponents(VARIANT& paths, VARIANT& configurations, VARIANT& flags) override
    {
        paths = FakeStrings(m_data.componentPaths);
        configurations = FakeStrings(m_data.componentConfigurations);
        flags = FakeInts(m_data.componentFlags);
        return m_fake.Call("GetComponents");
    }
    HRESULT GetComponentCount(int& count) override
    {
        count = int(m_data.componentObjects.size());
        return m_fake.Call("GetComponentCount");
    }
    // An index outside 0 to count minus 1 fails after the call is recorded, so it still appears in
    // calls.
    HRESULT GetComponent(int index, std::unique_ptr<DmComponent>& component) override
    {
        const HRESULT hr = m_fake.Call("GetComponent");
        if (FAILED(hr) || index < 0 || index >= m_data.componentObjects.size())
            return DM_E_FAIL;
        component = std::make_unique<FakeComponent>(m_fake, m_data.componentObjects[index]);
        return S_OK;
    }

private:
    FakeDocumentManager& m_fake;
    FakeConfigurationData& m_data;
    FakePropertyCalls m_properties;
};

// Hands out configurations of one document record, passing on the document's writable flag by
// reference so configuration property writes obey it.
class FakeManager : public DmConfigurationManager
{
public:
    FakeManager(FakeDocumentManager& fake, FakeDocumentData& data, const bool& writable)
        : m_fake(fake), m_data(data), m_writable(writable)
    {
    }
    HRESULT GetConfigurationCount(int& count) override
    {
        count = int(m_data.configurations.size());
        return m_fake.Call("GetConfigurationCount");
    }
    HRESULT GetConfigurationNames(VARIANT& names) override
    {
        QStringList list;
        // Names come back in the order of the configurations list.
        for (const auto& configuration : m_data.configurations)
            list.append(configuration.name);
        names = FakeStrings(list);
        return m_fake.Call("GetConfigurationNames");
    }
    HRESULT GetActiveConfigurationName(QString& name) override
    {
        name = m_data.active;
        return m_fake.Call("GetActiveConfigurationName");
    }
    HRESULT GetConfigurationByName(const QString& name,
                                   std::unique_ptr<DmConfiguration>& configuration) override
    {
        const HRESULT hr = m_fake.Call("GetConfigurationByName");
        // Configuration names are matched case-insensitively.
        FakeConfigurationData* found = m_data.Configuration(name);
        if (FAILED(hr) || !found)
            return DM_E_FAIL;
        configuration = std::make_unique<FakeConfiguration>(m_fake, *found, m_writable);
        return S_OK;
    }

private:
    FakeDocumentManager& m_fake;
    FakeDocumentData& m_data;
    const bool& m_writable;
};

// An opened document over its record in documents; every write is refused when the record was
// write-protected at open.
class FakeDocument : public DmDocument
{
public:
    FakeDocument(FakeDocumentManager& fake, FakeDocumentData& data, bool writable)
        : m_fake(fake), m_data(data), m_writable(writable), m_properties(fake, data.properties, m_writable)
    {
        // Each open raises the count, and the peak is kept so a test can check how many documents
        // were open at once.
        ++m_fake.openDocuments;
        m_fake.maxOpenDocuments = std::max(m_fake.maxOpenDocuments, m_fake.openDocuments);
    }
    ~FakeDocument() override
    {
        // m_closed keeps the count from dropping twice when Close was already called.
        if (!m_closed)
            --m_fake.openDocuments; // released without a close still ends the document
    }
    KEST_FAKE_PROPERTIES(m_properties)
    HRESULT GetReferences(DmSearchOptions& options, VARIANT& names) override
    {
        // Each search records its flags and the folders set at that moment, so a test can check
        // what the reader configured before asking.
        m_fake.flagsSeen.append(options.SearchFlags());
        m_fake.foldersSeen = m_fake.searchFolders;
        // A search whose flags have an entry in referencesBySearch answers that list, any other
        // answers references; with referencesBySearch holding 1 to [a], flags 1 give [a] and flags
        // 48 give references.
        names = FakeStrings(m_data.referencesBySearch.value(options.SearchFlags(), m_data.references));
        return m_fake.Call("GetReferences");
    }
    HRESULT GetReferences2(DmSearchOptions& options, VARIANT& names, VARIANT& flags) override
    {
        m_fake.flagsSeen.append(options.SearchFlags());
        m_fake.foldersSeen = m_fake.searchFolders;
        const bool own = m_data.referencesBySearch.contains(options.SearchFlags());
        names = FakeStrings(m_data.referencesBySearch.value(options.SearchFlags(), m_data.references));
        // Lists taken from referencesBySearch carry no flags, so the flag array is empty for them;
        // the default list gets referenceFlags.
        flags = FakeInts(own ? QList<qint32>() : m_data.referenceFlags);
        return m_fake.Call("GetReferences2");
    }
    HRESULT GetFileVersion(int& version) override
    {
        version = m_data.version;
        return m_fake.Call("GetFileVersion");
    }
    HRESULT GetToolboxIndicator(int& indicator) override
    {
        indicator = m_data.toolbox;
        return m_fake.Call("GetToolboxIndicator");
    }
    HRESULT SetToolboxIndicator(int indicator) override
    {
        const HRESULT hr = m_fake.Call("SetToolboxIndicator");
        // The call is recorded even when the document is read-only, and the indicator is left
        // unchanged.
        if (FAILED(hr) || !m_writable)
            return DM_E_FAIL;
        m_data.toolbox = indicator;
        return S_OK;
    }
    HRESULT GetConfigurationManager(std::unique_ptr<DmConfigurationManager>& manager) override
    {
        const HRESULT hr = m_fake.Call("GetConfigurationManager");
        // The manager is created only on success and refers to this document's writable flag, so
        // it must not outlive the document.
        if (SUCCEEDED(hr))
            manager = std::make_unique<FakeManager>(m_fake, m_data, m_writable);
        return hr;
    }
    HRESULT Save(int& error) override
    {
        // saveError is reported even when the call fails; saves counts only calls that succeed
        // with error 0.
        const HRESULT hr = m_fake.Call("Save");
        error = m_data.saveError;
        if (SUCCEEDED(hr) && error == 0)
            ++m_data.saves;
        return hr;
    }
    void Close() override
    {
        // Close is appended directly rather than through Call, so it can never be made to fail or
        // throw; a second Close is recorded again but does not change the count.
        m_fake.calls.append("Close");
        if (!m_closed) {
            m_closed = true;
            --m_fake.openDocuments;
        }
    }

private:
    FakeDocumentManager& m_fake;
    FakeDocumentData& m_data;
    bool m_writable;
    FakePropertyCalls m_properties;
    bool m_closed = false;
};

} // namespace

// Search options write straight into the manager's fields, so settings made through them stay for
// later documents and the test reads them there.
struct FakeDocumentManager::Options : DmSearchOptions
{
    explicit Options(FakeDocumentManager& fake) : m_fake(fake) {}
    int SearchFlags() const override { return m_fake.searchFlags; }
    void SetSearchFlags(int flags) override { m_fake.searchFlags = flags; }
    void AddSearchFolder(const QString& folder) override { m_fake.searchFolders.append(folder); }
    void ClearSearchFolders() override { m_fake.searchFolders.clear(); }
    FakeDocumentManager& m_fake;
};

HRESULT FakeDocumentManager::OpenDocument(const QString& path, int, bool readOnlyAllowed, int& error,
                                          std::unique_ptr<DmDocument>& document)
{
    // The open is recorded with its read-only permission before Call, so failed opens appear in
    // opens too; the kind argument is not used.
    opens.append({path, readOnlyAllowed});
    const HRESULT hr = Call("OpenDocument");
    // error is cleared first, so it is 0 whenever a document is returned.
    error = 0;
    // The path must match a key of documents exactly, case included.
    auto it = documents.find(path);
    if (FAILED(hr))
        return hr;
    // An unknown path is not a call failure: the call returns S_OK with dmOpenFileNotFound in
    // error and no document.
    if (it == documents.end()) {
        error = dmOpenFileNotFound;
        return S_OK;
    }
    // A record's own openError wins; otherwise a write-protected record gives dmOpenWriteProtected
    // when read-only opening is not allowed. With openError 0 and writeProtected set,
    // readOnlyAllowed false gives that error, while true opens a read-only document.
    if (it->openError != 0 || (!readOnlyAllowed && it->writeProtected)) {
        error = it->openError != 0 ? it->openError : dmOpenWriteProtected;
        return S_OK;
    }
    // The document refers to the stored record, so any change made through it shows in the test's
    // data.
    document = std::make_unique<FakeDocument>(*this, *it, !it->writeProtected);
    return S_OK;
}

HRESULT FakeDocumentManager::GetSearchOptions(DmSearchOptions*& options)
{
    const HRESULT hr = Call("GetSearchOptions");
    // The options object is made once and kept, so every caller gets the same pointer, even when
    // the call was made to fail.
    if (!m_options)
        m_options = std::make_unique<Options>(*this);
    options = m_options.get();
    return hr;
}
