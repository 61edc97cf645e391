#pragma once
// Toolbox and standard-library documents: whether a file that is loaded into
// the vault is one, which library project holds it and in which subfolder of
// that project it lies; and the check-in stamp written into documents. CAD
// documents are opened through the document-manager component, compound
// documents through the structured-storage file.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class DmApplication;
class kestGlobalSettings;
class kestProjectInfo;

class kestToolboxUtils
{
public:
    enum LibraryKind
    {
        NotLibrary = 0,
        ToolboxDocument = 1,
        OtherLibraryDocument = 2,
    };

    // The network name of a drive start such as "X:"; false when it has none.
    using NetworkLookup = std::function<bool(const QString& start, QString& remote)>;
    // This computer's name; false when it cannot be read.
    using ComputerNameLookup = std::function<bool(QString& name)>;

    // Neither the application nor the folder list (lower-cased toolbox data
    // folders) is owned.
    kestToolboxUtils(DmApplication* application, const QStringList* toolboxDataFolders);
    virtual ~kestToolboxUtils() = default;

    void SetNetworkLookup(NetworkLookup lookup)
    {
        m_networkLookup = std::move(lookup);
        m_folderUncCache.clear();
    }
    void SetComputerNameLookup(ComputerNameLookup lookup)
    {
        m_computerNameLookup = std::move(lookup);
        m_folderUncCache.clear();
    }

    int GetLibraryKind(const QString& path, const kestGlobalSettings* settings);
    bool GetLibraryProjectName(const QString& path, const kestGlobalSettings* settings, QString& project);
    bool GetSubFolderBelowProject(const QString& path, bool isLibrary, bool isToolbox,
                                  const kestProjectInfo* project, QString& subFolder);
    // The full time is written; a 32-bit caller's value widens.
    bool WriteCheckInDate(const QString& path, qint64 time);
    bool ReadCheckInDate(const QString& path, qint64& value);
    bool IsToolboxDocument(const QString& path, int& indicator, bool* libraryFlag = nullptr);
    bool IsLibraryDocument(const QString& path);
    bool SetLibraryDocument(const QString& path);
    bool SetToolboxIndicator(const QString& path, int value);
    bool IsInToolboxDataFolders(const QString& folder) const;
    bool GetUncPath(const QString& path, QString& unc) const;
    static bool GetDrivePrefix(const QString& path, QString& prefix);

    static const QString& CheckInDateProperty();
    static const QString& OleCheckInDateProperty();
    static const QString& LibraryDocumentProperty();
    static const QString& ToolboxReferencesProject();

private:
    // The index of the first library folder the full path lies in, with a
    // separator after the folder; -1 for none.
    qsizetype MatchingLibraryFolder(const QString& fullPath, const QStringList& folders) const;
    bool HasToolboxMarkerFolder(const QString& fullPath) const;
    bool IsCadToolboxPart(const QString& path);

    DmApplication* m_pApplication;
    const QStringList* m_pToolboxDataFolders;
    NetworkLookup m_networkLookup;
    ComputerNameLookup m_computerNameLookup;
    mutable QHash<QString, QString> m_folderUncCache;
};
