/*
 * Decides whether a file is a toolbox or other library document and reads and writes the markers
 * kept in such files. Paths are turned into comparable backslash forms: FileForms gives a drive
 * path's UNC form, or for a root path its mounted-server form and its resolved local form;
 * FolderForms gives a folder's mapped local form and UNC form. FindBelow matches the two by
 * case-insensitive collated prefix followed by a separator, and GetLibraryKind,
 * GetLibraryProjectName and GetSubFolderBelowProject build on it using the settings' parallel
 * folder and project lists. Resolved folders, folder forms and network mounts are cached on the
 * object and filled on first use. The toolbox indicator, library flag and check-in date are read
 * and written by opening the document per call, with a storage-file property used for the date on
 * non-CAD files.
 */
#include "readers/kestToolboxUtils.h"

#include "model/kestDocumentKind.h"
#include "model/kestGlobalSettings.h"
#include "model/kestPathNames.h"
#include "model/kestProjectInfo.h"
#include "platform/Collate.h"
#include "platform/CompoundDocument.h"
#include "readers/kestStorageFile.h"
#include "readers/kestTavrinDocument.h"
#include "readers/kestTavrinGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <sys/stat.h>

namespace {

// Only the first prefix.size() characters are collated, so "\\fs\Std\a.prt" starts with
// "\\FS\STD"; a text shorter than the prefix never does.
bool toolboxStartsWithCollated(const QString& text, const QString& prefix)
{
    return text.size() >= prefix.size() && CollateNoCase(QStringView(text).left(prefix.size()), prefix) == 0;
}

// An index at the end gives false, so a file form equal to the folder form is not below it.
bool toolboxSeparatorAt(const QString& text, qsizetype index)
{
    return index < text.size() && (text[index] == QLatin1Char('\\') || text[index] == QLatin1Char('/'));
}

// A folder's trailing separators say nothing ("\\fs\Std\" is "\\fs\Std"), but
// they would stand where the separator after the folder is looked for.
QString toolboxWithoutTrailingSeparators(QString folder)
{
    // The size check keeps a lone "\" or "/" as it is.
    while (folder.size() > 1 && (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/'))))
        folder.chop(1);
    return folder;
}

QString toolboxBackslashes(QString path)
{
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Whether a local path keeps its names in the vault's forms, as given and
// where it really ends (when that is known).
bool toolboxCarriesNames(const QString& path, const std::optional<QString>& real)
{
    return !HasBackslashName(path) && !(real && HasBackslashName(*real));
}

bool toolboxIsCadDocument(const QString& path)
{
    int kind = 0;
    // Only whether the kind could be read counts; the kind itself is dropped.
    return GetQvDocumentKind(path, kind);
}

} // namespace

// By default the network lookup always fails, so drive paths fall back to the host name, and that
// lookup fails when the host name is empty.
kestToolboxUtils::kestToolboxUtils(DmApplication* application, const QStringList* toolboxDataFolders)
    : m_pApplication(application), m_pToolboxDataFolders(toolboxDataFolders),
      m_networkLookup([](const QString&, QString&) { return false; }),
      m_computerNameLookup([](QString& name) {
          name = QSysInfo::machineHostName();
          return !name.isEmpty();
      })
{
}

const QString& kestToolboxUtils::CheckInDateProperty()
{
    // Each name is a static local built once on first use, so the returned reference stays valid.
    static const QString name = QStringLiteral("Morvane-Checked In Date");
    return name;
}

const QString& kestToolboxUtils::OleCheckInDateProperty()
{
    static const QString name = QStringLiteral("MorvaneDCI");
    return name;
}

const QString& kestToolboxUtils::LibraryDocumentProperty()
{
    static const QString name = QStringLiteral("LibraryDocument");
    return name;
}

const QString& kestToolboxUtils::ToolboxReferencesProject()
{
    static const QString name = QStringLiteral("Toolbox References");
    return name;
}

bool kestToolboxUtils::GetDrivePrefix(const QString& path, QString& prefix)
{
    prefix.clear();
    // "http..." in any case and a path with no ':' give false with an empty prefix; otherwise the
    // text before the first colon is taken, so "C:\x" gives "C".
    if (path.isEmpty() || path.left(4).compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        return false;
    const qsizetype colon = path.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    prefix = path.left(colon);
    return true;
}

bool kestToolboxUtils::GetUncPath(const QString& path, QString& unc) const
{
    QString prefix;
    // A path from the root is this machine's own: a ':' in it is part of a
    // name ("/parts/a:b.tvrprt"), never a drive.
    if (path.startsWith(QLatin1Char('/'))) {
        // Resolved once and used both for the check and for the conversion.
        const std::optional<QString> real = kestServerPathMap::RealPath(path);
        if (!toolboxCarriesNames(path, real)) {
            unc.clear();
            return false;
        }
        unc = localUncPath(path, real);
        return true;
    }
    // Example: "C:/Parts/a.prt" with the network lookup failing and host "WS1" becomes
    // "\\WS1\C\Parts\a.prt"; a successful lookup replaces "C:" with its remote text; if both
    // lookups fail the result is "C:\Parts\a.prt".
    if (GetDrivePrefix(path, prefix)) {
        QString start = prefix + QLatin1Char(':');
        QString rest = path.mid(prefix.size() + 1);
        QString remote, computer;
        if (m_networkLookup && m_networkLookup(start, remote) && !remote.isEmpty())
            start = remote;
        else if (m_computerNameLookup && m_computerNameLookup(computer))
            start = QStringLiteral("\\\\%1\\%2").arg(computer, prefix);
        start.replace(QLatin1Char('/'), QLatin1Char('\\'));
        rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
        // Doubled backslashes are collapsed only in the rest, so the leading "\\" of a share in
        // start survives.
        rest.replace(QLatin1String("\\\\"), QLatin1String("\\"));
        unc = start + rest;
    } else {
        // A path with no drive (a share path, say) is kept as given apart from its slashes, and
        // the call still gives true.
        unc = path;
    }
    unc.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return true;
}

bool kestToolboxUtils::IsInToolboxDataFolders(const QString& folder) const
{
    // The folder is lowered before the lookup, so only lower-case entries of the list can match; a
    // null list gives false.
    return m_pToolboxDataFolders && m_pToolboxDataFolders->contains(folder.toLower());
}

QString kestToolboxUtils::localUncPath(const QString& path, const std::optional<QString>& real) const
{
    // Mounts are read once per object, on the first root path converted.
    if (!m_networkMounts)
        m_networkMounts = kestServerPathMap::NetworkMounts();
    // The path's text may climb back through a link ("escape/.."): only
    // where it really ends is compared.
    QString unc = real ? kestServerPathMap::MountedServerPath(*real, *m_networkMounts).value_or(*real) : path;
    unc.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return unc;
}

std::optional<QString> kestToolboxUtils::realFilePath(const QString& path) const
{
    // A file that is no link lies where its folder really is: a bulk load
    // asks for every file of a folder, and each whole path was resolved
    // again, one link lookup for every folder above it.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    struct stat status = {};
    // Root-level names, "." and "..", an lstat failure or a link all resolve the whole path; only
    // a plain file inside a folder uses the folder cache.
    if (slash <= 0 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        ::lstat(QFile::encodeName(path).constData(), &status) != 0 || S_ISLNK(status.st_mode))
        return kestServerPathMap::RealPath(path);
    const QString folder = path.left(slash);
    auto cached = m_realFolderCache.constFind(folder);
    // A failed folder resolution is cached too, and each file under that folder then falls back to
    // resolving its own path.
    if (cached == m_realFolderCache.constEnd())
        cached = m_realFolderCache.insert(folder, kestServerPathMap::RealPath(folder));
    if (!*cached)
        return kestServerPathMap::RealPath(path);
    const QString& real = **cached;
    // The check avoids a doubled separator when the folder resolves to "/", giving "/name".
    return real.endsWith(QLatin1Char('/')) ? real + name : real + QLatin1Char('/') + name;
}

QStringList kestToolboxUtils::FileForms(const QString& path) const
{
    QStringList forms;
    // A non-root path always yields exactly one form, its UNC form.
    if (!path.startsWith(QLatin1Char('/'))) {
        QString unc;
        GetUncPath(path, unc);
        forms.append(unc);
        return forms;
    }
    // Resolved once for both forms: a bulk load asks for every file it lists.
    const std::optional<QString> real = realFilePath(path);
    // An empty list means the file cannot be compared, and callers treat it as no library file.
    if (!toolboxCarriesNames(path, real))
        return forms;
    forms.append(localUncPath(path, real));
    // The path map resolves links, so a file listed through one is also
    // compared where it really lies.
    const QString local = toolboxBackslashes(real.value_or(path));
    // The local form is skipped when it equals the server form, as when no mount matches and the
    // path was already real.
    if (!forms.contains(local))
        forms.append(local);
    return forms;
}

const QStringList& kestToolboxUtils::FolderForms(const QString& folder) const
{
    // A bulk load asks for every file it lists: each folder's forms are
    // worked out once.
    auto cached = m_folderFormsCache.constFind(folder);
    if (cached != m_folderFormsCache.constEnd())
        return *cached;
    QStringList forms;
    // The vault keeps its folders in the server's form; where the path map
    // says which local folder stands for one, the files on this machine are
    // compared with that folder.
    const auto found = m_localFolders.constFind(folder);
    if (const std::optional<QString> local =
            found != m_localFolders.constEnd() ? *found : kestServerPathMap::ToLocalPath(folder))
        forms.append(toolboxWithoutTrailingSeparators(toolboxBackslashes(*local)));
    QString unc;
    // The UNC form comes after the local one, so FindBelow tries the local form first; an empty or
    // repeated UNC form is not added.
    GetUncPath(folder, unc);
    unc = toolboxWithoutTrailingSeparators(unc);
    if (!unc.isEmpty() && !forms.contains(unc))
        forms.append(unc);
    return *m_folderFormsCache.insert(folder, forms);
}

bool kestToolboxUtils::FindBelow(const QStringList& fileForms, const QString& folder, QString* form,
                                 qsizetype* folderLength) const
{
    // The first folder form, then the first file form, that matches decides:
    // "\\fs\Std\Bolts\b.prt" under "\\fs\Std" gives that form and a length of 8.
    for (const QString& folderForm : FolderForms(folder)) {
        for (const QString& fileForm : fileForms) {
            if (toolboxStartsWithCollated(fileForm, folderForm) &&
                toolboxSeparatorAt(fileForm, folderForm.size())) {
                if (form)
                    *form = fileForm;
                if (folderLength)
                    *folderLength = folderForm.size();
                return true;
            }
        }
    }
    return false;
}

qsizetype kestToolboxUtils::MatchingLibraryFolder(const QStringList& fileForms,
                                                  const QStringList& folders) const
{
    // The first matching folder in settings order wins, so its index selects the project.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        if (FindBelow(fileForms, folders[i]))
            return i;
    }
    return -1;
}

bool kestToolboxUtils::HasToolboxMarkerFolder(const QStringList& fileForms) const
{
    for (const QString& form : fileForms) {
        // Lowered before matching, and each marker must stand between backslashes, as every form
        // built here uses them.
        const QString lower = form.toLower();
        if (lower.contains(QLatin1String("\\toolbox parts\\")) ||
            lower.contains(QLatin1String("\\tavrin data\\")) || lower.contains(QLatin1String("\\toolbox\\")))
            return true;
    }
    return false;
}

bool kestToolboxUtils::IsCadToolboxPart(const QString& path)
{
    int indicator = 0;
    return IsToolboxDocument(path, indicator) && indicator >= 1;
}

bool kestToolboxUtils::HasServerForm(const QString& path) const
{
    // Any other path is in a drive's or a share's form already, where the
    // backslash separates.
    return !path.startsWith(QLatin1Char('/')) || toolboxCarriesNames(path, realFilePath(path));
}

int kestToolboxUtils::GetLibraryKind(const QString& path, const kestGlobalSettings* settings)
{
    int kind = 0;
    GetQvDocumentKind(path, kind);
    // Drawings are never library documents, nor is anything when settings are missing or the path
    // is empty.
    if (!settings || path.isEmpty() || kind == kQvDocumentDrawing)
        return NotLibrary;
    const QStringList fileForms = FileForms(path);
    if (fileForms.isEmpty())
        return NotLibrary;
    const QStringList& folders = settings->m_ToolboxFolders;
    const QStringList& projects = settings->m_ToolboxProjects;
    const qsizetype i = MatchingLibraryFolder(fileForms, folders);
    if (i >= 0) {
        // With paired lists the project at the matched index decides: "Toolbox References" in any
        // case means toolbox; without pairing, membership in the toolbox data folders decides.
        if (folders.size() == projects.size())
            return projects[i].compare(ToolboxReferencesProject(), Qt::CaseInsensitive) == 0
                       ? ToolboxDocument
                       : OtherLibraryDocument;
        return IsInToolboxDataFolders(folders[i]) ? ToolboxDocument : OtherLibraryDocument;
    }
    // The document is opened to read its indicator only when it has a document kind; a marker
    // folder alone is enough.
    if ((kind != kQvDocumentNone && IsCadToolboxPart(path)) || HasToolboxMarkerFolder(fileForms))
        return ToolboxDocument;
    return NotLibrary;
}

bool kestToolboxUtils::GetLibraryProjectName(const QString& path, const kestGlobalSettings* settings,
                                             QString& project)
{
    // Unlike GetLibraryKind, the file must exist on disk.
    if (!settings || path.isEmpty() || !QFileInfo::exists(path))
        return false;
    const QStringList fileForms = FileForms(path);
    if (fileForms.isEmpty())
        return false;
    const QStringList& folders = settings->m_ToolboxFolders;
    const QStringList& projects = settings->m_ToolboxProjects;
    // Each folder is matched as GetLibraryKind matches it, so a folder named
    // like the start of another (Library, LibraryOld) never takes its files.
    const qsizetype i = MatchingLibraryFolder(fileForms, folders);
    if (i >= 0) {
        if (folders.size() == projects.size()) {
            project = projects[i];
            return true;
        }
        if (IsInToolboxDataFolders(folders[i])) {
            project = ToolboxReferencesProject();
            return true;
        }
        // Example: three folders, two projects, a match at index 2 that is no data folder gives
        // false rather than reading past the projects.
        if (i >= projects.size())
            return false;
        project = projects[i];
        return true;
    }
    int indicator = 0;
    if ((IsToolboxDocument(path, indicator) && indicator > 0) || HasToolboxMarkerFolder(fileForms)) {
        project = ToolboxReferencesProject();
        return true;
    }
    return false;
}

bool kestToolboxUtils::GetSubFolderBelowProject(const QString& path, bool isLibrary, bool isToolbox,
                                                const kestProjectInfo* project, QString& subFolder)
{
    // One of the two flags, a project and its folder are all required.
    if ((!isLibrary && !isToolbox) || !project || project->m_Folder.isEmpty())
        return false;
    // The file's folder is compared, so a file right in the project folder
    // is below it with nothing in between.
    QStringList folderForms;
    for (const QString& form : FileForms(path))
        folderForms.append(FolderFromPath(form) + QLatin1Char('\\'));
    QString form;
    qsizetype length = 0;
    if (!FindBelow(folderForms, project->m_Folder, &form, &length))
        return false;
    // The remainder starts at the separator after the project folder: project "\\fs\Proj" and file
    // "\\fs\Proj\Sub\A\x.prt" give "\SUB\A\"; a file directly in the folder leaves subFolder
    // unchanged and still gives true.
    const QString remainder = form.mid(length).chopped(1).toUpper();
    if (!remainder.isEmpty())
        subFolder = remainder + QLatin1Char('\\');
    return true;
}

bool kestToolboxUtils::IsToolboxDocument(const QString& path, int& indicator, bool* libraryFlag)
{
    // Outputs are reset first, so the early returns leave indicator 0 and the flag false.
    indicator = 0;
    if (libraryFlag)
        *libraryFlag = false;
    if (!toolboxIsCadDocument(path))
        return false;
    bool answer = false;
    GuardComponentCalls(false, [&] {
        kestTavrinDocument document;
        if (!document.Open(path, true, m_pApplication))
            return false;
        answer = SUCCEEDED(document->GetToolboxIndicator(indicator)) && indicator > 0;
        if (libraryFlag) {
            int type = 0;
            QString text;
            *libraryFlag = SUCCEEDED(document->GetCustomProperty(LibraryDocumentProperty(), type, text)) &&
                           type == dmTypeYesNo && text.trimmed().toInt() == 1;
        }
        return answer;
    });
    return answer;
}

bool kestToolboxUtils::IsLibraryDocument(const QString& path)
{
    bool flag = false;
    int indicator = 0;
    // Only the library flag is returned; it is read only from CAD documents, the indicator being
    // ignored.
    IsToolboxDocument(path, indicator, &flag);
    return flag;
}

bool kestToolboxUtils::SetLibraryDocument(const QString& path)
{
    if (!toolboxIsCadDocument(path))
        return false;
    return GuardComponentCalls(false, [&] {
        kestTavrinDocument document;
        // Opened for writing; the save runs only when the property was written.
        if (!document.Open(path, false, m_pApplication))
            return false;
        return WriteCustomProperty(*document.get(), LibraryDocumentProperty(), QStringLiteral("1"),
                                   dmTypeYesNo) &&
               SaveDocument(*document.get());
    });
}

bool kestToolboxUtils::SetToolboxIndicator(const QString& path, int value)
{
    if (!toolboxIsCadDocument(path))
        return false;
    return GuardComponentCalls(false, [&] {
        kestTavrinDocument document;
        if (!document.Open(path, false, m_pApplication))
            return false;
        return SUCCEEDED(document->SetToolboxIndicator(value)) && SaveDocument(*document.get());
    });
}

bool kestToolboxUtils::WriteCheckInDate(const QString& path, qint64 time)
{
    // The time is stored as decimal text in both kinds of file.
    const QString text = QString::number(time);
    if (toolboxIsCadDocument(path)) {
        return GuardComponentCalls(false, [&] {
            kestTavrinDocument document;
            if (!document.Open(path, false, m_pApplication))
                return false;
            return WriteCustomProperty(*document.get(), CheckInDateProperty(), text) &&
                   SaveDocument(*document.get());
        });
    }
    if (!CompoundDocument::IsStorageFile(path))
        return false;
    kestStorageFile storage;
    if (!storage.Open(path, STGM_READWRITE | STGM_SHARE_DENY_WRITE))
        return false;
    // Committed before closing, and the storage is closed whether or not the write succeeded.
    const bool written = storage.SetProperty(OleCheckInDateProperty(), text) && storage.Commit();
    storage.Close();
    return written;
}

bool kestToolboxUtils::ReadCheckInDate(const QString& path, qint64& value)
{
    value = 0;
    if (toolboxIsCadDocument(path)) {
        return GuardComponentCalls(false, [&] {
            kestTavrinDocument document;
            int type = 0;
            QString text;
            if (!document.Open(path, true, m_pApplication) ||
                FAILED(document->GetCustomProperty(CheckInDateProperty(), type, text)) || type != dmTypeText)
                return false;
            value = text.trimmed().toLongLong();
            // toLongLong gives 0 for text that is no number, so such text, like "0", gives false.
            return value > 0;
        });
    }
    if (!CompoundDocument::IsStorageFile(path))
        return false;
    kestStorageFile storage;
    if (!storage.Open(path, STGM_READ | STGM_SHARE_DENY_NONE))
        return false;
    QString text;
    const bool found = storage.GetProperty(OleCheckInDateProperty(), text);
    storage.Close();
    // Unlike the CAD path, a property found here gives true even when its text reads as 0.
    value = found ? text.trimmed().toLongLong() : 0;
    return found;
}
