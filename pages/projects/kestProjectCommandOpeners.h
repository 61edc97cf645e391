#pragma once
// The project page opens four dialogs of the content operations: copy
// permissions, delete and restore revisions, bulk load and copy project.
// Those live above the pages, so each registers an opener here; until one
// is registered, the page's button for it stays disabled. An opener runs
// its dialog modally (without a parent) and answers the dialog's result.

#include <QString>
#include <QStringList>

#include <functional>

class kestProjects;

// What the copy permissions dialog hands back after OK: the project whose
// lists are copied and the projects that receive them, in the dialog's order.
struct kestCopyPermissionsChoice
{
    QString Source;
    QStringList Targets;
};

struct kestProjectCommandOpeners
{
    // The page's project, its index in the page's project list (the dialog
    // lists the same projects without the toolbox project) and the list.
    std::function<int(const QString& project, int selectedIndex, const kestProjects* projects,
                      kestCopyPermissionsChoice& choice)>
        CopyPermissions;
    // The page's project (kestDeleteRev::SetProjectName).
    std::function<int(const QString& project)> DeleteRev;
    // The page's project, possibly empty (kestBulkLoadDialog::SetProjectName).
    std::function<int(const QString& project)> BulkLoad;
    // The project to copy.
    std::function<int(const QString& sourceProject)> CopyProject;
};

// The openers registered now; callers assign the one they provide.
kestProjectCommandOpeners& ProjectCommandOpeners();
