// Cell controls: what they post to their dialog, what they let the user
// type, and where their parts sit in a cell.

#include "AppFixture.h"
#include "Screenshot.h"

#include "app/controls/CCustCheckBox.h"
#include "app/controls/CCustDropList.h"
#include "app/controls/CCustEdit.h"
#include "app/controls/CGridWnd.h"
#include "app/controls/CNumericEdit.h"
#include "app/controls/CPushButtonEdit.h"
#include "platform/ui/CCmdTarget.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

namespace {

// A dialog's command map that records what reaches it.
class Recorder : public QObject, public CCmdTarget
{
public:
    // Records every command id and returns true, reporting it handled.
    bool OnCmdMsg(unsigned int id) override
    {
        posted.append(id);
        return true;
    }
    // Posted commands arrive only once the events have run.
    QList<unsigned int> take()
    {
        QCoreApplication::processEvents();
        // exchange hands back the recorded ids and leaves the list empty, so each take returns
        // only what arrived since the previous one.
        return std::exchange(posted, {});
    }
    QList<unsigned int> posted;
};

// Before each test a 2×2 grid is shown and made active. edit and leave open and close cell (1,1)
// with a given control, and dialog stands in as the controls' notify window.
class GridCellControlsTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        grid.resize(400, 200);
        grid.SetColCount(2);
        grid.SetRowCount(2);
        grid.show();
        grid.activateWindow();
        // Key clicks and focus changes need an active window, so the test stops here if the grid
        // never becomes one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    }
    // Puts the cell under the control and opens its editor.
    QWidget* edit(unsigned int controlId, const QString& value = QString(), const QString& choices = QString())
    {
        CGridStyle style;
        style.value = value;
        style.look.controlId = controlId;
        style.look.choiceList = choices;
        // Setting the style of (1,1) binds the cell to the registered control id, its start value
        // and its choice list.
        grid.SetStyleRange(CGridRange(1, 1), style);
        grid.setFocus();
        grid.SetCurrentCell(1, 1);
        // Null when the grid refuses to open the cell; callers assert on it.
        if (!grid.EditCurrentCell())
            return nullptr;
        QWidget* editor = grid.GetControl(1, 1)->ActiveEditor();
        // Focus goes into the editor so keystrokes reach it. Events then run so focus
        // notifications are posted before the caller looks.
        if (editor)
            editor->setFocus();
        QCoreApplication::processEvents();
        return editor;
    }
    // Moves the focus out of the open cell, which closes it.
    void leave()
    {
        // Taking the focus back to the grid closes the editor, and running events lets the commit
        // and its notifications happen.
        grid.setFocus();
        QCoreApplication::processEvents();
    }

    CGridWnd grid;
    Recorder dialog;
};

TEST(NumericRulesTest, EachControlAcceptsItsOwnTexts)
{
    CGridWnd grid;
    struct Case
    {
        const char* control;
        int mode;
        const char* text;
        bool accepted;
    };
    // In the numeric rows only m_nMode changes. Mode 1 accepts "-12.5" but refuses a second point,
    // a minus after a digit, a double minus or a letter. Mode 2 refuses the point in "1.5". Modes
    // 4 and 9 accept letters. Mode 5 refuses a minus.
    const Case cases[] = {
        {"numeric", 1, "-12.5", true},    {"numeric", 1, "1.2.3", false},  {"numeric", 1, "1-2", false},
        {"numeric", 1, "--1", false},     {"numeric", 1, "1a", false},     {"numeric", 3, "-0.5", true},
        {"numeric", 2, "-12", true},      {"numeric", 2, "1.5", false},    {"numeric", 4, "abc", true},
        {"numeric", 4, "a.b", false},     {"numeric", 4, "-a", false},     {"numeric", 5, "1.5", true},
        {"numeric", 5, "-1", false},      {"numeric", 9, "x y", true},     {"numeric", 9, "x-", false},
        {"maxmin", 0, "150", false},      {"maxmin", 0, "-5", false},      {"maxmin", 0, "50.5", true},
        {"maxmin", 0, "", true},          {"posneg", 0, "-3", true},       {"posneg", 0, "3-", false},
        {"posneg", 0, "-", true},         {"posneg", 0, "1.5", true},      {"combo", 0, "12.5", true},
        {"combo", 0, "-1", false},        {"combo", 0, "1a", false},
    };
    CNumericEdit numeric(&grid, 1);
    CMaxMinNumericEdit maxMin(&grid, 2);
    // With a range of -10 to 100, "150" is refused and the empty text is accepted.
    maxMin.SetMin(-10);
    maxMin.SetMax(100);
    CPosNegNumericEdit posNeg(&grid, 3);
    CNumericCombo combo(&grid, 4, CBS_DROPDOWN);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + c.text);
        const std::string kind = c.control;
        // Set on every case, but it matters only when the case's control is the numeric one.
        numeric.m_nMode = c.mode;
        // Picks the control under test by the case's name; any name other than numeric, maxmin or
        // posneg means the combo.
        const CGridControl* control = kind == "numeric" ? static_cast<CGridControl*>(&numeric)
                                      : kind == "maxmin" ? static_cast<CGridControl*>(&maxMin)
                                      : kind == "posneg" ? static_cast<CGridControl*>(&posNeg)
                                                         : static_cast<CGridControl*>(&combo);
        EXPECT_EQ(control->ValidateString(QString::fromLatin1(c.text)), c.accepted);
    }
    // The minimum set above is read back as a double.
    EXPECT_EQ(maxMin.GetMin(), -10.0);
}

