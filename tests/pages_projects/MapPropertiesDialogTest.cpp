// The property mapping dialog against the test vault: the CAD and OLE
// pages' names and defaults, the sample fill and reset, what OK sends and
// in which order, and a failed save.

#include "support/PageFixture.h"
#include "app/Screenshot.h"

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
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

class MapPropertiesDialogTest : public VaultAppTest
{
protected:
    void SetUp() override
    {
        VaultAppTest::SetUp();
        ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "ann", "pw", 3), 1);
        m_server.State().SetCustPropDefs(
            {CustPropDef("Title", 0), CustPropDef("Number", 2), CustPropDef("description", 0), CustPropDef("Status", 2), CustPropDef("Weight", 0)});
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
        VaultAppTest::TearDown();
    }

    int run(kestMapProperties& dialog, std::function<void()> act)
    {
        m_dialog = &dialog;
        QTimer::singleShot(0, &dialog, [&dialog, act] {
            act();
            if (dialog.isVisible())
                dialog.OnCmdMsg(IDCANCEL);
        });
        return dialog.DoModal();
    }
    static QStringList column(kestAttributeMappingGridWnd* grid, ROWCOL col)
    {
        QStringList values;
        for (ROWCOL row = 1; row <= grid->GetRowCount(); ++row)
            values << grid->GetValueRowCol(row, col);
        return values;
    }
    kestAttributeMappingGridWnd* cad() { return m_dialog->GetCadPage()->GetGrid(); }
    kestAttributeMappingGridWnd* ole() { return m_dialog->GetOlePage()->GetGrid(); }
    void clearRequests()
    {
        m_server.WaitForConnections(TestVaultServer::Port::Admin,
                                    m_server.Accepted(TestVaultServer::Port::Admin));
        m_server.ClearConnections();
    }
    QList<int> requests()
    {
        m_server.WaitForConnections(TestVaultServer::Port::Admin,
                                    m_server.Accepted(TestVaultServer::Port::Admin));
        QList<TestVaultRecord> records = m_server.Connections(TestVaultServer::Port::Admin);
        std::sort(records.begin(), records.end(),
                  [](const TestVaultRecord& a, const TestVaultRecord& b) { return a.Sequence < b.Sequence; });
        QList<int> codes;
        for (const TestVaultRecord& record : records)
            codes << record.Header.Request;
        return codes;
    }
    static QString str(unsigned int id) { return CKestServerAdminApp::LoadString(id); }

    kestMapProperties* m_dialog = nullptr;
    QString m_samplePath;
    QStringList m_sampleNames;
    QList<int> m_modes;
    int m_baseline = 0;
};

TEST_F(MapPropertiesDialogTest, SystemNamesComeFirstAndOnlyTheSixBuiltInsMapByDefaultWithCase)
{
    TestVaultProperties::SetOleMapping(m_server.State(), {{"Title", "DocTitle"}});
    kestMapProperties dialog;
    run(dialog, [&] {
        EXPECT_EQ(m_dialog->GetTabs()->count(), 3);
        EXPECT_EQ(m_dialog->GetTabs()->tabText(2), str(328));
        EXPECT_EQ(column(cad(), 1), QStringList({"Number", "Status", "Title", "description", "Weight"}));
        EXPECT_EQ(column(cad(), 2), QStringList({"Number", "Status", "", "", ""}));
        EXPECT_EQ(column(ole(), 2), QStringList({"Number", "Status", "DocTitle", "", ""}));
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
        EXPECT_EQ(column(cad(), 2), QStringList(5, QString()));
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
        EXPECT_EQ(column(cad(), 2).value(4), "Mass") << "declined: the grid keeps its choices";

        page->OnResetMappings();
        EXPECT_EQ(column(cad(), 2), QStringList({"Number", "Status", "", "", ""}));
        EXPECT_EQ(m_modes, QList<int>({0, 0, 0}));
    });
}

TEST_F(MapPropertiesDialogTest, OkSavesTitleBlocksThenOleThenCadMappedRowsOnlyAndAnEmptiedPageClearsTheVault)
{
    TestVaultProperties::SetCadMapping(m_server.State(), {{"Weight", "Mass"}});
    kestMapProperties dialog;
    const int result = run(dialog, [&] {
        clearRequests();
        ole()->SetMappedValue("Title", "DocTitle");
        ole()->SetMappedValue("Weight", str(290));
        cad()->ClearMappedValues();
        m_dialog->OnCmdMsg(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(requests(), QList<int>({1052, 1058, 1060}));
    EXPECT_EQ(TestVaultProperties::OleMapping(m_server.State()),
              (TestVaultMapping{{"Number", "Number"}, {"Status", "Status"}, {"Title", "DocTitle"}}));
    EXPECT_TRUE(TestVaultProperties::CadMapping(m_server.State()).isEmpty());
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
    EXPECT_EQ(column(cad(), 2), QStringList({"Number", "Status", "", "number", str(290)}));
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.value(0).text, str(384));
}

TEST_F(MapPropertiesDialogTest, AFailedSaveKeepsTheDialogOpenAndItAnswersOkOnceAPageSaved)
{
    kestMapProperties dialog;
    const int result = run(dialog, [&] {
        m_server.State().InjectError(1058, 33, 1);
        m_dialog->OnCmdMsg(IDOK);
        EXPECT_TRUE(m_dialog->isVisible());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, "Error: 33 occurred.");
        m_dialog->OnCmdMsg(IDCANCEL);
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(MapPropertiesDialogTest, ThePropertiesPageButtonOpensTheDialogThroughTheRegisteredOpener)
{
    RegisterProjectPages();
    ASSERT_TRUE(HasMapPropertiesOpener());
    bool shown = false;
    QTimer::singleShot(0, qApp, [&] {
        auto* dialog = qobject_cast<kestMapProperties*>(QApplication::activeModalWidget());
        shown = dialog != nullptr;
        if (dialog)
            dialog->OnCmdMsg(IDCANCEL);
    });
    EXPECT_TRUE(OpenMapProperties(nullptr));
    EXPECT_TRUE(shown);
}

} // namespace
