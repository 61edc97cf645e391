#include "app/ResourceLibrary.h"

#include "app/LanguageFolder.h"
#include "platform/MessageBox.h"
#include "platform/ResourceSet.h"

#include <QFileInfo>

const QString kMainResourceRoot = QStringLiteral(":/kestBrenlowRes/");
const QString kUiUtilResourceRoot = QStringLiteral(":/kestUiUtilRes/");
const QString kResourceLoadFailedText = QStringLiteral("ERROR: Could not load application resources!");

namespace {

// The system's numbers for a library that is missing or is none.
constexpr int kModuleNotFound = 126;
constexpr int kBadFormat = 193;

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
    if (resourceFolder.isEmpty() ||
        !registerSet(resourceFolder + QStringLiteral("/kestBrenlowRes.rcc"), kMainResourceRoot, &error))
        return false;
    ResourceSet::SetCurrentRoot(kMainResourceRoot);
    return true;
}

bool LoadUiUtilResourceLibraryFrom(const QString& resourceFolder)
{
    const QString path = resourceFolder + QStringLiteral("/kestUiUtilRes.rcc");
    int error = 0;
    if (!ResourceSet::SearchOrder().contains(kUiUtilResourceRoot) && !registerSet(path, kUiUtilResourceRoot, &error)) {
        AfxMessageBox(QStringLiteral("LoadLibrary failed on: %1: (%2)").arg(error).arg(path));
        return false;
    }
    ResourceSet::SetCurrentRoot(kUiUtilResourceRoot);
    return true;
}

bool LoadUiUtilResourceLibrary()
{
    return LoadUiUtilResourceLibraryFrom(GetResourceFolder(false));
}

ResourceModuleScope::ResourceModuleScope() : m_previous(ResourceSet::CurrentRoot()) {}

ResourceModuleScope::~ResourceModuleScope()
{
    ResourceSet::SetCurrentRoot(m_previous);
}