TEST_F(GridCellControlsTest, RefusedKeystrokesNeverReachTheCell)
{
    grid.RegisterControl(700, new CNumericEdit(&grid, 700));
    auto* field = qobject_cast<QLineEdit*>(edit(700));
    ASSERT_NE(field, nullptr);
    // Each keystroke is judged on its own: '1', '.' and '2' pass, the second '.' is refused, '3'
    // passes and the trailing '-' is refused, which gives "1.23".
    QTest::keyClicks(field, "1.2.3-");
    EXPECT_EQ(field->text(), "1.23");
    leave();
    // Only the accepted text reaches the cell once the editor closes.
    EXPECT_EQ(grid.GetValueRowCol(1, 1), "1.23");
}

TEST_F(GridCellControlsTest, DropListWithoutIdsPostsNothing)
{
    auto* list = new CCustDropList(&grid, 287, WS_VSCROLL | CBS_DROPDOWN);
    list->m_pNotifyWnd = &dialog;
    grid.RegisterControl(287, list);
    QWidget* combo = edit(287, "a", "a\nb");
    ASSERT_NE(combo, nullptr);
    // Every notification the list handles, plus the unknown code 99, is fed straight in. With no
    // ids set, none may be posted.
    for (int code : std::initializer_list<int>{EN_CHANGE, CBN_SELCHANGE, CBN_SETFOCUS, CBN_EDITUPDATE, CBN_KILLFOCUS, 99})
        list->OnCommand(code, code == EN_CHANGE ? combo : nullptr);
    // Typing in the combo's line edit covers the live path as well as the direct calls.
    QTest::keyClicks(qobject_cast<QComboBox*>(combo)->lineEdit(), "xy");
    leave();
    // take runs the queued events first, so any posts still pending would show up here.
    EXPECT_EQ(dialog.take(), QList<unsigned int>{});
}

