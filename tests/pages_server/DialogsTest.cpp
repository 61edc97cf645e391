// The add and change dialogs: what OnOK refuses, with which message and
// focus, what it trims, and what the two user dialogs read from the vault.

#include "pages/server/kestAddFolderDialog.h"
#include "pages/server/kestAddGroupDialog.h"
#include "pages/server/kestAddPropertyDialog.h"
#include "pages/server/kestAddStatusDialog.h"
#include "pages/server/kestAddUserDialog.h"
#include "pages/server/kestChgGroupName.h"
#include "pages/server/kestChgPropertyDialog.h"
#include "pages/server/kestChgUserName.h"
#include "pages/server/kestChgFolderDialog.h"
#include "pages/server/kestChgUserPassword.h"
#include "pages_server/PagesFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace {

// One row of the OnOK table: the dialog to build, the texts typed into its fields by control id,
// the replies to any question it asks, and what OK must then leave behind.
struct ValidationCase
{
    const char* name;
    // Returns a new dialog, which the test then owns through a unique_ptr, so each row gets a
    // fresh one.
    std::function<CDialog*()> make;
    QList<std::pair<int, QString>> fields;
    int restrictedRadio; // clicked before OK; 0 for none
    // Replies to the dialog's questions, given in order. The PasswordEmpty rows show the effect:
    // IDCANCEL keeps the dialog open and IDOK lets OK through despite the warning.
    QList<int> answers;
    unsigned int message;   // 0: nothing refused
    int focus;              // the field a refusal focuses
    // True when OK must leave IDOK as the dialog's result.
    bool accepted;
    std::pair<int, QString> trimmed; // a field and its text after OK
};

// The old and new names start equal, so the text must change to pass; RenameGroupCaseOnly shows
// that a change of case alone counts.
kestChgGroupName* groupRename()
{
    auto* d = new kestChgGroupName;
    d->m_strOldName = d->m_strName = QStringLiteral("Design");
    return d;
}
kestChgPropertyDialog* propertyRename()
{
    auto* d = new kestChgPropertyDialog;
    d->m_strOldName = d->m_strName = QStringLiteral("Material");
    return d;
}
// Starts with a stored password, so the password field opens filled; clearing it makes OK ask, as
// ChangeUserPasswordClearedIsAsked checks.
kestChgUserName* userChange()
{
    auto* d = new kestChgUserName;
    d->m_strOldName = d->m_strName = QStringLiteral("bob");
    d->m_strPassword = QStringLiteral("secret");
    return d;
}
// A user whose stored password the server did not send: the field comes empty.
kestChgUserName* userChangeWithoutPassword()
{
    auto* d = new kestChgUserName;
    d->m_strOldName = d->m_strName = QStringLiteral("bob");
    return d;
}

