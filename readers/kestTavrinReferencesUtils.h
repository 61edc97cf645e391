#pragma once
// The references of a CAD document (its components, the models a drawing
// shows) and the virtual components of an assembly, read through the
// document-manager component; the document is opened and closed per call.

#include "readers/kestReferencesUtils.h"

#include <QStringList>

class DmApplication;

class kestTavrinReferencesUtils : public kestReferencesUtils
{
public:
    // The application object stays the caller's.
    kestTavrinReferencesUtils(DmApplication* application, const QString& path);

    // Search mode 1, 2 or another selects the component's search flags 16, 32
    // or 48; the flags are restored afterwards. 0 when the document does not
    // open, the request fails or it has no references.
    bool GetReferences(int mode, QStringList* names);
    // The same, searching the ';'-separated folders and then the document's own.
    bool GetReferences(int mode, const QString& searchFolders, QStringList* names);
    // The virtual components of the active configuration.
    bool GetVirtualComponents(QStringList* names);
    // The virtual components of the named configuration; the active one when empty.
    bool GetVirtualComponents(const QString& configuration, QStringList* names);

    static int SearchFlagsOfMode(int mode);
    // Documents saved by versions up to this one keep no virtual components.
    static constexpr int kLastVersionWithoutVirtualComponents = 3799;

private:
    bool ReadReferences(int mode, const QString* searchFolders, QStringList* names);

    DmApplication* m_pApplication;
};
