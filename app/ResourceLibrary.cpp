/*
 * Registers compiled resource files from a resource folder under fixed roots and switches which
 * root is current. registerSet checks that the file exists before registering it, and reports a
 * code for each kind of failure. The two loaders build the file path, register it, and then make
 * their root current. ResourceModuleScope captures the current root when it is built and puts it
 * back when it is destroyed, so a UI-utility load made inside a scope is undone when the scope
 * ends.
 */
#include "app/ResourceLibrary.h"

#include "app/LanguageFolder.h"
#include "platform/MessageBox.h"
#include "platform/ResourceSet.h"

#include <QFileInfo>


namespace {

// The system's numbers for a library that is missing or is none.
constexpr int kModuleNotFound = 126;
constexpr int kBadFormat = 193;

// Returns false with *error set to kModuleNotFound when path is not an existing regular file, and
// set to kBadFormat when registration fails; on success *error is left untouched.
bool registerSet(const QString& path, const QString& root, int* error)
{
    if (!QFileInfo(path).isFile()) {
        *error = kModuleNotFound;
        return false;
    }
    if (!ResourceSet::Register(path, root)) {
        *error = kBadFormat;
        return false;
    }
    return true;
}

} // namespace

bool LoadMainResourceLibrary(const QString& resourceFolder)
{
    int error = 0;
    // An empty folder fails before any path is built; the error code is collected but not shown
    // here, and the current root changes only after a successful registration.
    if (resourceFolder.isEmpty() ||
        !registerSet(resourceFolder + QStringLiteral("/kestBrenlowRes.rcc"), MainResourceRoot(), &error))
        return false;
    ResourceSet::SetCurrentRoot(MainResourceRoot());
    return true;
}

bool LoadUiUtilResourceLibraryFrom(const QString& resourceFolder)
{
    const QString path = resourceFolder + QStringLiteral("/kestUiUtilRes.rcc");
    int error = 0;
    // A root that is already registered is not registered again, so repeat calls only switch the
    // current root; a failure shows a message box and leaves the current root as it was.
    if (!ResourceSet::IsRegistered(UiUtilResourceRoot()) && !registerSet(path, UiUtilResourceRoot(), &error)) {
        AfxMessageBox(QStringLiteral("LoadLibrary failed on: %1: (%2)").arg(error).arg(path));
        return false;
    }
    ResourceSet::SetCurrentRoot(UiUtilResourceRoot());
    return true;
}

bool LoadUiUtilResourceLibrary()
{
    return LoadUiUtilResourceLibraryFrom(GetResourceFolder(false));
}

// m_previous is read at construction, so any switch of the current root made while the scope lives
// is undone when it ends.
ResourceModuleScope::ResourceModuleScope() : m_previous(ResourceSet::CurrentRoot()) {}

ResourceModuleScope::~ResourceModuleScope()
{
    ResourceSet::SetCurrentRoot(m_previous);
}
