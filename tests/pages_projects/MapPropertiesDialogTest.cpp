// The property mapping dialog against the test vault: the CAD and OLE
// pages' names and defaults, the sample fill and reset, what OK sends and
// in which order, and a failed save.

#include "app/Screenshot.h"
#include "support/PageFixture.h"

#include "pages/projects/kestAttributeMappingGridWnd.h"
#include "pages/projects/kestMapProperties.h"
#include "pages/projects/kestMapPropertiesAutoCAD.h"
#include "pages/projects/kestMapPropertiesOpener.h"
#include "pages/projects/kestMapPropertiesQvOle.h"
#include "pages/projects/kestProjectPages.h"
#include "testvault/TestVaultAdminRecords.h"
#include "testvault/TestVaultProperties.h"

#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

class MapPropertiesDialogTest : public PageTestBase
{
protected:
    void SetUp() override
    {
        PageTestBase::SetUp();
        m_server.State().SetCustPropDefs({CustPropDef("Title", 0), CustPropDef("Number", 2),
                                          CustPropDef("description", 0), CustPropDef("Status", 2),
                                          CustPropDef("Weight", 0)});
        kestMapPropertiesQvOle::SetSampleSearch(
            [this](int mode, QString& path, QStringList& names, QWidget*) {
                m_modes.append(mode);
                path = m_samplePath;
                names = m_sampleNames;
                return int(IDOK);
            });
    }
    void TearDown() override
    {
        kestMapPropertiesQvOle::SetSampleSearch({});
        SetMapPropertiesOpener({});
        PageTestBase::TearDown();
    }

    // Cancel runs the dialog's own handler, which answers IDOK once a page saved.
    int run(kestMapProperties& dialog, std::function<void()> act)
    {
        m_dialog = &dialog;
        return runModal(dialog, [&dialog, act] {
            act();
            if (dialog.isVisible())
                dialog.OnCmdMsg(IDCANCEL);
        });
    }
    kestAttributeMappingGridWnd* cad() { return m_dialog->GetCadPage()->GetGrid(); }
    kestAttributeMappingGridWnd* ole() { return m_dialog->GetOlePage()->GetGrid(); }

    kestMapProperties* m_dialog = nullptr;
    QString m_samplePath;
    QStringList m_sampleNames;
    QList<int> m_modes;
};

TEST_F(MapPropertiesDialogTest, SystemNamesComeFirstAndOnlyTheSixBuiltInsMapByDefaultWithCase)
{
    TestVaultProperties::SetOleMapping(m_server.State(), {{"Title", "DocTitle"}});
    kestMapProperties dialog;
    run(dialog, [&] {
        EXPECT_EQ(m_dialog->GetTabs()->count(), 3);
        EXPECT_EQ(m_dialog->GetTabs()->tabText(2), str(328));
        EXPECT_EQ(gridColumn(cad(), 1), QStringList({"Number", "Status", "Title", "description", "Weight"}));
        EXPECT_EQ(gridColumn(cad(), 2), QStringList({"Number", "Status", "", "", ""}));
        EXPECT_EQ(gridColumn(ole(), 2), QStringList({"Number", "Status", "DocTitle", "", ""}));
        SaveScreenshot(m_dialog, "map_properties_cad_tab");
        m_dialog->GetTabs()->setCurrentIndex(1);
        SaveScreenshot(m_dialog, "map_properties_ole_tab");
        m_dialog->GetTabs()->setCurrentIndex(2);
        SaveScreenshot(m_dialog, "map_properties_title_block_tab");
    });
}

TEST_F(MapPropertiesDialogTest, ASampleClearsEveryRowResetRestoresTheBuiltInsAndAChangedPathAsksFirst)
{
    kestMapProperties dialog;
    run(dialog, [&] {
        kestMapPropertiesQvOle* page = m_dialog->GetCadPage();
        m_samplePath = "a.tvrprt";
        m_sampleNames = {"PartNo", "Mass"};
        page->OnSampleFile();
        EXPECT_EQ(gridColumn(cad(), 2), QStringList(5, QString()));
        EXPECT_EQ(cad()->GetStyle(1, 2).look.choiceList, "\nPartNo\nMass");
        cad()->SetMappedValue("Weight", "Mass");

        m_samplePath = "A.TVRPRT"; // the same file in other case asks nothing
        page->OnSampleFile();
        EXPECT_TRUE(asked.isEmpty());
        cad()->SetMappedValue("Weight", "Mass");
        m_samplePath = "b.tvrprt";
        answers = {IDNO};
        page->OnSampleFile();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, str(339));
        EXPECT_EQ(gridColumn(cad(), 2).value(4), "Mass") << "declined: the grid keeps its choices";

        page->OnResetMappings();
        EXPECT_EQ(gridColumn(cad(), 2), QStringList({"Number", "Status", "", "", ""}));
        EXPECT_EQ(cad()->GetStyle(1, 2).look.controlId, kestAttributeMappingGridWnd::kEditControl);

        // A sample without custom properties leaves the grid as it is.
        m_sampleNames.clear();
        page->OnSampleFile();
        EXPECT_EQ(gridColumn(cad(), 2), QStringList({"Number", "Status", "", "", ""}));
        EXPECT_EQ(cad()->GetStyle(1, 2).look.controlId, kestAttributeMappingGridWnd::kEditControl);
        EXPECT_EQ(m_modes, QList<int>({0, 0, 0, 0}));

        // The test button answers and changes nothing.
        asked.clear();
        page->OnCmdMsg(kestMapPropertiesQvOle::kTestButton);
        EXPECT_EQ(askedTexts(), QStringList({"YEA!"}));
        EXPECT_EQ(gridColumn(cad(), 2), QStringList({"Number", "Status", "", "", ""}));
    });
}