// A function-local static, so ValuesIn and the name generator read the same list.
const QList<ValidationCase>& validationCases()
{
    // Spaces and tabs count as empty, and a trimmed text shows in the field itself after OK. Rows
    // that give answers and a focus of 0 check the question asked but no field focus.
    static const QList<ValidationCase> cases = {
        {"AddGroupBlankIsEmpty", [] { return new kestAddGroupDialog; }, {{1061, "   "}}, 0, {}, 104, 1061, false, {}},
        {"AddGroupTrimsName", [] { return new kestAddGroupDialog; }, {{1061, "  Design "}}, 0, {}, 0, 0, true, {1061, "Design"}},
        {"AddPropertyEmpty", [] { return new kestAddPropertyDialog; }, {{1059, ""}}, 0, {}, 105, 1059, false, {}},
        {"AddStatusEmpty", [] { return new kestAddStatusDialog; }, {{1120, " \t"}}, 0, {}, 261, 1120, false, {}},
        {"AddStatusTrims", [] { return new kestAddStatusDialog; }, {{1120, " Released "}}, 0, {}, 0, 0, true, {1120, "Released"}},
        {"RenameGroupEmpty", groupRename, {{1063, " "}}, 0, {}, 108, 1063, false, {}},
        {"RenameGroupUnchanged", groupRename, {{1063, " Design "}}, 0, {}, 109, 1063, false, {}},
        {"RenameGroupCaseOnly", groupRename, {{1063, "DESIGN"}}, 0, {}, 0, 0, true, {1063, "DESIGN"}},
        {"RenamePropertyEmpty", propertyRename, {{1057, ""}}, 0, {}, 110, 1057, false, {}},
        {"RenamePropertyUnchanged", propertyRename, {{1057, "Material"}}, 0, {}, 109, 1057, false, {}},
        {"RenamePropertyCaseOnly", propertyRename, {{1057, "material "}}, 0, {}, 0, 0, true, {1057, "material"}},
        {"PasswordEmptyCancelled", [] { return new kestChgUserPassword; }, {{1022, " "}}, 0, {IDCANCEL}, 112, 0, false, {}},
        {"PasswordEmptyConfirmed", [] { return new kestChgUserPassword; }, {{1022, ""}}, 0, {IDOK}, 112, 0, true, {}},
        {"AddUserEmptyLogin", [] { return new kestAddUserDialog; }, {{1020, "  "}, {1021, "pw"}}, 0, {}, 106, 1020, false, {}},
        {"AddUserEmptyPasswordCancelled", [] { return new kestAddUserDialog; }, {{1020, "carl"}, {1021, "  "}}, 0, {IDCANCEL}, 107, 0, false, {}},
        {"AddUserEmptyPasswordConfirmed", [] { return new kestAddUserDialog; }, {{1020, "carl"}, {1021, ""}}, 0, {IDOK}, 107, 0, true, {}},
        {"AddUserRestrictionTextBeforeProperty", [] { return new kestAddUserDialog; },
         {{1020, "carl"}, {1021, "pw"}, {1379, " "}}, 1374, {}, 569, 1379, false, {}},
        {"AddUserRestrictionWithoutProperty", [] { return new kestAddUserDialog; },
         {{1020, "carl"}, {1021, "pw"}, {1379, "A*"}}, 1374, {}, 568, 1375, false, {}},
        {"AddUserTrimsTexts", [] { return new kestAddUserDialog; },
         {{1020, " carl "}, {1021, " pw "}, {1204, " Carl Day "}}, 0, {}, 0, 0, true, {1204, "Carl Day"}},
        {"ChangeUserEmptyLogin", userChange, {{1024, ""}}, 0, {}, 111, 1024, false, {}},
        {"ChangeUserPasswordClearedIsAsked", userChange, {{1022, ""}}, 0, {IDCANCEL}, 107, 0, false, {}},
        {"ChangeUserPasswordLeftEmptyKeepsTheStoredOne", userChangeWithoutPassword, {}, 0, {}, 0, 0, true, {}},
        {"ChangeUserOnlyPropertyChecked", userChange, {{1380, ""}}, 1377, {}, 568, 1378, false, {}},
    };
    return cases;
}

class DialogValidation : public PagesTest, public ::testing::WithParamInterface<ValidationCase>
{
};

TEST_P(DialogValidation, RefusesOrAcceptsAsTheTableSays)
{
    const ValidationCase& c = GetParam();
    // The row's factory builds the dialog, and the unique_ptr deletes it when the row ends.
    std::unique_ptr<CDialog> dialog(c.make());
    ASSERT_TRUE(dialog->Create());
    dialog->show();
    for (const auto& [id, text] : c.fields)
        setText(dialog.get(), id, text);
    // A nonzero restrictedRadio is sent as a command, as if clicked, after the texts are filled
    // and before OK.
    if (c.restrictedRadio)
        dialog->OnCmdMsg(c.restrictedRadio);
    // Answers are set and asked is cleared only now, so anything asked during Create or typing
    // does not count against the row. The result is reset to 0 so that IDOK can only come from
    // this OK.
    answers = c.answers;
    dialog->setResult(0);
    asked.clear();
    dialog->OnCmdMsg(IDOK);

    EXPECT_EQ(dialog->result() == IDOK, c.accepted);
    if (c.message) {
        // A refusal asks exactly once, and the text must match the row's message id.
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, str(c.message));
    } else {
        // asked[0] is only read when the expectation fails, which is when the list is not empty.
        EXPECT_TRUE(asked.isEmpty()) << asked[0].text.toStdString();
    }
    if (c.focus) {
        EXPECT_EQ(dialog->focusWidget(), dialog->GetDlgItem(c.focus));
    }
    // A zero id in trimmed skips this check, as a zero focus skips the one above.
    if (c.trimmed.first) {
        EXPECT_EQ(dialog->GetDlgItemText(c.trimmed.first), c.trimmed.second);
    }
}