TEST_F(GridCellControlsTest, DropListPostsEachNotificationItsOwnId)
{
    auto* list = new CCustDropList(&grid, 287, WS_VSCROLL | CBS_DROPDOWN);
    list->m_pNotifyWnd = &dialog;
    list->m_nSelectId = 1;
    list->m_nChangeId = 2;
    list->m_nFocusId = 3;
    list->m_nEditDoneId = 4;
    grid.RegisterControl(287, list);
    auto* combo = qobject_cast<QComboBox*>(edit(287, "a", "a\nb"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(dialog.take(), QList<unsigned int>{3}) << "the open cell took the focus";

    // A selection reported by the window itself is not the user's pick.
    list->OnCommand(CBN_SELCHANGE, combo);
    // Only the call whose source is the drop-down view posts the select id 1.
    list->OnCommand(CBN_SELCHANGE, combo->view());
    EXPECT_EQ(dialog.take(), QList<unsigned int>{1});

    // Leaving without typing posts nothing; typing then leaving posts edit-done once.
    list->OnCommand(CBN_KILLFOCUS, combo);
    EXPECT_EQ(dialog.take(), QList<unsigned int>{});
    // A single keystroke posts the change id 2 once.
    QTest::keyClicks(combo->lineEdit(), "z");
    EXPECT_EQ(dialog.take(), QList<unsigned int>{2});
    // The text is read now, because the editor closes on leave and the committed value is compared
    // with it.
    const QString typed = combo->currentText();
    EXPECT_TRUE(typed.endsWith("z"));
    leave();
    // Leaving after typing posts the edit-done id 4 once, and the combo's text becomes the cell's
    // value.
    EXPECT_EQ(dialog.take(), QList<unsigned int>{4});
    EXPECT_EQ(grid.GetValueRowCol(1, 1), typed);
    // A kill-focus with no open editor, after the commit, posts nothing more.
    list->OnCommand(CBN_KILLFOCUS, nullptr);
    EXPECT_EQ(dialog.take(), QList<unsigned int>{});
}

TEST_F(GridCellControlsTest, EditCellsPostWhileTypingAndOnChangeOrCancel)
{
    auto* change = new CCustEdit(&grid, 317);
    change->m_pNotifyWnd = &dialog;
    change->m_nChangeId = 11;
    grid.RegisterControl(317, change);
    // Called before any cell is open, so the change must be ignored.
    change->OnCommand(EN_CHANGE, nullptr);
    EXPECT_EQ(dialog.take(), QList<unsigned int>{}) << "only an open cell reports typing";
    QTest::keyClicks(edit(317), "ab");
    // "ab" is two keystrokes, so the change id 11 is posted twice.
    EXPECT_EQ(dialog.take(), (QList<unsigned int>{11, 11}));
    leave();

    // CNotifyEdit posts its one id both when a modified cell is left and when an edit is
    // cancelled.
    auto* notify = new CNotifyEdit(&grid, 318);
    notify->m_pNotifyWnd = &dialog;
    notify->m_nNotifyId = 12;
    grid.RegisterControl(318, notify);
    QTest::keyClicks(edit(318, "v"), "w");
    leave();
    EXPECT_EQ(dialog.take(), QList<unsigned int>{12}) << "modified";
    QWidget* field = edit(318, "v");
    QTest::keyClicks(field, "q");
    // Escape cancels the edit: id 12 is posted, and the cell keeps "v" rather than "vq".
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(dialog.take(), QList<unsigned int>{12}) << "cancelled";
    EXPECT_EQ(grid.GetValueRowCol(1, 1), "v");
}

TEST_F(GridCellControlsTest, NumericEditPostsKillFocusOnlyAfterTyping)
{
    auto* numeric = new CNumericEdit(&grid, 319);
    numeric->m_pNotifyWnd = &dialog;
    numeric->m_nChangeId = 21;
    numeric->m_nKillFocusId = 22;
    grid.RegisterControl(319, numeric);
    // Opening and leaving without a keystroke posts neither the change id nor the kill-focus id.
    edit(319, "1");
    leave();
    EXPECT_EQ(dialog.take(), QList<unsigned int>{});
    QTest::keyClicks(edit(319, "1"), "2");
    leave();
    // Typing "2" posts the change id 21, and leaving then posts the kill-focus id 22, in that
    // order.
    EXPECT_EQ(dialog.take(), (QList<unsigned int>{21, 22}));
}

TEST_F(GridCellControlsTest, CheckBoxTogglesThenPostsItsClick)
{
    auto* box = new CCustCheckBox(&grid, 650);
    box->m_pNotifyWnd = &dialog;
    box->m_nClickId = 31;
    grid.RegisterControl(650, box);
    CGridStyle style;
    style.value = "0";
    style.look.controlId = 650;
    grid.SetStyleRange(CGridRange(1, 1), style);
    // The click goes to the centre of cell (1,1) as the viewport shows it.
    const QPoint centre = grid.visualRect(grid.Model()->IndexOf(1, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
    // One click flips "0" to "1" and only then posts the click id.
    EXPECT_EQ(grid.GetValueRowCol(1, 1), "1");
    EXPECT_EQ(dialog.take(), QList<unsigned int>{31});
    // Once the cell is disabled, the same click changes nothing and posts nothing.
    grid.DisableRange(CGridRange(1, 1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(grid.GetValueRowCol(1, 1), "1");
    EXPECT_EQ(dialog.take(), QList<unsigned int>{});
}

TEST_F(GridCellControlsTest, PushButtonEditPostsClickAndKeepsTextBesideTheButton)
{
    auto* button = new CPushButtonEdit(&grid, 660);
    button->m_pNotifyWnd = &dialog;
    button->m_nClickId = 41;
    button->m_nModifyId = 42;
    grid.RegisterControl(660, button);
    // A 100×21 cell at (10, 20).
    const QRect cell(10, 20, 100, 21);
    // On the left side, the 18×15 button is inset 2 from the left and 3 from the top. The text
    // starts at 31 = 12 + 18 + 1, keeping 79 pixels up to the cell's right edge at 110.
    EXPECT_EQ(button->ButtonRect(cell), QRect(12, 23, 18, 15));
    EXPECT_EQ(button->GetCellRect(cell, {}), QRect(31, 20, 79, 21));
    button->SetRightSide(true);
    // On the right side, the button sits at 90 = 110 − 2 − 18. The text keeps the cell's left edge
    // and the same width of 79.
    EXPECT_EQ(button->ButtonRect(cell), QRect(90, 23, 18, 15));
    EXPECT_EQ(button->GetCellRect(cell, {}), QRect(10, 20, 79, 21));

    CGridStyle style;
    style.look.controlId = 660;
    grid.SetStyleRange(CGridRange(2, 1), style);
    const QRect shown = grid.visualRect(grid.Model()->IndexOf(2, 1));
    // The click lands on the button's centre within cell (2,1) as shown, and must post the click
    // id 41.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, button->ButtonRect(shown).center());
    EXPECT_EQ(dialog.take(), QList<unsigned int>{41});
}

TEST(DropDownRectTest, ListsDropWhereTheirKindSays)
{
    CGridWnd grid;
    // A 120×80 rectangle at (0, 100).
    const QRect rect(0, 100, 120, 80);
    CCustDropList plain(&grid, 1, CBS_DROPDOWN);
    // For the plain list, a second argument of 0 leaves the rectangle unchanged and 3 adds 8 to
    // its height. Its text area starts 2 pixels further right.
    EXPECT_EQ(plain.DropDownRect(rect, 0), rect);
    EXPECT_EQ(plain.DropDownRect(rect, 3), QRect(0, 100, 120, 88));
    EXPECT_EQ(plain.GetCellRect(rect, {}), QRect(2, 100, 118, 80));
    COwnerDrawnDropList drawn(&grid, 2);
    // The owner-drawn list grows by 10 for 2 and is unchanged for 3.
    EXPECT_EQ(drawn.DropDownRect(rect, 2), QRect(0, 100, 120, 90));
    EXPECT_EQ(drawn.DropDownRect(rect, 3), rect);
    EXPECT_EQ(drawn.GetWindowStyle(), unsigned(WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED));
    CBitmapCustDropList bitmap(&grid, 3, 0, CBS_DROPDOWN);
    // The bitmap list reserves 27 pixels at the left in both rectangles, leaving 93 of the 120.
    // Its drop-down still adds 8 to the height.
    EXPECT_EQ(bitmap.DropDownRect(rect, 1), QRect(27, 100, 93, 88));
    EXPECT_EQ(bitmap.GetCellRect(rect, {}), QRect(27, 100, 93, 80));
}

} // namespace

namespace {

TEST_F(GridCellControlsTest, ButtonCellsAndMultiLineEditPostTheirIds)
{
    auto* button = new CPushButton(&grid, 670);
    button->m_pNotifyWnd = &dialog;
    button->m_nClickId = 51;
    // The button shows "...", and a click on its cell's centre posts id 51.
    button->SetButtonText("...");
    grid.RegisterControl(670, button);
    CGridStyle style;
    style.look.controlId = 670;
    grid.SetStyleRange(CGridRange(2, 2), style);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.Model()->IndexOf(2, 2)).center());
    EXPECT_EQ(dialog.take(), QList<unsigned int>{51});

    auto* lines = new CMultiLinePushButtonEdit(&grid, 671);
    lines->m_pNotifyWnd = &dialog;
    lines->m_nModifyId = 52;
    // Even when asked for the right side, the multi-line edit keeps its button at the left, at x =
    // 2.
    lines->SetRightSide(true);
    grid.RegisterControl(671, lines);
    EXPECT_EQ(lines->ButtonRect(QRect(0, 0, 100, 21)).left(), 2) << "the multi-line button stays at the left";
    auto* field = qobject_cast<QPlainTextEdit*>(edit(671, "one"));
    ASSERT_NE(field, nullptr);
    // The cursor is moved to the end so "two" is appended to "one" rather than inserted before it.
    field->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, "two");
    // While the editor is open, GetCellText already shows the typed text. The value follows only
    // once the cell is left.
    EXPECT_EQ(grid.GetCellText(1, 1), "onetwo");
    leave();
    EXPECT_EQ(grid.GetValueRowCol(1, 1), "onetwo");
    EXPECT_EQ(dialog.take(), QList<unsigned int>{52});
}

TEST_F(GridCellControlsTest, OwnerDrawnListOffersItsItemsAndPostsThePick)
{
    auto* list = new COwnerDrawnDropList(&grid, 680);
    list->AddItem("Released", 0);
    list->AddItem("Draft", 0);
    list->m_pNotifyWnd = &dialog;
    list->m_nSelectId = 61;
    grid.RegisterControl(680, list);
    auto* combo = qobject_cast<QComboBox*>(edit(680, "Draft"));
    ASSERT_NE(combo, nullptr);
    // The owner-drawn drop list only offers picks; there is no text to type.
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), "Draft");
    EXPECT_EQ(combo->maxVisibleItems(), COwnerDrawnDropList::kMaxDroppedRows);
    // Up from "Draft", the second item, selects "Released" and posts the select id 61. Leaving
    // then commits it.
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(dialog.take(), QList<unsigned int>{61});
    leave();
    EXPECT_EQ(grid.GetValueRowCol(1, 1), "Released");
}

TEST_F(GridCellControlsTest, MouseOverIsKeptPerCell)
{
    const QRect cell = grid.visualRect(grid.Model()->IndexOf(2, 2));
    QTest::mouseMove(grid.viewport(), cell.center());
    // Besides moving the cursor, a move event with no button down is sent straight to the viewport
    // so its handler has run before the checks.
    QMouseEvent move(QEvent::MouseMove, QPointF(cell.center()), grid.viewport()->mapToGlobal(QPointF(cell.center())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &move);
    // Rows and columns are unsigned, hence 2u.
    EXPECT_EQ(grid.m_nMouseOverRow, 2u);
    EXPECT_EQ(grid.m_nMouseOverCol, 2u);
}

TEST_F(GridCellControlsTest, EveryKindDrawsInOneGrid)
{
    grid.resize(760, 220);
    grid.SetColCount(8);
    grid.SetRowCount(4);
    auto* drop = new CCustDropList(&grid, 1, CBS_DROPDOWN);
    auto* drawn = new COwnerDrawnDropList(&grid, 2);
    drawn->AddItem("Draft", 0);
    grid.RegisterControl(1, drop);
    grid.RegisterControl(2, drawn);
    grid.RegisterControl(3, new CBitmapNumericEdit(&grid, 3, 0));
    grid.RegisterControl(4, new CBitmapStatic(&grid, 0, 0));
    grid.RegisterControl(5, new CCustCheckBox(&grid, 5));
    auto* button = new CPushButton(&grid, 6);
    button->SetButtonText("Browse");
    grid.RegisterControl(6, button);
    grid.RegisterControl(7, new CPushButtonEdit(&grid, 7));
    // One value per column, in column order. Column 6, the push button, gets an empty value.
    const QStringList values{"choice", "Draft", "12.5", "fixed", "1", "", "path", "plain"};
    for (ROWCOL col = 1; col <= 8; ++col) {
        grid.SetColumnHeader(col, QStringLiteral("Kind %1").arg(col), true);
        CGridStyle style;
        style.value = values[col - 1];
        // Control ids 1 to 7 are the ones registered above; 0 leaves column 8 without a control,
        // so it draws as plain text.
        style.look.controlId = col == 8 ? 0 : col;
        style.look.choiceList = "choice\nother";
        grid.SetStyleRange(CGridRange(1, col, 4, col), style);
    }
    // The last row is disabled so the screenshot also shows each kind's disabled look.
    grid.DisableRange(CGridRange(4, 1, 4, 8));
    EXPECT_FALSE(SaveScreenshot(&grid, "grid_cell_controls").isEmpty());
}

} // namespace

// A list cell shows a button and opens its list from the keyboard by F4,
// Alt+Down and Alt+Up, and by a single click on the button; a click on the
// cell's text only makes it current, and a cell that cannot be edited
// opens nothing.
TEST_F(GridCellControlsTest, AListCellOpensOnItsKeysAndOnItsButton)
{
    auto* list = new CCustDropList(&grid, 287, WS_VSCROLL | CBS_DROPDOWN);
    grid.RegisterControl(287, list);
    // A wide column leaves room for both the text and the button.
    grid.setColumnWidth(1, 200);
    CGridStyle style;
    style.value = QStringLiteral("Title");
    style.look.controlId = 287;
    style.look.choiceList = QStringLiteral("Title\nNumber\nRevision");
    grid.SetStyleRange(CGridRange(1, 1), style);
    SaveScreenshot(&grid, QStringLiteral("grid_list_cell_button"));

    // The list counts as open only when the active editor is a combo whose drop-down view is
    // visible.
    auto popupShown = [&] {
        auto* combo = qobject_cast<QComboBox*>(list->ActiveEditor());
        return combo && combo->view()->isVisible();
    };
    // Escape closes the list, and then the cell.
    auto close = [&] {
        if (auto* combo = qobject_cast<QComboBox*>(list->ActiveEditor())) {
            // The popup is hidden directly, then Escape goes to the combo, and the check requires
            // no editor to be left open.
            combo->hidePopup();
            QTest::keyClick(combo, Qt::Key_Escape);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(list->ActiveEditor(), nullptr);
    };
    const struct
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    } keys[] = {
        {"F4", Qt::Key_F4, Qt::NoModifier, true},
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier, true},
        {"Alt+Up", Qt::Key_Up, Qt::AltModifier, true},
        {"Down alone moves on", Qt::Key_Down, Qt::NoModifier, false},
    };
    for (const auto& key : keys) {
        grid.setFocus();
        grid.SetCurrentCell(1, 1);
        // Keys go to the grid with cell (1,1) current and nothing open. Down without Alt opens
        // nothing.
        QTest::keyClick(&grid, key.key, key.modifiers);
        EXPECT_EQ(popupShown(), key.opens) << key.name;
        if (key.opens) {
            SaveScreenshot(&grid, QStringLiteral("grid_list_cell_open"));
        }
        close();
    }

    // The mouse: the cell's text makes it current, its button opens the list.
    grid.SetCurrentCell(2, 1);
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.topLeft() + QPoint(6, cell.height() / 2));
    EXPECT_FALSE(popupShown()) << "a click on the text";
    close();
    // A press alone, with no release, is enough to open the list.
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, list->ButtonRect(cell).center());
    EXPECT_TRUE(popupShown()) << "a click on the button";
    close();

    // A cell that cannot be edited shows no button and opens nothing.
    style.look.readOnly = true;
    grid.SetStyleRange(CGridRange(1, 1), style);
    grid.SetCurrentCell(1, 1);
    QTest::keyClick(&grid, Qt::Key_F4);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, list->ButtonRect(cell).center());
    EXPECT_FALSE(popupShown());
    EXPECT_EQ(list->ActiveEditor(), nullptr);
}

