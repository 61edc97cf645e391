/*
 * Reads a CAD document's references and an assembly configuration's virtual components through the
 * document-manager component. Both GetReferences overloads go through ReadReferences: it opens the
 * document, takes the application's shared search options, lets a TavrinSearchScope set the flags
 * for the chosen mode (and any search folders), makes the request, and only after the scope has
 * restored the options parses the returned name list. tavrinDocumentFolder supplies the document's
 * own folder, searched after any given ones. GetVirtualComponents walks the components of one
 * configuration and keeps the virtual ones, giving true with an empty list when the file version
 * or the component cannot offer them.
 */
#include "readers/kestTavrinReferencesUtils.h"

#include "platform/DocumentManager.h"
#include "readers/kestTavrinDocument.h"
#include "readers/kestTavrinGuard.h"
#include "readers/kestVariantConversion.h"

namespace {

// Sets the search flags for one request and restores the previous ones and
// an empty folder list however the request ends.
class TavrinSearchScope
{
public:
    // The previous flags are read in the initializer, before the constructor body overwrites them,
    // so the destructor can put them back even when the request throws.
    TavrinSearchScope(DmSearchOptions& options, int flags, bool folders)
        : m_options(options), m_previous(options.SearchFlags()), m_folders(folders)
    {
        m_options.SetSearchFlags(flags);
    }
    ~TavrinSearchScope()
    {
        m_options.SetSearchFlags(m_previous);
        // Folders are cleared only when this request added some, so a request without folders
        // leaves the folder list as it found it.
        if (m_folders)
            m_options.ClearSearchFolders();
    }

private:
    DmSearchOptions& m_options;
    int m_previous;
    bool m_folders;
};

// Cuts at the last separator of either kind: "C:\a/b\c.x" gives cut 6 and slash 4, so "C:\a/b" is
// returned; a path with no separator gives an empty string.
QString tavrinDocumentFolder(const QString& path)
{
    const qsizetype cut = path.lastIndexOf(QLatin1Char('\\'));
    // Local paths here separate with "/"; either counts for the document's own folder.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype at = std::max(cut, slash);
    return at < 0 ? QString() : path.left(at);
}

} // namespace

kestTavrinReferencesUtils::kestTavrinReferencesUtils(DmApplication* application, const QString& path)
    : kestReferencesUtils(path), m_pApplication(application)
{
}

int kestTavrinReferencesUtils::SearchFlagsOfMode(int mode)
{
    // Mode 1 gives 16, mode 2 gives 32, and every other value, 0 and negatives included, gives 48.
    return mode == 1 ? 16 : mode == 2 ? 32 : 48;
}

bool kestTavrinReferencesUtils::GetReferences(int mode, QStringList* names)
{
    return ReadReferences(mode, nullptr, names);
}

bool kestTavrinReferencesUtils::GetReferences(int mode, const QString& searchFolders, QStringList* names)
{
    return ReadReferences(mode, &searchFolders, names);
}

bool kestTavrinReferencesUtils::ReadReferences(int mode, const QString* searchFolders, QStringList* names)
{
    // A missing path or output list fails before the document is opened.
    if (GetFilePath().isEmpty() || !names)
        return false;
    return GuardComponentCalls(false, [&] {
        kestTavrinDocument document;
        DmSearchOptions* options = nullptr;
        if (!document.Open(GetFilePath(), true, m_pApplication) ||
            FAILED(m_pApplication->GetSearchOptions(options)) || !options)
            return false;
        VARIANT nameList, flagList;
        bool extended = false;
        HRESULT result = S_OK;
        {
            // The inner block ends right after the request, so the flags and folders are restored
            // before any result is read or a false is returned.
            TavrinSearchScope scope(*options, SearchFlagsOfMode(mode), searchFolders != nullptr);
            if (searchFolders) {
                // A string starting with ';' is added whole as one folder; otherwise "A;;B" adds A
                // and B, since empty parts are skipped.
                if (searchFolders->startsWith(QLatin1Char(';')))
                    options->AddSearchFolder(*searchFolders);
                else
                    for (const QString& folder : searchFolders->split(QLatin1Char(';'), Qt::SkipEmptyParts))
                        options->AddSearchFolder(folder);
                options->AddSearchFolder(tavrinDocumentFolder(GetFilePath()));
            }
            // The extended request is used only when the component offers it; it also fills a flag
            // list parallel to the names.
            extended = m_pApplication->Offers(DmCapability::ExtendedReferences);
            result = extended ? document->GetReferences2(*options, nameList, flagList)
                              : document->GetReferences(*options, nameList);
        }
        QStringList found;
        // A successful request with no names still gives false, and names is left untouched.
        if (FAILED(result) || !ReadStringArrayFromVariant(nameList, found) || found.isEmpty())
            return false;
        if (extended) {
            // The walk runs backwards so removeAt never shifts a name not yet checked: with three
            // names and flags {0, 1}, name 1 is dropped and names 0 and 2 stay.
            QList<qint32> flags;
            ReadIntArrayFromVariant(flagList, flags);
            // A name without a flag of its own is kept: flags never reach past their list.
            for (qsizetype i = std::min(found.size(), flags.size()) - 1; i >= 0; --i)
                if (flags[i] == 1)
                    found.removeAt(i);
        }
        // Appends, so entries already in names are kept.
        names->append(found);
        return true;
    });
}

bool kestTavrinReferencesUtils::GetVirtualComponents(QStringList* names)
{
    return GetVirtualComponents(QString(), names);
}

bool kestTavrinReferencesUtils::GetVirtualComponents(const QString& configurationName, QStringList* names)
{
    if (!names)
        return false;
    // Cleared before the path check, so every result, false included, starts from an empty list.
    names->clear();
    if (GetFilePath().isEmpty())
        return false;
    return GuardComponentCalls(false, [&] {
        kestTavrinDocument document;
        if (!document.Open(GetFilePath(), true, m_pApplication))
            return false;
        // An unreadable version becomes -1, which is below the threshold, so such a file gives
        // true with no names.
        int version = -1;
        if (FAILED(document->GetFileVersion(version)))
            version = -1;
        if (version <= kLastVersionWithoutVirtualComponents ||
            !m_pApplication->Offers(DmCapability::ComponentObjects))
            return true;
        std::unique_ptr<DmConfigurationManager> manager;
        QString name = configurationName;
        std::unique_ptr<DmConfiguration> configuration;
        // An empty name is replaced by the active configuration's; a failure at any step here
        // gives true with an empty list rather than false.
        if (FAILED(document->GetConfigurationManager(manager)) || !manager ||
            (name.isEmpty() && FAILED(manager->GetActiveConfigurationName(name))) ||
            FAILED(manager->GetConfigurationByName(name, configuration)) || !configuration)
            return true;
        int count = 0;
        if (FAILED(configuration->GetComponentCount(count)))
            return true;
        // Components that cannot be fetched or asked, or that are not virtual, are skipped; a name
        // is kept only when GetName returns exactly S_OK.
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<DmComponent> component;
            bool isVirtual = false;
            QString componentName;
            if (FAILED(configuration->GetComponent(i, component)) || !component ||
                FAILED(component->IsVirtual(isVirtual)) || !isVirtual)
                continue;
            if (component->GetName(componentName) == S_OK)
                names->append(componentName);
        }
        return true;
    });
}