// Names each instance after its row, e.g.
// Table/DialogValidation.RefusesOrAcceptsAsTheTableSays/AddGroupTrimsName.
INSTANTIATE_TEST_SUITE_P(Table, DialogValidation, ::testing::ValuesIn(validationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class UserDialogs : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // Three definitions, made with 0, 2 and 0. The add-user list then shows only the two made
        // with 0, and SetCustPropDefs must return 0.
        ASSERT_EQ(m_server.State().SetCustPropDefs({CustPropDef("Material", 0), CustPropDef("Number", 2), CustPropDef("Finish", 0)}), 0);
    }
};

TEST_F(UserDialogs, ListOnlyUserPropertiesAfterAnEmptyEntry)
{
    kestAddUserDialog dialog;
    ASSERT_TRUE(dialog.Create());
    auto* list = dialog.GetDlgItemAs<QComboBox>(1375);
    ASSERT_NE(list, nullptr);
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown.append(list->itemText(i));
    // The empty entry leads the list, and the list starts disabled.
    EXPECT_EQ(shown, QStringList({"", "Material", "Finish"}));
    EXPECT_FALSE(list->isEnabled());
    // The password field holds at most twelve characters.
    EXPECT_EQ(dialog.GetDlgItemAs<QLineEdit>(1021)->maxLength(), 12);
}

TEST_F(UserDialogs, UnreadableDefinitionsLeaveOnlyTheEmptyEntry)
{
    // The injected error makes the server read of the definitions fail with 13. Create reports it
    // once, as serverError with message 163, and the property list keeps only its empty entry.
    m_server.State().InjectError(1044, 13);
    kestChgUserName dialog;
    dialog.m_strName = dialog.m_strOldName = QStringLiteral("bob");
    dialog.m_strRestriction = QStringLiteral("A*");
    dialog.m_strProperty = QStringLiteral("Material");
    ASSERT_TRUE(dialog.Create());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, serverError(13, str(163)));
    EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(1378)->count(), 1);
    // The stored restriction cannot be confirmed without its property.
    dialog.OnCmdMsg(IDOK);
    // last() is the question raised by OK, after the one Create raised.
    EXPECT_EQ(asked.last().text, str(568));
}

TEST_F(UserDialogs, ChangeDialogOpensWithTheFocusOnTheNewName)
{
    std::unique_ptr<kestChgUserName> dialog(userChange());
    ASSERT_TRUE(dialog->Create());
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    EXPECT_EQ(QApplication::focusWidget(), dialog->GetDlgItem(1024));
    // Control 1023 has NoFocus, so activating the dialog puts the focus on 1024.
    EXPECT_EQ(dialog->GetDlgItem(1023)->focusPolicy(), Qt::NoFocus);
}