namespace {

QStringList g_warnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Collects only warnings. Every other message type is dropped while this handler is installed.
    if (type == QtWarningMsg)
        g_warnings << message;
}

} // namespace

// Enter commits and closes a cell once the events have run; when the
// current cell moves on before that, the closed cell is neither committed
// again nor closed by the wrong view, and the value typed is kept.
TEST_F(GridCellControlsTest, EnterThenAMoveCommitsTheCellOnceAndQuietly)
{
    grid.RegisterControl(288, new CCustEdit(&grid, 288));
    auto* edit = qobject_cast<QLineEdit*>(this->edit(288, "old"));
    ASSERT_NE(edit, nullptr);
    g_warnings.clear();
    // The previous handler is kept so it can be put back once the events of interest have run.
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    edit->setText(QStringLiteral("typed"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The current cell moves straight after Return, before events run; the single commit must
    // survive this order.
    grid.SetCurrentCell(2, 1);
    QCoreApplication::processEvents();
    // Restored before the checks, so later messages go to the usual handler.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join('\n').toStdString();
    EXPECT_EQ(grid.GetValueRowCol(1, 1), QStringLiteral("typed"));
    EXPECT_EQ(grid.GetControl(1, 1)->ActiveEditor(), nullptr);
}

namespace {

// A list cell as the mapping grids have them: in a dialog behind an edit,
// column 1 a fixed name that never takes the focus, column 2 a list cell.
class ListCellTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The edit sits before the grid in the layout, so Tab from it moves the focus into the
        // grid.
        auto* box = new QVBoxLayout(&dialog);
        box->addWidget(before);
        box->addWidget(grid);
        dialog.resize(420, 260);
        list = new CCustDropList(grid, 287, WS_VSCROLL | CBS_DROPDOWN);
        grid->RegisterControl(287, list);
        grid->SetColCount(2);
        grid->SetRowCount(4);
        // Column 1 is static text and disabled in every row, so none of its cells can become
        // current.
        grid->SetColumnControl(1, CGridWnd::kStaticTextControl);
        grid->DisableRange(CGridRange(1, 1, 4, 1));
        // The choice list begins with an empty entry, so the entries are empty, TITLE, NUMBER and
        // DATE at indexes 0 to 3.
        grid->SetColumnControl(2, 287, QStringLiteral("\nTITLE\nNUMBER\nDATE"));
        // Every row of column 2 starts at NUMBER, index 2 of the list.
        grid->SetValueRange(CGridRange(1, 2, 4, 2), QStringLiteral("NUMBER"));
        grid->setColumnWidth(1, 200);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    void TearDown() override
    {
        // Any open popup is hidden before the base teardown runs.
        if (QComboBox* open = combo())
            open->hidePopup();
        AppTest::TearDown();
    }

    QComboBox* combo() const { return qobject_cast<QComboBox*>(list->ActiveEditor()); }
    bool listShown() const { return combo() && combo()->view()->isVisible(); }
    // Tabs from the edit into the grid, as the user reaches it.
    void tabIntoGrid()
    {
        // A list that closed may leave the window inactive.
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        // Stops the test unless Tab landed on the grid itself.
        ASSERT_EQ(QApplication::focusWidget(), grid);
    }
    QRect cellRect(ROWCOL row, ROWCOL col) const { return grid->visualRect(grid->Model()->IndexOf(row, col)); }
    // A mouse event as the window system delivers it: to the window, and
    // from there to an open list when one is up.
    void mouse(QEvent::Type type, const QPoint& inViewport)
    {
        QWindow* window = dialog.windowHandle();
        // Viewport coordinates are mapped to the dialog's, which for this top-level window are the
        // coordinates the QWindow overloads take.
        const QPoint at = grid->viewport()->mapTo(&dialog, inViewport);
        if (type == QEvent::MouseButtonPress)
            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        else
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    }
    // A key as the window system delivers it: to the open list when one is
    // up, else to the control with the focus.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sent to the QWindow rather than to a widget, so Qt routes the key itself.
        QTest::keyClick(dialog.windowHandle(), key, modifiers);
    }
    ROWCOL currentRow() const
    {
        ROWCOL row = 0, col = 0;
        // 0 when no cell is current.
        return grid->GetCurrentCell(row, col) ? row : 0;
    }

    QDialog dialog;
    // Both widgets are children of the dialog, and SetUp places them in its layout.
    QLineEdit* before = new QLineEdit(&dialog);
    CGridWnd* grid = new CGridWnd(&dialog);
    CCustDropList* list = nullptr;
};

// A grid reached by Tab has a current cell, the first that can take it
// (column 1 never can) or the one last current, even after its rows were
// filled anew, and each key acts on it.
TEST_F(ListCellTest, TabIntoTheGridGivesTheKeysACellToActOn)
{
    tabIntoGrid();
    ROWCOL row = 0, col = 0;
    ASSERT_TRUE(grid->GetCurrentCell(row, col)) << "the first cell that can be current";
    EXPECT_EQ(row, 1u);
    EXPECT_EQ(col, 2u);

    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        ROWCOL rowAfter;
        bool editing;
        bool listOpen;
    } cases[] = {
        {"Down", Qt::Key_Down, Qt::NoModifier, 3, false, false},
        {"F2", Qt::Key_F2, Qt::NoModifier, 2, true, false},
        {"F4", Qt::Key_F4, Qt::NoModifier, 2, true, true},
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier, 2, true, true},
        {"Space", Qt::Key_Space, Qt::NoModifier, 2, true, false},
    };
    // Traced for Down: after the reset and Tab, row 2 is current again, and Down moves to row 3
    // with nothing opened. F4 and Alt+Down open the list and stay on row 2. F2 and Space only open
    // the editor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows filled anew, with row 2 current before.
        grid->SetCurrentCell(2, 2);
        // Dropping all rows clears the current cell, as asserted below, yet the grid must bring
        // back row 2 when it is tabbed into.
        grid->SetRowCount(0);
        grid->SetRowCount(4);
        // The disabled column and the values are applied again to the new rows, as SetUp did.
        grid->DisableRange(CGridRange(1, 1, 4, 1));
        grid->SetValueRange(CGridRange(1, 2, 4, 2), QStringLiteral("NUMBER"));
        ASSERT_FALSE(grid->GetCurrentCell(row, col));
        tabIntoGrid();
        ASSERT_TRUE(grid->GetCurrentCell(row, col));
        EXPECT_EQ(row, 2u) << "the cell last current";
        QTest::keyClick(grid, c.key, c.modifiers);
        ASSERT_TRUE(grid->GetCurrentCell(row, col));
        EXPECT_EQ(row, c.rowAfter);
        EXPECT_EQ(col, 2u);
        EXPECT_EQ(list->IsActive(), c.editing);
        EXPECT_EQ(listShown(), c.listOpen);
        if (QComboBox* open = combo()) {
            open->hidePopup();
            // Closes the open editor before the next case.
            grid->TransferCurrentCell(false);
        }
        grid->setFocus();
        QCoreApplication::processEvents();
    }
}

