/*
 * Fills the project command openers with lambdas. Each builds its operation dialog on the stack,
 * hands it the project name or copy data, runs it modally and returns the dialog's result code to
 * the page that asked.
 */
#include "operations/kestOperationsRegistration.h"

#include "operations/kestBulkLoadDialog.h"
#include "operations/kestCopyProjectDlg.h"
#include "operations/kestCopyProjectPermissions.h"
#include "operations/kestDeleteRevDialog.h"
#include "pages/projects/kestProjectCommandOpeners.h"
#include "platform/MessageBox.h"

void RegisterOperations()
{
    kestProjectCommandOpeners& openers = ProjectCommandOpeners();
    openers.CopyPermissions = [](const QString& project, int selectedIndex, const kestProjects* projects,
                                 kestCopyPermissionsChoice& choice) {
        kestCopyProjectPermissions dialog;
        dialog.m_strProjectName = project;
        dialog.m_nInitialSelection = selectedIndex;
        dialog.m_pProjects = projects;
        const int result = dialog.DoModal();
        // Only an accepted dialog writes choice; on any other result the caller's choice is left
        // untouched.
        if (result == IDOK)
            choice = {dialog.m_strSourceProject, dialog.m_strTargetProjects};
        return result;
    };
    openers.BulkLoad = [](const QString& project) {
        kestBulkLoadDialog dialog;
        dialog.SetProjectName(project);
        return dialog.DoModal();
    };
    openers.CopyProject = [](const QString& sourceProject) {
        kestCopyProjectDlg dialog;
        dialog.m_strSourceProject = sourceProject;
        return dialog.DoModal();
    };
    openers.DeleteRev = [](const QString& project) {
        // A fresh dialog per call, destroyed when the lambda returns, so no state carries over
        // between openings.
        kestDeleteRevDialog dialog;
        dialog.SetProjectName(project);
        return dialog.DoModal();
    };
}