// Every name dialog opens with the focus on the name it asks for: what the
// user types replaces the name given, and OK takes it.
TEST_F(UserDialogs, TypingRightAwayFillsTheName)
{
    // Each factory fills in whatever else OK needs besides the name: a password for add user, an
    // old folder for change folder, and an old name for the renames.
    const struct
    {
        const char* name;
        std::function<CDialog*()> make;
        int nameField;
    } cases[] = {
        {"AddGroup", [] { return new kestAddGroupDialog; }, 1061},
        {"AddProperty", [] { return new kestAddPropertyDialog; }, 1059},
        {"AddStatus", [] { return new kestAddStatusDialog; }, 1120},
        {"AddUser",
         [] {
             auto* d = new kestAddUserDialog;
             d->m_strPassword = QStringLiteral("pw");
             return d;
         },
         1020},
        {"ChangeFolder",
         [] {
             auto* d = new kestChgFolderDialog;
             d->m_strOldFolder = d->m_strNewFolder = QStringLiteral("/srv/parts");
             return d;
         },
         kestChgFolderDialog::IDC_NEW_FOLDER},
        {"RenameGroup", groupRename, 1063},
        {"RenameProperty", propertyRename, 1057},
        {"ChangeUser", userChange, 1024},
    };
    for (const auto& c : cases) {
        std::unique_ptr<CDialog> dialog(c.make());
        ASSERT_TRUE(dialog->Create()) << c.name;
        dialog->show();
        dialog->activateWindow();
        // The focus widget is read only after the window system has activated the dialog.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get())) << c.name;
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << c.name;
        // The keys go to whatever holds the focus. The name field reads exactly Typed only if the
        // focus sat there with any given text selected.
        QTest::keyClicks(focus, "Typed");
        EXPECT_EQ(dialog->GetDlgItemText(c.nameField), "Typed") << c.name;
        if (std::string(c.name) == "RenameGroup")
            SaveScreenshot(dialog.get(), QStringLiteral("dialog-707-typed"));
        asked.clear();
        dialog->setResult(0);
        // Return pressed in the focused field must reach OK with nothing asked.
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_TRUE(asked.isEmpty()) << c.name << ": " << askedTexts().join(' ').toStdString();
        EXPECT_EQ(dialog->result(), IDOK) << c.name;
    }
}

TEST_F(UserDialogs, ChangeDialogShowsTheStoredRestriction)
{
    kestChgUserName dialog;
    dialog.m_strName = dialog.m_strOldName = QStringLiteral("bob");
    dialog.m_strRestriction = QStringLiteral("A*");
    dialog.m_strProperty = QStringLiteral("finish");
    ASSERT_TRUE(dialog.Create());
    // The stored restriction selects radio 1377 and m_nRestriction 0, and the stored finish
    // matches the definition Finish whatever its case.
    EXPECT_EQ(dialog.m_nRestriction, 0);
    EXPECT_TRUE(dialog.GetDlgItemAs<QRadioButton>(1377)->isChecked());
    EXPECT_FALSE(dialog.GetDlgItemAs<QRadioButton>(1376)->isChecked());
    EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(1378)->currentText(), "Finish");
    // Here a chosen property is enough.
    setText(&dialog, 1380, QString());
    dialog.setResult(0);
    dialog.OnCmdMsg(IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    // OK writes back the list's spelling, Finish, not the stored finish.
    EXPECT_EQ(dialog.m_strProperty, "Finish");

    // The second Create on the same object starts from the members OK wrote back; sending 1376
    // then sets m_nRestriction to 1 and disables 1380.
    ASSERT_TRUE(dialog.Create());
    dialog.OnCmdMsg(1376);
    EXPECT_EQ(dialog.m_nRestriction, 1);
    EXPECT_FALSE(dialog.GetDlgItem(1380)->isEnabled());
}

