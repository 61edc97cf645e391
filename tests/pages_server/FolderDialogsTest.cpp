/*
 * Drives the add-folder and change-folder dialogs through OK and the browse button. The tests
 * check what each dialog refuses, with which message and which focused field, and what it stores
 * in m_strDescription, m_strFolder or m_strNewFolder. Browsing runs through a picker stub
 * installed with SetFolderPicker and reset to nullptr right after, so no stub outlives its step.
 * asked collects the message box requests each dialog raised and is cleared before each step, so
 * its count covers only that step.
 */
#include "ServerPagesFixture.h"

#include "explorer/BrowseForFolder.h"
#include "platform/ShellLook.h"
#include "platform/ui/WidgetMessageBox.h"
#include "support/FolderBrowserScript.h"
#include "pages/server/kestAddFolderDialog.h"
#include "pages/server/kestChgFolderDialog.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>

class FolderDialogsTest : public AppTest
{
protected:
    // Collects the text of each request in asked, in order, so a whole sequence can be compared
    // against one QStringList.
    QStringList askedTexts() const
    {
        QStringList texts;
        for (const MessageBoxRequest& request : asked)
            texts.append(request.text);
        return texts;
    }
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
    // The blank-description row leaves the folder blank too, yet the focus goes to 1437, so the
    // description is checked first. Either blank field is refused with the same message 261; only
    // the focus tells the two apart.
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
            // Both fields are trimmed when taken: "  Bolts " becomes Bolts and " /srv/lib "
            // becomes /srv/lib.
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
    // The stub echoes the newFolder flag it was given and always returns /srv/chosen, which
    // browsing then writes into 1102.
    SetFolderPicker([](QWidget*, const QString&, const QString&, bool newFolder) {
        return kestFolderChoice{newFolder, QStringLiteral("/srv/chosen")};
    });
    dialog.OnCmdMsg(kestAddFolderDialog::IDC_BROWSE);
    SetFolderPicker(nullptr);
    EXPECT_EQ(dialog.GetDlgItemText(1102), QStringLiteral("/srv/chosen"));
}

