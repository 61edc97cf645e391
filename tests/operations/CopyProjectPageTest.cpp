// The project page's copy-project command with the real dialog: the copy of
// a project with its documents and access lists, and the page showing the
// new projects afterwards.

#include "CopyProjectFixtures.h"
#include "app/ResourceLibrary.h"
#include "operations/kestCopyProjectDlg.h"
#include "operations/kestOperationsRegistration.h"
#include "pages_projects/ProjectPageFixture.h"
#include "platform/ResourceSet.h"
#include "testvault/TestVaultCopyJob.h"

#include <QCheckBox>
#include <QPushButton>

class CopyProjectPageTest : public ProjectPageTest
{
};

TEST_F(CopyProjectPageTest, TheCopyCommandCopiesTheProjectAndThePageShowsTheNewOnes)
{
    // Resources are loaded and the current root is set before RegisterOperations and openPage,
    // which come later and build the page and its dialog.
    ASSERT_TRUE(LoadUiUtilResourceLibraryFrom(EnglishResourceFolder()));
    ResourceSet::SetCurrentRoot(MainResourceRoot());
    // The connection goes to the fixture's test server as ann, on its request and data ports; the
    // vault calls this test makes through the page go over it.
    ASSERT_TRUE(
        app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann", "pw", 2, 0));
    TestVaultState& vault = m_server.State();
    // Two documents, shaft in Alpha and pin in Deep; pin is looked up again under its copied name
    // to show that a nested project's documents came along.
    ASSERT_EQ(vault.Documents().AddDocument(CopySourceDocument("shaft.tvrprt", "Alpha")), 0);
    ASSERT_EQ(vault.Documents().AddDocument(CopySourceDocument("pin.tvrprt", "Deep")), 0);
    // Alpha gets an access list naming bob and design; the last check expects Alpha Copy to end up
    // with the same list.
    ASSERT_EQ(vault.SetProjectAccess("Alpha", false, {"bob", "design"}), 0);
    RegisterOperations();
    openPage("Alpha");
    // The copy button must be enabled before it is pressed, or press below would do nothing and
    // the timer would wait in vain.
    ASSERT_TRUE(m_page->GetDlgItem(kestProjectSettingsPP::kCopyProjectButton)->isEnabled());

    // Once the copy dialog is up: sub-projects too, then Copy.
    bool copied = false;
    // The timer is a child of the page, so it goes when the page does. It polls every 5 ms because
    // press below runs the dialog, which can only be driven from events that fire while it is
    // open.
    auto* timer = new QTimer(m_page.get());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [&copied, timer] {
        auto* dialog = kestCopyProjectDlg::GetInstance();
        if (!dialog || !dialog->isVisible())
            return;
        // The timer stops before the clicks, so a later tick cannot click Copy a second time.
        timer->stop();
        dialog->m_nStatusPollMs = 5;
        dialog->GetDlgItemAs<QCheckBox>(kestCopyProjectDlg::kIncludeSubProjects)->click();
        dialog->GetDlgItemAs<QPushButton>(kestCopyProjectDlg::kCopy)->click();
        copied = true;
    });
    timer->start();
    press(kestProjectSettingsPP::kCopyProjectButton);
    EXPECT_TRUE(copied);
    EXPECT_TRUE(texts().isEmpty()) << texts().join("|").toStdString();
    // The page now lists Alpha Copy after the originals, with Sub Copy and Deep Copy four spaces
    // deeper per level, so the sub-projects box took Sub and Deep along.
    EXPECT_EQ(listEntries(), (QStringList{"Alpha", "    Sub", "        Deep", "Beta", "Alpha Copy", "    Sub Copy",
                                          "        Deep Copy"}));
    // The copy job is waited for before the documents are read, since the page can show the new
    // projects before every document is copied.
    vault.CopyJob().WaitUntilIdle();
    TestVaultDocument pin;
    // pin.tvrprt became "pin Copy.tvrprt": the dialog's suffix went before the extension.
    ASSERT_TRUE(vault.Documents().FindDocument("pin Copy.tvrprt", &pin));
    EXPECT_EQ(pin.Project, "Deep Copy");
    EXPECT_EQ(access("Alpha Copy", false), access("Alpha", false));
}