TEST_F(UserDialogs, StoredPasswordIsMaskedAndALongOneGoesBackUntouched)
{
    // Fifteen characters with a leading space: the password is set as a member before Create, and
    // OK must return it as it was, neither trimmed nor cut to twelve.
    const QString stored = QStringLiteral(" fourteen-chars");
    kestChgUserName dialog;
    dialog.m_strName = dialog.m_strOldName = QStringLiteral("bob");
    dialog.m_strPassword = stored;
    ASSERT_TRUE(dialog.Create());
    auto* password = dialog.GetDlgItemAs<QLineEdit>(1022);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->text(), stored);
    dialog.setResult(0);
    dialog.OnCmdMsg(IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(dialog.m_strPassword, stored);

    // What is typed is held to twelve characters.
    ASSERT_TRUE(dialog.Create());
    password = dialog.GetDlgItemAs<QLineEdit>(1022);
    // A thirteen-character text set after Create is not taken: OK asks once and the result stays
    // other than IDOK.
    password->setText(QStringLiteral("thirteen-char"));
    dialog.setResult(0);
    asked.clear();
    dialog.OnCmdMsg(IDOK);
    EXPECT_NE(dialog.result(), IDOK);
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(UserDialogs, WindowsAuthenticationEmptiesThePasswordAndAsksNothing)
{
    // With this setting on, the password field comes disabled and empty even though the dialog was
    // given one, and OK does not ask about the empty password the way the AddUserEmptyPassword
    // rows do.
    app.m_globalSettings.m_WindowsAuthenticationEnabled = 1;
    kestAddUserDialog dialog;
    dialog.m_strPassword = QStringLiteral("x");
    ASSERT_TRUE(dialog.Create());
    auto* password = dialog.GetDlgItemAs<QLineEdit>(1021);
    EXPECT_FALSE(password->isEnabled());
    EXPECT_TRUE(password->text().isEmpty());
    setText(&dialog, 1020, QStringLiteral("carl"));
    dialog.setResult(0);
    dialog.OnCmdMsg(IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_TRUE(asked.isEmpty());
}

// No field takes more than a name: a 10,000-character name never reaches
// the server to be refused there. A folder path is the one exception: it is
// never cut, and one longer than the system takes is refused on OK.
TEST_F(UserDialogs, EveryFieldIsBoundedToANamesLength)
{
    const QList<std::pair<const char*, std::function<CDialog*()>>> dialogs = {
        {"add group", [] { return new kestAddGroupDialog; }},
        {"add property", [] { return new kestAddPropertyDialog; }},
        {"add status", [] { return new kestAddStatusDialog; }},
        {"add user", [] { return new kestAddUserDialog; }},
        {"rename group", [] { return groupRename(); }},
        {"rename property", [] { return propertyRename(); }},
        {"change user", [] { return userChange(); }},
        {"password", [] { return new kestChgUserPassword; }},
        {"add folder", [] { return new kestAddFolderDialog; }},
        {"change folder", [] { return new kestChgFolderDialog; }},
    };
    // Ten thousand characters, far above kMaxNameLength, shows whether each editable field cuts
    // what it is given.
    const QString tooLong(10000, QLatin1Char('n'));
    for (const auto& [name, make] : dialogs) {
        SCOPED_TRACE(name);
        std::unique_ptr<CDialog> dialog(make());
        ASSERT_TRUE(dialog->Create());
        // Every QLineEdit child is checked, so a new field is covered without a table entry;
        // read-only ones are skipped since nothing can be typed into them.
        const QList<QLineEdit*> edits = dialog->findChildren<QLineEdit*>();
        ASSERT_FALSE(edits.isEmpty());
        for (QLineEdit* edit : edits) {
            if (edit->isReadOnly())
                continue;
            edit->setText(tooLong);
            // 1102 and 1104 are the folder fields of the add-folder and change-folder dialogs,
            // matched by object name.
            if (edit->objectName() == QLatin1String("1102") || edit->objectName() == QLatin1String("1104")) {
                EXPECT_EQ(edit->text(), tooLong) << edit->objectName().toStdString();
                continue;
            }
            // setText cuts a QLineEdit's text to its maxLength, so a length at or under
            // kMaxNameLength shows that the field is bounded.
            EXPECT_LE(edit->text().size(), CKestServerAdminApp::kMaxNameLength) << edit->objectName().toStdString();
        }
    }
}

TEST_F(UserDialogs, EveryDialogLeavesAScreenshot)
{
    const QList<std::pair<QString, std::function<CDialog*()>>> dialogs = {
        {"702", [] { return new kestAddGroupDialog; }},     {"703", [] { return new kestAddPropertyDialog; }},
        {"704", [] { return new kestAddStatusDialog; }},    {"705", [] { return new kestAddUserDialog; }},
        {"707", [] { return groupRename(); }},              {"708", [] { return propertyRename(); }},
        {"709", [] { return userChange(); }},               {"710", [] { return new kestChgUserPassword; }},
    };
    for (const auto& [name, make] : dialogs) {
        std::unique_ptr<CDialog> dialog(make());
        ASSERT_TRUE(dialog->Create()) << name.toStdString();
        // Each screenshot is named dialog- plus its pair's string, and a non-empty returned string
        // is taken as a saved file.
        EXPECT_FALSE(SaveScreenshot(dialog.get(), "dialog-" + name).isEmpty());
    }
}

} // namespace