// One click on a list cell's button opens its list, and the list stays open
// when the button is let go: until a pick, Escape or a click elsewhere.
TEST_F(ListCellTest, AClickOnTheButtonOpensTheListUntilAPickEscapeOrAClickElsewhere)
{
    // The centre of the button in row 2's list cell, computed once for all cases.
    const QPoint button = list->ButtonRect(cellRect(2, 2)).center();
    struct Case
    {
        const char* name;
        std::function<void()> close;
        QString value;
    } cases[] = {
        {"Escape", [&] { key(Qt::Key_Escape); }, QStringLiteral("NUMBER")},
        {"a click elsewhere", [&] {
             // Cell (4,1) lies in the disabled static column, so the click only closes the list
             // and the value stays NUMBER.
             mouse(QEvent::MouseButtonPress, cellRect(4, 1).center());
             mouse(QEvent::MouseButtonRelease, cellRect(4, 1).center());
         }, QStringLiteral("NUMBER")},
        {"a pick", [&] {
             QAbstractItemView* entries = combo()->view();
             // Entry 3 is DATE, after the empty entry, TITLE and NUMBER.
             const QPoint date = entries->visualRect(entries->model()->index(3, 0)).center();
             QTest::mouseClick(entries->viewport(), Qt::LeftButton, Qt::NoModifier, date);
         }, QStringLiteral("DATE")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from NUMBER, so only its own way of closing decides the value.
        grid->SetValueRange(CGridRange(2, 2), QStringLiteral("NUMBER"));
        mouse(QEvent::MouseButtonPress, button);
        EXPECT_TRUE(listShown()) << "opens on the press";
        // The release must not close the list that the press opened.
        mouse(QEvent::MouseButtonRelease, button);
        ASSERT_TRUE(listShown()) << "still open once the button is let go";
        SaveScreenshot(combo()->view()->window(), QStringLiteral("grid_list_cell_clicked_open"));
        c.close();
        EXPECT_FALSE(listShown());
        grid->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->GetValueRowCol(2, 2), c.value);
    }
}

