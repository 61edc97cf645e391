#pragma once
// The interface of the CAD maker's document-manager component as the CAD
// readers, the toolbox recognition and the preview call it: an application
// object that opens documents, documents with custom properties, references,
// a configuration manager and a save, and configurations with properties,
// a preview stream and components.
//
// A call answers S_OK or a failing HRESULT; lists come back as VARIANT arrays,
// as the component hands them over. Some calls are not offered by every
// component: `Offers` answers for each such capability, and a caller asks
// before it uses one. Any call may throw DmException, as a component's
// dispatch error does; the readers catch it at their boundary.

#include "platform/CompoundDocument.h"
#include "platform/Variant.h"

#include <QString>
#include <memory>
#include <stdexcept>

// The component's errors.
inline constexpr HRESULT DM_E_FAIL = HRESULT(0x80004005u);
inline constexpr HRESULT DM_E_NOTIMPL = HRESULT(0x80004001u);

// Error codes that open document reports beside its result.
enum DmOpenError : int
{
    dmOpenOk = 0,
    dmOpenFileNotFound = 1,
    dmOpenUnknownFormat = 2,
    dmOpenWriteProtected = 3,
    dmOpenDamaged = 4,
};

// Custom property type codes the readers use.
inline constexpr int dmTypeText = 30;
inline constexpr int dmTypeYesNo = 11;

// Capabilities that a component may not offer.
enum class DmCapability
{
    ExtendedValueQuery,           // value with its link text
    AllProperties,                // all names and values in one call
    TextQuery,                    // value as text with a requested type
    ExtendedReferences,           // references with a flag per name
    ExtendedConfigurationManager, // the manager through the extended document
    ExtendedConfiguration,        // alternative name and description
    ComponentList,                // components as paths, configurations and flags
    ComponentObjects,             // components with their virtual flag and name
};

class DmException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class DmCustomProperties
{
public:
    virtual ~DmCustomProperties() = default;
    virtual HRESULT GetCustomPropertyCount(int& count) = 0;
    virtual HRESULT GetCustomPropertyNames(VARIANT& names) = 0;
    // The type code and the value as text.
    virtual HRESULT GetCustomProperty(const QString& name, int& type, QString& value) = 0;
    // The same with the link text of a linked value; empty when not linked.
    virtual HRESULT GetCustomProperty2(const QString& name, int& type, QString& link, QString& value) = 0;
    // All names and values at once, two parallel string arrays.
    virtual HRESULT GetAllCustomProperties(VARIANT& names, VARIANT& values) = 0;
    // The value converted to the requested type, as text.
    virtual HRESULT GetCustomPropertyText(const QString& name, int type, QString& text) = 0;
    // `added` is false when a property of that name exists.
    virtual HRESULT AddCustomProperty(const QString& name, int type, const QString& value, bool& added) = 0;
    virtual HRESULT SetCustomProperty(const QString& name, const QString& value) = 0;
    virtual HRESULT DeleteCustomProperty(const QString& name) = 0;
};

class DmComponent
{
public:
    virtual ~DmComponent() = default;
    virtual HRESULT IsVirtual(bool& isVirtual) = 0;
    virtual HRESULT GetName(QString& name) = 0;
};

class DmConfiguration : public DmCustomProperties
{
public:
    virtual HRESULT GetDescription(QString& description) = 0;
    virtual HRESULT GetAlternativeName(QString& name) = 0;
    virtual HRESULT GetPreviewStreamName(QString& name) = 0;
    // Three parallel lists: full paths, configuration names, flags (integers).
    virtual HRESULT GetComponents(VARIANT& paths, VARIANT& configurations, VARIANT& flags) = 0;
    virtual HRESULT GetComponentCount(int& count) = 0;
    virtual HRESULT GetComponent(int index, std::unique_ptr<DmComponent>& component) = 0;
};

class DmConfigurationManager
{
public:
    virtual ~DmConfigurationManager() = default;
    virtual HRESULT GetConfigurationCount(int& count) = 0;
    virtual HRESULT GetConfigurationNames(VARIANT& names) = 0;
    virtual HRESULT GetActiveConfigurationName(QString& name) = 0;
    virtual HRESULT GetConfigurationByName(const QString& name,
                                           std::unique_ptr<DmConfiguration>& configuration) = 0;
};

class DmSearchOptions
{
public:
    virtual ~DmSearchOptions() = default;
    virtual int SearchFlags() const = 0;
    virtual void SetSearchFlags(int flags) = 0;
    virtual void AddSearchFolder(const QString& folder) = 0;
    virtual void ClearSearchFolders() = 0;
};

class DmDocument : public DmCustomProperties
{
public:
    virtual HRESULT GetReferences(DmSearchOptions& options, VARIANT& names) = 0;
    // The same with one integer flag per name; 1 marks a name to leave out.
    virtual HRESULT GetReferences2(DmSearchOptions& options, VARIANT& names, VARIANT& flags) = 0;
    virtual HRESULT GetFileVersion(int& version) = 0;
    virtual HRESULT GetToolboxIndicator(int& indicator) = 0;
    virtual HRESULT SetToolboxIndicator(int indicator) = 0;
    virtual HRESULT GetConfigurationManager(std::unique_ptr<DmConfigurationManager>& manager) = 0;
    virtual HRESULT Save(int& error) = 0;
    virtual void Close() = 0;
};

class DmApplication
{
public:
    virtual ~DmApplication() = default;
    virtual bool Offers(DmCapability capability) const = 0;
    // Success is S_OK with error 0 and a document.
    virtual HRESULT OpenDocument(const QString& path, int documentKind, bool readOnlyAllowed, int& error,
                                 std::unique_ptr<DmDocument>& document) = 0;
    virtual HRESULT GetSearchOptions(DmSearchOptions*& options) = 0;
};

// Creates an instance of the component; the compound-document stand-in here.
std::unique_ptr<DmApplication> CreateDocumentManager();
