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

// A folder is a whole path, as long as the system takes one: never cut to a
// name's length, and a longer one is refused with a message rather than cut.
TEST_F(FolderDialogsTest, FoldersTakeAWholePathAndALongerOneIsRefusedNotCut)
{
    const int most = kestNameDialogBase::kMaxPathBytes;
    const QString current = "/srv/" + QString(300, QLatin1Char('c'));
    struct Case
    {
        const char* what;
        QString folder;
        bool accepted;
    };
    const QList<Case> cases = {
        {"longer than a name", "/srv/" + QString(300, QLatin1Char('p')), true},
        {"as long as the system takes", "/" + QString(most - 1, QLatin1Char('p')), true},
        {"a byte longer", "/" + QString(most, QLatin1Char('p')), false},
        // Counted in bytes: two for each of these characters.
        {"fewer characters, more bytes", "/" + QString(most / 2 + 1, QChar(0xE9)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString refusal = CKestServerAdminApp::LoadString(kestNameDialogBase::kPathTooLongStringId)
                                    .arg(c.folder.toUtf8().size())
                                    .arg(most);

        kestAddFolderDialog add;
        ASSERT_TRUE(add.Create());
        add.show();
        add.GetDlgItemAs<QLineEdit>(1437)->setText("Bolts");
        add.GetDlgItemAs<QLineEdit>(1102)->setText(c.folder);
        EXPECT_EQ(add.GetDlgItemText(1102), c.folder);

        kestChgFolderDialog change;
        change.m_strOldFolder = change.m_strNewFolder = current;
        ASSERT_TRUE(change.Create());
        change.show();
        // The current folder is shown whole, as reference and as the text to edit.
        EXPECT_EQ(change.GetDlgItemText(1103), current);
        EXPECT_EQ(change.GetDlgItemText(1104), current);
        change.GetDlgItemAs<QLineEdit>(1104)->setText(c.folder);
        EXPECT_EQ(change.GetDlgItemText(1104), c.folder);

        for (auto [dialog, field] : {std::pair<CDialog*, int>{&add, 1102}, {&change, 1104}}) {
            asked.clear();
            dialog->OnCmdMsg(IDOK);
            if (c.accepted) {
                EXPECT_EQ(dialog->result(), IDOK) << field;
                EXPECT_TRUE(asked.isEmpty()) << field;
                continue;
            }
            EXPECT_NE(dialog->result(), IDOK) << field;
            ASSERT_EQ(asked.size(), 1) << field;
            EXPECT_EQ(asked[0].text, refusal);
            EXPECT_EQ(dialog->GetDlgItemText(field), c.folder);
            EXPECT_EQ(dialog->focusWidget(), dialog->GetDlgItem(field));
            if (field == 1104 && c.folder.size() > most)
                SaveScreenshot(dialog, QStringLiteral("change_folder_path_too_long"));
        }
        if (c.accepted) {
            EXPECT_EQ(add.m_strFolder, c.folder);
            EXPECT_EQ(change.m_strNewFolder, c.folder);
        }
    }
}