// Inside an open list the arrows move through its entries and leave the
// value alone; Enter takes the entry shown.
TEST_F(ListCellTest, ArrowsInAnOpenListMoveThroughItAndEnterTakesTheEntry)
{
    struct Case
    {
        const char* name;
        std::function<void()> open;
    } cases[] = {
        {"opened by F4", [&] {
             grid->SetCurrentCell(2, 2);
             key(Qt::Key_F4);
         }},
        {"opened by a click", [&] {
             const QPoint button = list->ButtonRect(cellRect(2, 2)).center();
             mouse(QEvent::MouseButtonPress, button);
             mouse(QEvent::MouseButtonRelease, button);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->SetValueRange(CGridRange(2, 2), QStringLiteral("NUMBER"));
        grid->setFocus();
        c.open();
        EXPECT_TRUE(listShown());
        // Down in the open list moves the highlight from NUMBER to DATE, but must not change the
        // cell's text yet.
        key(Qt::Key_Down);
        EXPECT_TRUE(listShown());
        EXPECT_EQ(grid->GetCellText(2, 2), QStringLiteral("NUMBER")) << "the value changed silently";
        // Return takes the highlighted DATE and closes the list. Leaving the cell then commits it.
        key(Qt::Key_Return);
        EXPECT_FALSE(listShown());
        EXPECT_EQ(grid->GetCellText(2, 2), QStringLiteral("DATE"));
        grid->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(grid->GetValueRowCol(2, 2), QStringLiteral("DATE"));
    }
}

} // namespace

namespace {

// Escape in an open text or list editor of a grid in a dialog ends the edit
// and leaves the dialog open; with nothing being edited it is the dialog's.
TEST_F(ListCellTest, EscapeInAnOpenEditorEndsTheEditAndNotTheDialog)
{
    // A third column of plain text cells is added beside the list column.
    grid->SetColCount(3);
    grid->SetValueRange(CGridRange(1, 3, 4, 3), QStringLiteral("text"));
    // Counts rejections, so an Escape that reached the dialog would show up.
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    struct Case
    {
        const char* name;
        ROWCOL col;
        std::function<void()> open;
    } cases[] = {
        {"text cell opened by F2", 3, [&] { key(Qt::Key_F2); }},
        {"text cell opened by F4", 3, [&] { key(Qt::Key_F4); }},
        {"text cell opened by typing", 3, [&] { key(Qt::Key_Q); }},
        {"list cell opened by F2", 2, [&] { key(Qt::Key_F2); }},
        {"list cell with its list open", 2, [&] { key(Qt::Key_F4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        grid->setFocus();
        grid->SetCurrentCell(2, c.col);
        // Saved so the test can show that the cancelled edit leaves the value as it was.
        const QString before = grid->GetValueRowCol(2, c.col);
        c.open();
        CGridControl* control = grid->GetControl(2, c.col);
        ASSERT_TRUE(control->IsActive());
        key(Qt::Key_Escape);
        // qWaitFor runs events while it waits, for up to 30 s, so a queued close still happens.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !control->IsActive(); }, 30000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(rejected.size(), 0);
        EXPECT_EQ(grid->GetValueRowCol(2, c.col), before);
        EXPECT_EQ(QApplication::focusWidget(), grid) << "the keys go on to the grid";
    }
    // Nothing is open after the last case, so this Escape goes to the dialog and rejects it once.
    key(Qt::Key_Escape);
    EXPECT_EQ(rejected.size(), 1) << "with nothing edited, Escape is the dialog's";
}

} // namespace