TEST_F(FolderDialogsTest, AddFolderBrowsesBesideAnEntryThatNeverAnswersWithTheDialogRunning)
{
    // The desktop's folder holds an entry whose every look never returns:
    // opening the desktop in the browser waits with the window running
    // until Cancel, and the desktop stays closed.
    QTemporaryDir root;
    const TestShellLayout layout(root.path());
    ASSERT_TRUE(QDir(root.path()).mkpath("Desktop/stuck"));
    // The stuck folder is passed as its file-system encoding, so the hang matches the path the
    // shell look sees.
    ShellLook::HangAt(QFile::encodeName(root.filePath("Desktop/stuck")));
    kestAddFolderDialog dialog;
    ASSERT_TRUE(dialog.Create());
    bool opened = true;
    // The first lambda opens the browser and the second runs while it is up; each wait seen is
    // cancelled, and the expectations below require exactly one such wait.
    const BrowsedCancellingEachWait browsed = BrowseCancellingEachWait(
        m_modal, CKestServerAdminApp::LoadString(9420).arg(root.filePath("Desktop")),
        [&dialog] { dialog.OnCmdMsg(kestAddFolderDialog::IDC_BROWSE); },
        [&opened](kestFolderBrowserDlg* browser) {
            QTreeWidgetItem* desktop = browser->Tree()->topLevelItem(0);
            desktop->setExpanded(true);
            // The tree's open, queued by the view's expansion, runs here.
            QCoreApplication::sendPostedEvents(browser->Tree(), QEvent::MetaCall);
            // Read after the posted calls have run: the expansion was asked for, but with the
            // entry hanging and the wait cancelled, the item ends up collapsed.
            opened = desktop->isExpanded();
        });
    ShellLook::HangAt(QByteArray());
    EXPECT_TRUE(browsed.held);
    EXPECT_EQ(browsed.cancelled, 1);
    EXPECT_FALSE(opened);
    // Cancelling leaves the folder field empty and raises no message.
    EXPECT_TRUE(dialog.GetDlgItemText(1102).isEmpty());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(FolderDialogsTest, ChangeFolderRefusesEmptyAndUnchangedButTakesACaseChange)
{
    // Each row holds a label, the text typed over D:\Lib and the expected message id, with 0
    // meaning taken. The unchanged row differs only by spaces around it, so the text is trimmed
    // before comparing, while d:\lib counts as a change and is stored as typed.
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

// A local folder with a name holding a backslash has no form on the server:
// both dialogs refuse it, typed or chosen, with the reason the other folder
// choices give. A text in the server's own form keeps its backslashes.
TEST_F(FolderDialogsTest, AFolderWithABackslashInANameIsRefusedWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // With / as the only separator, lib\back is a single folder name that contains a backslash.
    const QString odd = dir.filePath("lib\\back");
    ASSERT_TRUE(QDir().mkpath(odd));
    ASSERT_TRUE(QDir().mkpath(odd + "/inner"));
    // Plain names that lead there, or below it: where the folder really lies
    // counts, and the message names the folder whose name holds the
    // backslash, not the link the user chose.
    const QString link = dir.filePath("plain");
    ASSERT_TRUE(QFile::link(odd, link));
    const QString linkBelow = dir.filePath("plainlink");
    ASSERT_TRUE(QFile::link(odd + "/inner", linkBelow));
    const QString plain = dir.filePath("tools");
    ASSERT_TRUE(QDir().mkpath(plain));
    // The canonical path resolves any link in the temporary directory as well, so it can differ
    // from odd; the rows reached through links expect this form in the message.
    const QString realOdd = QFileInfo(odd).canonicalFilePath();
    struct Case
    {
        QString folder;
        bool refused;
        QString named; // the folder the message names
    };
    // Paths that do not exist are judged by their text: for /srv/not\there/yet the message names
    // /srv/not\there, the first part holding the backslash. Drive-letter and double-backslash
    // share paths pass.
    const QList<Case> cases = {
        {odd, true, odd},
        {odd + "/inner", true, odd},
        {link, true, realOdd},
        {linkBelow, true, realOdd},
        {"/srv/not there\\yet", true, "/srv/not there\\yet"},
        {"/srv/not\\there/yet", true, "/srv/not\\there"},
        {plain, false, {}},
        {"D:\\Lib\\Bolts", false, {}},
        {"\\\\host\\share\\Lib", false, {}},
    };
    const QString current = QStringLiteral("D:\\Current");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The expected message is string 9741 filled with the folder the row names.
        const QString reason = CKestServerAdminApp::LoadString(9741).arg(c.named);
        // OK: taken, or refused with the reason and the focus on the folder.
        const auto pressOk = [&](CDialog& dialog, int folderId) {
            dialog.OnCmdMsg(IDOK);
            EXPECT_EQ(dialog.result() == IDOK, !c.refused);
            EXPECT_EQ(askedTexts(), c.refused ? QStringList{reason} : QStringList());
            if (c.refused) {
                EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(folderId));
            }
        };

        asked.clear();
        kestAddFolderDialog add;
        ASSERT_TRUE(add.Create());
        add.show();
        add.GetDlgItemAs<QLineEdit>(1437)->setText("Bolts");
        add.GetDlgItemAs<QLineEdit>(1102)->setText(c.folder);
        pressOk(add, 1102);
        // Only the odd row, and only when something was asked: the recorded request is rebuilt as
        // a real QMessageBox and captured.
        if (c.folder == odd && !asked.isEmpty()) {
            std::unique_ptr<QMessageBox> box(CreateWidgetMessageBox(asked[0]));
            box->show();
            // Lets the shown box lay out and paint before the capture.
            QCoreApplication::processEvents();
            EXPECT_FALSE(SaveScreenshot(box.get(), QStringLiteral("BackslashFolderRefused")).isEmpty());
        }

        // Chosen with the browse button: refused at once, the field keeps its text.
        asked.clear();
        kestAddFolderDialog browsed;
        ASSERT_TRUE(browsed.Create());
        browsed.GetDlgItemAs<QLineEdit>(1102)->setText("/srv/before");
        // The stub returns true and the row's folder whatever it is asked.
        SetFolderPicker([&c](QWidget*, const QString&, const QString&, bool) {
            return kestFolderChoice{true, c.folder};
        });
        browsed.OnCmdMsg(kestAddFolderDialog::IDC_BROWSE);
        SetFolderPicker(nullptr);
        // A refused choice leaves /srv/before in the field; a folder that is taken replaces it.
        EXPECT_EQ(browsed.GetDlgItemText(1102), c.refused ? QStringLiteral("/srv/before") : c.folder);
        EXPECT_EQ(askedTexts(), c.refused ? QStringList{reason} : QStringList());

        asked.clear();
        kestChgFolderDialog change;
        // No row equals the current folder, so the unchanged refusal never fires here.
        change.m_strOldFolder = change.m_strNewFolder = current;
        ASSERT_TRUE(change.Create());
        change.show();
        change.GetDlgItemAs<QLineEdit>(1104)->setText(c.folder);
        pressOk(change, 1104);
    }
}

