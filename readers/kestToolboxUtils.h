#pragma once
// Toolbox and standard-library documents: whether a file that is loaded into
// the vault is one, which library project holds it and in which subfolder of
// that project it lies; and the check-in stamp written into documents. CAD
// documents are opened through the document-manager component, compound
// documents through the structured-storage file.

#include "protocol/kestServerPathMap.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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
        m_folderFormsCache.clear();
    }
    void SetComputerNameLookup(ComputerNameLookup lookup)
    {
        m_computerNameLookup = std::move(lookup);
        m_folderFormsCache.clear();
    }

    // The local folder the path map gives each of the vault's folder texts
    // (see kestServerPathMap::ToLocalPath), which follows links on the disk
    // and is best found where a look may wait, off the window's thread.
    using LocalFolders = QHash<QString, std::optional<QString>>;
    // From now on the local folder of a folder text `found` holds is taken
    // from it rather than looked for.
    void SetLocalFolders(LocalFolders found)
    {
        m_localFolders = std::move(found);
        m_folderFormsCache.clear();
    }

    // Whether the file has the forms the vault compares and keeps: a local
    // file has none when a name in its path, as given or where it really
    // lies, holds a backslash (see HasBackslashName). The checks below refuse
    // such a file (no library file, no library project, no sub-folder, no
    // network form), and their caller says why.
    bool HasServerForm(const QString& path) const;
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
    // A local path below a mounted network share takes the share's name, as a
    // file on a mapped drive takes the drive's network name. False, with no
    // form, for a local path without a server form.
    bool GetUncPath(const QString& path, QString& unc) const;
    static bool GetDrivePrefix(const QString& path, QString& prefix);

    static const QString& CheckInDateProperty();
    static const QString& OleCheckInDateProperty();
    static const QString& LibraryDocumentProperty();
    static const QString& ToolboxReferencesProject();

private:
    // The forms a file is compared in: its network form and, for a local
    // file, its real local path (backslashes for separators). None for a
    // file without a server form.
    QStringList FileForms(const QString& path) const;
    // Where a local file really lies, its folder resolved once for all its
    // files; nothing when that cannot be resolved.
    std::optional<QString> realFilePath(const QString& path) const;
    // The network form of a path from the root, given where it really ends
    // (nothing when that could not be resolved).
    QString localUncPath(const QString& path, const std::optional<QString>& real) const;
    // The forms a folder text of the vault is compared in: the local folder
    // the server path map gives it, and its network form.
    const QStringList& FolderForms(const QString& folder) const;
    // Where one of the file's forms lies below one of the folder's forms:
    // that file form and the length of the folder form; false for none.
    bool FindBelow(const QStringList& fileForms, const QString& folder, QString* form = nullptr,
                   qsizetype* folderLength = nullptr) const;
    // The index of the first library folder the file lies in, with a
    // separator after the folder; -1 for none.
    qsizetype MatchingLibraryFolder(const QStringList& fileForms, const QStringList& folders) const;
    bool HasToolboxMarkerFolder(const QStringList& fileForms) const;
    bool IsCadToolboxPart(const QString& path);

    DmApplication* m_pApplication;
    const QStringList* m_pToolboxDataFolders;
    NetworkLookup m_networkLookup;
    ComputerNameLookup m_computerNameLookup;
    LocalFolders m_localFolders;
    mutable QHash<QString, QStringList> m_folderFormsCache;
    // The real paths of the folders of the files asked about.
    mutable QHash<QString, std::optional<QString>> m_realFolderCache;
    // The machine's network mounts, read at the first local path.
    mutable std::optional<QList<kestServerPathMapping>> m_networkMounts;
};
