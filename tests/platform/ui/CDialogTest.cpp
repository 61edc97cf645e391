/*
 * Tests dialogs built from templates. The tests find controls by numeric id and run DoDataExchange
 * both ways through UpdateData. A failed validation shows a box and keeps the dialog open, and
 * every way of cancelling leaves the members alone. A template of unknown layout class, or with
 * two controls in one form cell, is refused. Modal tests queue their steps with a zero-delay timer
 * before calling DoModal, so the steps run inside its loop.
 */
#include "UiFixture.h"

#include "platform/ui/CDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Uses template 500: edits 1101 and 1102, check 1110, a radio group from 1200 and a button 1070
// whose clicks are counted in m_about.
class FieldsDialog : public CDialog
{
public:
    FieldsDialog() : CDialog(500) { OnCommand(1070, [this] { ++m_about; }); }

    QString m_user;
    int m_count = 0;
    int m_remember = 0;
    // -1 means no button of the radio group is checked; 0 names 1200 and 2 names 1202.
    int m_choice = -1;
    int m_about = 0;
    // Counts OnInitDialog calls, so a test can check that each Create or DoModal initialises once.
    int m_inits = 0;

    bool OnInitDialog() override
    {
        ++m_inits;
        return CDialog::OnInitDialog();
    }

protected:
    // DDV_MaxChars follows the DDX_Text it checks: on load it sets the edit's maximum length to 5,
    // and on save it refuses longer text.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, 1101, m_user);
        DDV_MaxChars(pDX, m_user, 5);
        // Read into an int: " 7 " gives 7, and "many" fails and stops the save.
        DDX_Text(pDX, 1102, m_count);
        DDX_Check(pDX, 1110, m_remember);
        DDX_Radio(pDX, 1200, m_choice);
    }
};

// Runs the action once the modal loop is running.
void whileModal(std::function<void()> action)
{
    // A zero-delay timer fires only once an event loop runs, so the action must be queued before
    // DoModal is called.
    QTimer::singleShot(0, std::move(action));
}

} // namespace

TEST(CDialog, BuildsFromTemplateAndFindsControlsById)
{
    UseTestResources();
    FieldsDialog dialog;
    // Create builds the dialog without a modal loop and runs OnInitDialog once.
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.m_inits, 1);
    EXPECT_EQ(dialog.windowTitle(), "Edit fields");
    EXPECT_NE(dialog.GetDlgItemAs<QLineEdit>(1101), nullptr);
    EXPECT_NE(dialog.GetDlgItemAs<QRadioButton>(1202), nullptr);
    EXPECT_EQ(dialog.GetDlgItem(9999), nullptr);
}

TEST(CDialog, DataExchangeLoadsAndSavesEveryKindOfControl)
{
    UseTestResources();
    FieldsDialog dialog;
    dialog.m_user = "anna";
    dialog.m_count = 42;
    dialog.m_remember = 1;
    dialog.m_choice = 2;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.GetDlgItemText(1101), "anna");
    EXPECT_EQ(dialog.GetDlgItemAs<QLineEdit>(1101)->maxLength(), 5);
    EXPECT_EQ(dialog.GetDlgItemText(1102), "42");
    EXPECT_TRUE(dialog.GetDlgItemAs<QCheckBox>(1110)->isChecked());
    EXPECT_TRUE(dialog.GetDlgItemAs<QRadioButton>(1202)->isChecked());

    dialog.SetDlgItemText(1101, "bob");
    dialog.SetDlgItemText(1102, " 7 ");
    dialog.GetDlgItemAs<QCheckBox>(1110)->setChecked(false);
    // After the save m_choice reads as 0, the index of the group's first button.
    dialog.GetDlgItemAs<QRadioButton>(1200)->setChecked(true);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.m_user, "bob");
    EXPECT_EQ(dialog.m_count, 7);
    EXPECT_EQ(dialog.m_remember, 0);
    EXPECT_EQ(dialog.m_choice, 0);

    // Loading a radio group with no choice clears every button of it.
    dialog.m_choice = -1;
    dialog.UpdateData(false);
    for (int id : {1200, 1201, 1202})
        EXPECT_FALSE(dialog.GetDlgItemAs<QRadioButton>(id)->isChecked()) << id;
}

