/*
 * ProjectPageTest gives each test a fresh vault tree (Alpha over Sub over Deep, Beta and a
 * toolbox-kind project) plus users and groups. openPage builds a new page over it and clears
 * recorded requests and messages, so checks see only what the test itself caused. Helpers find
 * controls by the page's ids and read access rows and vault lists back, and press feeds a command
 * id to the page's handler. TearDown destroys the page before resetting the shared openers and
 * folder picker.
 */
#pragma once
// The project page beside a running test vault: a small vault of groups,
// users and projects, the page built on its template and loaded, scripted
// message boxes and folder picker, and the admin requests the page sent, in
// order, read back from the vault's connection records.

#include "app/Screenshot.h"
#include "support/PageFixture.h"

#include "app/controls/kestCListCtrl.h"
#include "explorer/BrowseForFolder.h"
#include "pages/projects/kestProjectAccessTable.h"
#include "pages/projects/kestProjectCommandOpeners.h"
#include "pages/projects/kestProjectSettingsPP.h"
#include "protocol/kestServerPathMap.h"
#include "protocol/kestStringUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

class ProjectPageTest : public PageTestBase
{
protected:
    using Grant = kestProjectAccessTable::Grant;

    void SetUp() override
    {
        PageTestBase::SetUp();
        TestVaultState& vault = m_server.State();
        for (const char* user : {"bob", "cy", "dee"})
            vault.AddUser(user);
        vault.AddGroup("design");
        vault.AddGroup("build");
        vault.SetGroupMembers("design", {"bob"}, {});
        // bob is in both groups, cy only in build, dee in none.
        vault.SetGroupMembers("build", {"cy", "bob"}, {});
        addProject("Alpha", "");
        addProject("Sub", "Alpha");
        addProject("Deep", "Sub");
        addProject("Beta", "");
        addProject("Toolbox References", "");
        // This kind is what the project lists in these tests leave out.
        vault.SetProjectKind("Toolbox References", 4);
    }
    void TearDown() override
    {
        m_page.reset();
        // ProjectCommandOpeners() returns shared state by reference; resetting it keeps one test's
        // openers from enabling buttons in the next.
        ProjectCommandOpeners() = {};
        SetFolderPicker({});
        PageTestBase::TearDown();
    }

    void addProject(const QString& name, const QString& parent)
    {
        TestVaultProjectInfo info;
        info.Description = name + " description";
        info.Parent = parent;
        // Creation fails the test at once if the vault refuses, naming the project.
        ASSERT_EQ(m_server.State().CreateProject(name, info), 0) << name.toStdString();
    }

    void emptyVault()
    {
        QList<QStringList> blockers;
        // Sub and Deep go with Alpha, leaving no projects; blockers is filled but not checked.
        for (const char* project : {"Alpha", "Beta", "Toolbox References"})
            m_server.State().DeleteProject(project, &blockers);
    }

    // Builds the page, shows it as the sheet would and selects the project.
    kestProjectSettingsPP& openPage(const QString& project = QStringLiteral("Alpha"))
    {
        // A new page on each call, so a test can reopen it and every case starts unmodified.
        m_page = std::make_unique<kestProjectSettingsPP>();
        EXPECT_TRUE(m_page->Create());
        m_page->resize(900, 600);
        // Loads the page as activation by the sheet would, which must happen before a project can
        // be selected.
        m_page->OnSetActive();
        if (!project.isEmpty())
            selectProject(project);
        // Requests and messages from loading and selection are dropped so later checks see only
        // the test's own actions.
        clearRequests();
        asked.clear();
        return *m_page;
    }
    void selectProject(const QString& project)
    {
        QListWidget* list = projectList();
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->text().trimmed() == project)
                list->setCurrentRow(row);
    }

    // --- controls by id
    QListWidget* projectList()
    {
        return m_page->GetDlgItemAs<QListWidget>(kestProjectSettingsPP::kProjectList);
    }
    QComboBox* parentCombo() { return m_page->GetDlgItemAs<QComboBox>(kestProjectSettingsPP::kParentCombo); }
    QLineEdit* edit(int id) { return m_page->GetDlgItemAs<QLineEdit>(id); }
    QPushButton* button(int id) { return m_page->GetDlgItemAs<QPushButton>(id); }
    QCheckBox* adminsOption()
    {
        return m_page->GetDlgItemAs<QCheckBox>(kestProjectSettingsPP::kAdminsOption);
    }
    kestCListCtrl* table()
    {
        return m_page->GetDlgItemAs<kestCListCtrl>(kestProjectSettingsPP::kAccessTable);
    }
    QStringList listEntries()
    {
        QStringList entries;
        for (int row = 0; row < projectList()->count(); ++row)
            entries << projectList()->item(row)->text();
        return entries;
    }
    QStringList comboEntries()
    {
        QStringList entries;
        for (int i = 0; i < parentCombo()->count(); ++i)
            entries << parentCombo()->itemText(i);
        return entries;
    }
    void chooseParent(const QString& text)
    {
        const int index = parentCombo()->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        parentCombo()->setCurrentIndex(index);
    }
    int rowOf(const QString& name, bool group = false)
    {
        kestProjectAccessTable* rows = m_page->GetAccessRows();
        // Group rows come first, then user rows; a user lookup starts after GetGroupCount so a
        // group of the same name isn't matched, and -1 means not found.
        for (int row = group ? 0 : rows->GetGroupCount(); row < rows->GetRowCount(); ++row)
            if (rows->GetName(row) == name)
                return row;
        return -1;
    }
    Grant grantOf(const QString& name, bool group = false)
    {
        return m_page->GetAccessRows()->GetGrant(rowOf(name, group));
    }
    // Sends the id through the page's command handler, as a button click would.
    void press(int id) { m_page->OnCmdMsg(unsigned(id)); }

    // --- what was sent and shown
    QStringList texts() const { return askedTexts(); }
    QStringList access(const QString& project, bool write)
    {
        QStringList names;
        // write picks the write list when true and the read list when false.
        m_server.State().GetProjectAccess(project, write, &names);
        return names;
    }

    // Runs `act` once the next modal dialog is up (in the dialog's own
    // loop); a dialog it leaves open is cancelled.
    void whenModal(std::function<void(QWidget*)> act)
    {
        // The handler gets the dialog as a QWidget so each test can cast it to the dialog type it
        // expects.
        m_modal.answerNext([act = std::move(act)](QDialog* dialog) { act(dialog); });
    }

    std::unique_ptr<kestProjectSettingsPP> m_page;
};
