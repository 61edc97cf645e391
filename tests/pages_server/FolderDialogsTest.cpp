#include "ServerPagesFixture.h"

#include "explorer/BrowseForFolder.h"
#include "pages/server/kestAddFolderDialog.h"
#include "pages/server/kestChgFolderDialog.h"

#include <QLineEdit>

class FolderDialogsTest : public AppTest
{
};

TEST_F(FolderDialogsTest, AddFolderNeedsBothFieldsTrimmedAndBrowsesForTheFolder)
{
    struct Case
    {
        const char* name;
        QString description;
        QString folder;
        bool accepted;
        int focus;
    };
    const Case cases[] = {
        {"blank description first", "   ", "", false, 1437},
        {"blank folder", "Bolts", " \t", false, 1102},
        {"both given", "  Bolts ", " /srv/lib ", true, 0},
    };
    for (const Case& c : cases) {
        asked.clear();
        kestAddFolderDialog dialog;
        ASSERT_TRUE(dialog.Create());
        dialog.show();
        dialog.GetDlgItemAs<QLineEdit>(1437)->setText(c.description);
        dialog.GetDlgItemAs<QLineEdit>(1102)->setText(c.folder);
        dialog.OnCmdMsg(IDOK);
        EXPECT_EQ(dialog.result() == IDOK, c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(dialog.m_strDescription, QStringLiteral("Bolts"));
            EXPECT_EQ(dialog.m_strFolder, QStringLiteral("/srv/lib"));
            continue;
        }
        ASSERT_EQ(asked.size(), 1) << c.name;
        EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(261));
        EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(c.focus)) << c.name;
    }

    kestAddFolderDialog dialog;
    ASSERT_TRUE(dialog.Create());
    SaveScreenshot(&dialog, QStringLiteral("add_folder_dialog"));
    SetFolderPicker([](QWidget*, const QString&, const QString&, bool newFolder) {
        return kestFolderChoice{newFolder, QStringLiteral("/srv/chosen")};
    });
    dialog.OnCmdMsg(kestAddFolderDialog::IDC_BROWSE);
    SetFolderPicker(nullptr);
    EXPECT_EQ(dialog.GetDlgItemText(1102), QStringLiteral("/srv/chosen"));
}

TEST_F(FolderDialogsTest, ChangeFolderRefusesEmptyAndUnchangedButTakesACaseChange)
{
    const std::tuple<const char*, QString, unsigned int> cases[] = {
        {"empty", "  ", 263},
        {"unchanged", " D:\\Lib ", 109},
        {"other case", "d:\\lib", 0},
    };
    for (const auto& [name, edited, refusal] : cases) {
        asked.clear();
        kestChgFolderDialog dialog;
        dialog.m_strOldFolder = dialog.m_strNewFolder = QStringLiteral("D:\\Lib");
        ASSERT_TRUE(dialog.Create());
        dialog.GetDlgItemAs<QLineEdit>(1104)->setText(edited);
        dialog.OnCmdMsg(IDOK);
        if (refusal) {
            ASSERT_EQ(asked.size(), 1) << name;
            EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(refusal)) << name;
            EXPECT_NE(dialog.result(), IDOK) << name;
        } else {
            EXPECT_EQ(dialog.result(), IDOK) << name;
            EXPECT_EQ(dialog.m_strNewFolder, QStringLiteral("d:\\lib"));
        }
    }
}