TEST(CDialog, FailedValidationTellsTheUserAndKeepsTheDialogOpen)
{
    UseTestResources();
    ScriptedMessageBoxes boxes;
    FieldsDialog dialog;
    int result = 0;
    // The first click fails because "many" is no number; the dialog stays visible and one box is
    // shown.
    whileModal([&] {
        dialog.SetDlgItemText(1102, "many");
        dialog.GetDlgItemAs<QPushButton>(1)->click();
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(boxes.asked.size(), 1);
        EXPECT_TRUE(boxes.asked[0].type & MB_ICONEXCLAMATION);

        // A text over the limit (typed past the edit by code) is refused too.
        dialog.SetDlgItemText(1102, "3");
        // Raising the edit's limit lets code put 7 characters in it; the save still refuses them
        // against the limit of 5.
        dialog.GetDlgItemAs<QLineEdit>(1101)->setMaxLength(100);
        dialog.SetDlgItemText(1101, "toolong");
        dialog.GetDlgItemAs<QPushButton>(1)->click();
        EXPECT_EQ(boxes.asked.size(), 2);
        EXPECT_TRUE(dialog.isVisible());

        dialog.SetDlgItemText(1101, "ok");
        dialog.GetDlgItemAs<QPushButton>(1)->click();
    });
    // DoModal returns IDOK only after the third click, and the members then hold "ok" and 3.
    result = dialog.DoModal();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.m_user, "ok");
    EXPECT_EQ(dialog.m_count, 3);
}

TEST(CDialog, CancelPathsEndWithIdCancelAndLeaveMembersAlone)
{
    UseTestResources();
    // Three ways to cancel, each run on a fresh dialog with m_user set, so that unsaved typing can
    // be seen not to reach the member.
    struct Case
    {
        const char* how;
        std::function<void(FieldsDialog&)> act;
    } cases[] = {
        {"button 2", [](FieldsDialog& d) { d.GetDlgItemAs<QPushButton>(2)->click(); }},
        {"escape", [](FieldsDialog& d) { QTest::keyClick(d.GetDlgItem(1101), Qt::Key_Escape); }},
        {"close box", [](FieldsDialog& d) { d.close(); }},
    };
    for (const Case& c : cases) {
        FieldsDialog dialog;
        dialog.m_user = "kept";
        whileModal([&] {
            dialog.SetDlgItemText(1101, "typed");
            c.act(dialog);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL) << c.how;
        EXPECT_EQ(dialog.m_user, "kept") << c.how;
    }
}

TEST(CDialog, ButtonsDispatchTheirIdsAndARunCanRepeat)
{
    UseTestResources();
    FieldsDialog dialog;
    // The same object runs twice: m_inits of 2 shows OnInitDialog runs on each DoModal, and the
    // 1070 handler runs on each click.
    for (int run = 0; run < 2; ++run) {
        whileModal([&] {
            dialog.GetDlgItemAs<QPushButton>(1070)->click();
            // The value given to EndDialog becomes DoModal's result.
            dialog.EndDialog(77);
        });
        EXPECT_EQ(dialog.DoModal(), 77);
    }
    EXPECT_EQ(dialog.m_about, 2);
    EXPECT_EQ(dialog.m_inits, 2);
}

TEST(CDialog, EndingInOnInitDialogReturnsAtOnceWithoutShowing)
{
    UseTestResources();
    // Ends itself during OnInitDialog; showEvent records whether the window was ever shown.
    class EndsAtOnce : public FieldsDialog
    {
    public:
        bool OnInitDialog() override
        {
            FieldsDialog::OnInitDialog();
            EndDialog(IDCANCEL);
            return true;
        }
        void showEvent(QShowEvent* event) override
        {
            m_shown = true;
            FieldsDialog::showEvent(event);
        }
        bool m_shown = false;
    } dialog;
    // A run that waited would only end by this timer, with another result.
    QTimer::singleShot(2000, &dialog, [&dialog] { dialog.EndDialog(55); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(dialog.m_shown);
    // The next run waits again as usual.
    FieldsDialog plain;
    whileModal([&] { plain.EndDialog(77); });
    EXPECT_EQ(plain.DoModal(), 77);
}

TEST(CDialog, MissingTemplateFailsToRun)
{
    UseTestResources();
    // No template 4242 exists: DoModal gives -1 and Create fails.
    CDialog dialog(4242);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.Create());
}

TEST(CDialog, ATemplateWithALayoutOfNoKnownClassIsRefusedNotFollowed)
{
    // A translator's slip in a nested layout's class: the form builder
    // used to go on with the layout it could not make and crash.
    QTemporaryDir folder;
    // A template is read from dialogs/<id>.ui under the template root.
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("dialogs"))));
    const QByteArray good = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><widget class="QDialog" name="Form">
 <layout class="QHBoxLayout" name="layout">
  <item><layout class="QVBoxLayout" name="buttons">
   <item><widget class="QPushButton" name="1"/></item>
  </layout></item>
 </layout>