// A folder is a whole path, as long as the system takes one: never cut to a
// name's length, and a longer one is refused with a message rather than cut.
TEST_F(FolderDialogsTest, FoldersTakeAWholePathAndALongerOneIsRefusedNotCut)
{
    // kMaxPathBytes is a limit in UTF-8 bytes, not in characters.
    const int most = kestNameDialogBase::kMaxPathBytes;
    const QString current = "/srv/" + QString(300, QLatin1Char('c'));
    struct Case
    {
        const char* what;
        QString folder;
        bool accepted;
    };
    // "/" plus most-1 letters is exactly most bytes and passes, and one more letter makes most+1.
    // In the last row, with most even, 1 plus 2*(most/2+1) gives most+3 bytes from only most/2+2
    // characters.
    const QList<Case> cases = {
        {"longer than a name", "/srv/" + QString(300, QLatin1Char('p')), true},
        {"as long as the system takes", "/" + QString(most - 1, QLatin1Char('p')), true},
        {"a byte longer", "/" + QString(most, QLatin1Char('p')), false},
        // Counted in bytes: two for each of these characters.
        {"fewer characters, more bytes", "/" + QString(most / 2 + 1, QChar(0xE9)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The refusal carries the folder's byte count and the limit, e.g. most+1 and most for the
        // row one byte longer.
        const QString refusal = CKestServerAdminApp::LoadString(kestNameDialogBase::kPathTooLongStringId)
                                    .arg(c.folder.toUtf8().size())
                                    .arg(most);

        kestAddFolderDialog add;
        ASSERT_TRUE(add.Create());
        add.show();
        add.GetDlgItemAs<QLineEdit>(1437)->setText("Bolts");
        add.GetDlgItemAs<QLineEdit>(1102)->setText(c.folder);
        // Read back at once: the folder field keeps every character, unlike the name fields that
        // are cut to kMaxNameLength.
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

        // Both dialogs, filled above, take OK in turn with the same expectations, and the field id
        // in the output tells them apart.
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
            // A refused text stays whole in its field and gets the focus, so the user can shorten
            // it.
            EXPECT_EQ(dialog->GetDlgItemText(field), c.folder);
            EXPECT_EQ(dialog->focusWidget(), dialog->GetDlgItem(field));
            // Only the change dialog is captured, and only for rows longer than most in
            // characters: the row one byte longer qualifies, the row of two-byte characters does
            // not.
            if (field == 1104 && c.folder.size() > most)
                SaveScreenshot(dialog, QStringLiteral("change_folder_path_too_long"));
        }
        // A folder that is taken is stored exactly as typed in both dialogs.
        if (c.accepted) {
            EXPECT_EQ(add.m_strFolder, c.folder);
            EXPECT_EQ(change.m_strNewFolder, c.folder);
        }
    }
}
