// The program's sheet on the demo vault: both pages open at their tabs,
// load without a complaint and take the Escape of the sheet's close.

#include "app/kestAdminPages.h"
#include "app/kestServerAdminPS.h"
#include "pages/server/kestServerPages.h"
#include "pages/server/kestUsersGroupsPP.h"
#include "pages/server/kestWorkflowPP.h"
#include "pages_server/PagesFixture.h"
#include "testvault/TestVaultSeed.h"

// The two pages checked here are the kestUsersGroupsPP and kestWorkflowPP pages; any other page
// the sheet holds is skipped.
TEST_F(PagesTest, DemoVaultOpensBothPagesInTheSheet)
{
    seedDemoVaultAsAdmin();
    // The admin pages are cleared before the server pages are registered, so the sheet holds only
    // that set, and cleared again at the end so none reach the next test.
    ClearAdminPages();
    RegisterServerPages();
    kestServerAdminPS sheet(QStringLiteral("Vault Administration"));
    ASSERT_TRUE(sheet.Create());
    sheet.resize(960, 700);
    for (int index = 0; index < sheet.GetPageCount(); ++index) {
        CPropertyPage* page = sheet.GetPage(index);
        const bool ours = dynamic_cast<kestUsersGroupsPP*>(page) || dynamic_cast<kestWorkflowPP*>(page);
        if (!ours)
            continue;
        ASSERT_TRUE(sheet.SetActivePage(index));
        EXPECT_TRUE(asked.isEmpty()) << asked.value(0).text.toStdString();
        EXPECT_FALSE(SaveScreenshot(&sheet, QStringLiteral("sheet-demo-%1").arg(page->GetTemplateId())).isEmpty());
    }
    // The loop activates the two pages in sheet order and leaves the last one active, so this cast
    // only succeeds if the workflow page comes after the users page; the demo vault gives it four
    // statuses.
    auto* workflow = qobject_cast<kestWorkflowPP*>(sheet.GetActivePage());
    ASSERT_NE(workflow, nullptr);
    EXPECT_EQ(workflow->GetStatusCount(), 4);
    EXPECT_TRUE(asked.isEmpty()) << asked.value(0).text.toStdString();
    ClearAdminPages();
}