</widget></ui>)";
    // The second pass misspells the nested layout's class, which must make Create fail.
    for (const QByteArray& layoutClass : {QByteArray("QVBoxLayout"), QByteArray("QVBoxMayout")}) {
        QFile file(folder.filePath(QStringLiteral("dialogs/77.ui")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(good).replace("QVBoxLayout", layoutClass));
        file.close();
        struct Dialog : CDialog
        {
            // m_strTemplateRoot points the dialog at the temporary folder instead of the test
            // resources.
            explicit Dialog(const QString& root) : CDialog(77) { m_strTemplateRoot = root; }
        } dialog(folder.path());
        const bool known = layoutClass == "QVBoxLayout";
        EXPECT_EQ(dialog.Create(), known) << layoutClass.constData();
        // A refused template builds no controls, so control 1 is absent as well.
        EXPECT_EQ(dialog.GetDlgItem(1) != nullptr, known) << layoutClass.constData();
    }
}

TEST(CDialog, ATemplateWithTwoControlsInOneCellOfAFormIsRefused)
{
    // The form takes the first and the form builder lost the second (a row
    // it cannot read it takes for row 0).
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("dialogs"))));
    // Each case places the line edit's cell against the label at row 0, column 0, and says whether
    // Create should succeed; only the next row is accepted.
    struct Case
    {
        const char* what;
        const char* secondCell;
        bool loads;
    } cases[] = {{"the next row", R"(row="1" column="0")", true},
                 {"the same cell", R"(row="0" column="0")", false},
                 {"both columns from the second", R"(row="1" column="1" colspan="2")", false},
                 {"a row read as the first", R"(row="first" column="0")", false}};
    for (const Case& c : cases) {
        QFile file(folder.filePath(QStringLiteral("dialogs/78.ui")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is truncated and rewritten for each case.
        file.write(QByteArray(R"(<ui version="4.0"><widget class="QDialog" name="Form">
 <layout class="QFormLayout" name="form">
  <item row="0" column="0"><widget class="QLabel" name="10"/></item>
  <item )") + c.secondCell + R"(><widget class="QLineEdit" name="11"/></item>
 </layout>
</widget></ui>)");
        file.close();
        struct Dialog : CDialog
        {
            explicit Dialog(const QString& root) : CDialog(78) { m_strTemplateRoot = root; }
        } dialog(folder.path());
        EXPECT_EQ(dialog.Create(), c.loads) << c.what;
    }
}

TEST(CDialog, PostedCommandArrivesFromTheEventLoop)
{
    UseTestResources();
    FieldsDialog dialog;
    ASSERT_TRUE(dialog.Create());
    // PostCommand only queues the command; the handler runs once events are processed.
    dialog.PostCommand(1070);
    EXPECT_EQ(dialog.m_about, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.m_about, 1);
}

// Dialogs shown as the pages of another dialog's tabs: Escape in a control
// of any page ends the dialog that holds them through its own Cancel, and
// leaves every page as it was rather than ending (hiding) the page.
TEST(CDialog, EscapeInAPageEndsTheHoldingDialogThroughItsCancel)
{
    UseTestResources();
    // Counts its OnCancel calls; none are expected, since the Escape must reach the holder rather
    // than a page.
    struct Page : CDialog
    {
        explicit Page(unsigned int id) : CDialog(id) {}
        void OnCancel() override
        {
            ++m_cancelled;
            CDialog::OnCancel();
        }
        int m_cancelled = 0;
    };
    struct Holder : FieldsDialog
    {
        // Ends with 77, so a DoModal result of 77 proves the Escape went through this OnCancel.
        void OnCancel() override
        {
            ++m_cancelled;
            EndDialog(77);
        }
        int m_cancelled = 0;
    } dialog;
    Page first(501), second(502);
    whileModal([&] {
        auto* tabs = new QTabWidget(&dialog);
        dialog.layout()->addWidget(tabs);
        for (Page* page : {&first, &second}) {
            EXPECT_TRUE(page->Create(&dialog));
            // Qt::Widget makes the page a child widget rather than a window of its own, so it can
            // sit in a tab.
            page->setWindowFlags(Qt::Widget);
            tabs->addTab(page, QString::number(page->GetTemplateId()));
        }
        tabs->setCurrentIndex(1);
        QWidget* field = second.GetDlgItem(1300);
        EXPECT_NE(field, nullptr);
        if (field) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Escape);
        }
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(second.isHidden()) << "the page was ended";
        // Ends the run if the Escape failed, so DoModal cannot wait for ever.
        if (dialog.isVisible())
            dialog.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), 77);
    EXPECT_EQ(dialog.m_cancelled, 1);
    EXPECT_EQ(first.m_cancelled + second.m_cancelled, 0);
}