TEST_F(MapPropertiesDialogTest, OkSavesTitleBlocksThenOleThenCadMappedRowsOnly)
{
    kestMapProperties dialog;
    const int result = run(dialog, [&] {
        clearRequests();
        ole()->SetMappedValue("Title", "DocTitle");
        ole()->SetMappedValue("Weight", str(290));
        cad()->SetMappedValue("Weight", "Mass");
        m_dialog->OnCmdMsg(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(requests(), QList<int>({1052, 1058, 1060}));
    EXPECT_EQ(TestVaultProperties::OleMapping(m_server.State()),
              (TestVaultMapping{{"Number", "Number"}, {"Status", "Status"}, {"Title", "DocTitle"}}));
    EXPECT_EQ(TestVaultProperties::CadMapping(m_server.State()),
              (TestVaultMapping{{"Number", "Number"}, {"Status", "Status"}, {"Weight", "Mass"}}));
}

// A page whose rows all feed nothing sends nothing, however they came to be
// so: the vault keeps the mapping it holds. Only a mapped row is sent.
TEST_F(MapPropertiesDialogTest, RowsLeftAllUnmappedSendNothingAndTheVaultKeepsItsMapping)
{
    const TestVaultMapping held{{"Weight", "Mass"}, {"Title", "DocTitle"}};
    m_samplePath = "a.tvrprt";
    m_sampleNames = {"PartNo", "Mass"};
    const struct
    {
        const char* name;
        std::function<void(kestMapPropertiesQvOle*, kestAttributeMappingGridWnd*)> act;
        TestVaultMapping cadAfterOk;
    } cases[] = {
        {"a sample file empties every row", [](auto* page, auto*) { page->OnSampleFile(); }, held},
        {"the user empties every row", [](auto*, auto* grid) { grid->ClearMappedValues(); }, held},
        {"every row says not mapped",
         [](auto*, auto* grid) {
             for (ROWCOL row = 1; row <= grid->GetRowCount(); ++row)
                 grid->SetValueRange(CGridRange(row, 2), row % 2 ? str(290) : str(290).toUpper());
         },
         held},
        {"reset after a sample maps the built-ins again",
         [](auto* page, auto*) {
             page->OnSampleFile();
             page->OnResetMappings();
         },
         {{"Number", "Number"}, {"Status", "Status"}}},
    };
    for (const auto& c : cases) {
        TestVaultProperties::SetCadMapping(m_server.State(), held);
        kestMapProperties dialog;
        EXPECT_EQ(run(dialog,
                      [&] {
                          c.act(m_dialog->GetCadPage(), cad());
                          clearRequests();
                          m_dialog->OnCmdMsg(IDOK);
                          EXPECT_EQ(m_dialog->GetCadPage()->HasSent(), c.cadAfterOk != held) << c.name;
                      }),
                  IDOK)
            << c.name;
        EXPECT_EQ(requests().count(1060), c.cadAfterOk == held ? 0 : 1) << c.name;
        EXPECT_EQ(TestVaultProperties::CadMapping(m_server.State()), c.cadAfterOk) << c.name;
    }
}

TEST_F(MapPropertiesDialogTest, AFailedReadShowsItsBoxAndLeavesWhatItCouldNotRead)
{
    const struct
    {
        qint32 request;
        int times;
        QString shown;
        QStringList cadValues;
        TestVaultMapping cadAfterOk;
    } cases[] = {
        // Without names both pages stay empty, and OK sends neither mapping.
        {1044, 2, serverError(5, str(163)), {}, {{"Weight", "Mass"}}},
        // Without the mapping the names show with the built-in defaults,
        // which OK never sends over the mapping it could not read.
        {1061, 1, "Error: 5 occurred.", {"Number", "Status", "", "", ""}, {{"Weight", "Mass"}}},
    };
    for (const auto& c : cases) {
        TestVaultProperties::SetCadMapping(m_server.State(), {{"Weight", "Mass"}});
        asked.clear();
        m_server.State().InjectError(c.request, 5, c.times);
        kestMapProperties dialog;
        run(dialog, [&] {
            EXPECT_EQ(askedTexts(), QStringList(c.times, c.shown)) << c.request;
            EXPECT_EQ(gridColumn(cad(), 2), c.cadValues) << c.request;
            m_dialog->OnCmdMsg(IDOK);
        });
        EXPECT_EQ(TestVaultProperties::CadMapping(m_server.State()), c.cadAfterOk) << c.request;
    }
}

TEST_F(MapPropertiesDialogTest, ANameAnotherRowMapsIsRefusedAndEmptiedWhileUnmappedValuesNeverConflict)
{
    kestMapProperties dialog;
    run(dialog, [&] {
        auto type = [&](ROWCOL row, const QString& text) {
            ASSERT_TRUE(cad()->SetCurrentCell(row, 2));
            ASSERT_TRUE(cad()->EditCurrentCell());
            QLineEdit* editor = nullptr;
            for (QLineEdit* open : cad()->viewport()->findChildren<QLineEdit*>())
                if (open->isVisible())
                    editor = open;
            ASSERT_NE(editor, nullptr);
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        type(3, "Number"); // row 1 maps "Number" already
        type(4, str(290));
        cad()->SetValueRange(CGridRange(5, 2), str(290));
        EXPECT_TRUE(cad()->IsUniqueValue(5));
        cad()->SetValueRange(CGridRange(4, 2), "number"); // other case: another name
        EXPECT_TRUE(cad()->IsUniqueValue(4));
    });
    EXPECT_EQ(gridColumn(cad(), 2), QStringList({"Number", "Status", "", "number", str(290)}));
    EXPECT_EQ(askedTexts(), QStringList({str(384)}));
}

// The grid's own operations on its current row and on all rows, with a
// cell being edited: the current row takes a value, the open editor shows
// it, and removing the rows drops what is typed without storing or
// checking it.
TEST_F(MapPropertiesDialogTest, TheCurrentRowTakesAValueAndAllRowsGoWhileACellIsEdited)
{
    const struct
    {
        QString value;
        bool mapped;
    } values[] = {
        {"", false}, {"Mass", true}, {" ", true}, {str(290), false}, {str(290).toUpper(), false},
    };
    for (const auto& v : values) {
        EXPECT_EQ(kestAttributeMappingGridWnd::IsMappedValue(v.value), v.mapped) << v.value.toStdString();
    }

    kestMapProperties dialog;
    run(dialog, [&] {
        const auto openEditor = [&](ROWCOL row) -> QLineEdit* {
            if (!cad()->SetCurrentCell(row, 2) || !cad()->EditCurrentCell())
                return nullptr;
            for (QLineEdit* open : cad()->viewport()->findChildren<QLineEdit*>())
                if (open->isVisible())
                    return open;
            return nullptr;
        };
        QLineEdit* editor = openEditor(3);
        ASSERT_NE(editor, nullptr);
        editor->setText("typed");
        cad()->SetCurrentRowValue("Mass");
        EXPECT_EQ(cad()->GetValueRowCol(3, 2), "Mass");
        EXPECT_EQ(editor->text(), "Mass");
        // On to another row, whose value has no editor open.
        ASSERT_TRUE(cad()->SetCurrentCell(5, 2));
        cad()->SetCurrentRowValue("Grams");
        EXPECT_EQ(gridColumn(cad(), 2), QStringList({"Number", "Status", "Mass", "", "Grams"}));

        // A name another row maps, typed and left open, goes with the rows.
        editor = openEditor(4);
        ASSERT_NE(editor, nullptr);
        editor->setText("Number");
        cad()->RemoveAllRows();
        EXPECT_EQ(cad()->GetRowCount(), 0u);
        EXPECT_TRUE(askedTexts().isEmpty());
        for (QLineEdit* open : cad()->viewport()->findChildren<QLineEdit*>()) {
            EXPECT_FALSE(open->isVisible());
        }
    });
}

// Names given again: the rows that stay keep their mapped values, every
// name is fixed, and new rows take the column's control.
TEST_F(MapPropertiesDialogTest, PropertyNamesGivenAgainKeepTheStayingRowsValues)
{
    kestAttributeMappingGridWnd grid;
    grid.InitializeGrid();
    grid.SetPropertyNames({"A", "B", "C"});
    grid.SetValueRange(CGridRange(1, 2), "first");
    grid.SetValueRange(CGridRange(3, 2), "third");
    grid.SetPropertyNames({"Title", "Number"});
    EXPECT_EQ(gridColumn(&grid, 1), QStringList({"Title", "Number"}));
    EXPECT_EQ(gridColumn(&grid, 2), QStringList({"first", ""}));
    grid.SetPropertyNames({"Title", "Number", "Weight"});
    EXPECT_EQ(gridColumn(&grid, 2), QStringList({"first", "", ""}));
    for (ROWCOL row = 1; row <= 3; ++row) {
        EXPECT_TRUE(grid.GetStyle(row, 1).look.readOnly) << row;
        EXPECT_FALSE(grid.GetStyle(row, 1).look.enabled) << row;
        EXPECT_EQ(grid.GetStyle(row, 1).look.controlId, unsigned(CGridWnd::kStaticTextControl)) << row;
        EXPECT_EQ(grid.GetStyle(row, 2).look.controlId, kestAttributeMappingGridWnd::kEditControl) << row;
    }
}

// A page that was never read is not saved, and a page that sent nothing
// does not count as saved: OK stays only for a send that failed, and the
// Cancel after it answers IDOK only when a page's send reached the vault.
TEST_F(MapPropertiesDialogTest, OnlyAPageThatReachedTheVaultCountsAsSaved)
{
    const struct
    {
        const char* name;
        QList<std::pair<qint32, int>> failing;
        bool emptyTheMappingPages;
        QStringList shown;
        int answer;
    } cases[] = {
        {"a failed send after another page's send", {{1058, 33}}, false, {"Error: 33 occurred."}, IDOK},
        {"nothing read or sent",
         {{1051, 7}, {1061, 8}, {1058, 33}},
         false,
         {"Error: 7 occurred.", "Error: 8 occurred.", "Error: 33 occurred."},
         IDCANCEL},
        {"a failed send beside pages with nothing to send", {{1052, 33}}, true, {"Error: 33 occurred."},
         IDCANCEL},
    };
    for (const auto& c : cases) {
        asked.clear();
        for (const auto& [request, code] : c.failing)
            m_server.State().InjectError(request, code, 1);
        kestMapProperties dialog;
        const int result = run(dialog, [&] {
            if (c.emptyTheMappingPages) {
                cad()->ClearMappedValues();
                ole()->ClearMappedValues();
            }
            m_dialog->OnCmdMsg(IDOK);
            EXPECT_TRUE(m_dialog->isVisible()) << c.name;
            EXPECT_EQ(askedTexts(), c.shown) << c.name;
            if (!m_dialog->GetTitleBlockPage()->WasRead()) {
                EXPECT_EQ(m_dialog->GetTitleBlockPage()->SaveDefinitions(), 0) << c.name;
            }
            if (!m_dialog->GetCadPage()->WasRead()) {
                EXPECT_EQ(m_dialog->GetCadPage()->SaveMappings(), 0) << c.name;
            }
            m_dialog->OnCmdMsg(IDCANCEL);
        });
        EXPECT_EQ(result, c.answer) << c.name;
        m_server.State().ClearInjectedErrors();
    }
}

TEST_F(MapPropertiesDialogTest, ThePropertiesPageButtonOpensTheDialogThroughTheRegisteredOpener)
{
    RegisterProjectPages();
    ASSERT_TRUE(HasMapPropertiesOpener());
    bool shown = false;
    m_modal.answerNext<kestMapProperties>([&](kestMapProperties* dialog) {
        shown = true;
        dialog->OnCmdMsg(IDCANCEL);
    });
    EXPECT_EQ(OpenMapProperties(nullptr), IDCANCEL);
    EXPECT_TRUE(shown);
}

// Escape from a control of a page behind another tab ends the dialog with
// its Cancel answer, as the Cancel button does; the page is not ended (and
// blanked) in the dialog's place.
TEST_F(MapPropertiesDialogTest, EscapeInAPageEndsTheDialogWithItsCancelAnswer)
{
    kestMapProperties dialog;
    bool openAfterEscape = true;
    const int result = run(dialog, [&] {
        m_dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_dialog));
        QTabWidget* tabs = m_dialog->GetTabs();
        tabs->tabBar()->setFocus(Qt::TabFocusReason);
        // Keys go where the user's would: to the control with the focus.
        auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QWidget* focus = QApplication::focusWidget();
            EXPECT_NE(focus, nullptr);
            if (focus)
                QTest::keyClick(focus, key, modifiers);
        };
        press(Qt::Key_Tab, Qt::ControlModifier);
        press(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(tabs->currentIndex(), 2);
        for (int i = 0; i < 5; ++i)
            press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && m_dialog->GetTitleBlockPage()->isAncestorOf(focus))
            << (focus ? focus->metaObject()->className() : "no focus");
        press(Qt::Key_Escape);
        openAfterEscape = m_dialog->isVisible();
    });
    EXPECT_FALSE(openAfterEscape);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(dialog.GetTitleBlockPage()->isHidden()) << "the page with the focus was ended";
}

} // namespace
