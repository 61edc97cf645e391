#include "AppFixture.h"

#include "app/CKestServerAdminApp.h"
#include "platform/RegistryStore.h"

#include "app/kestLoginDialog.h"
#include "protocol/RegistrySettings.h"
#include "testvault/TestVaultServer.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// The application with its resource folder chosen by the test.
class FolderApp : public CKestServerAdminApp
{
public:
    explicit FolderApp(QString folder) : m_folder(std::move(folder)) {}
    QString StartupResourceFolder() const override { return m_folder; }

private:
    QString m_folder;
};

} // namespace

TEST_F(AppTest, StartupWithoutTheMainResourceSetEndsAfterOneBoxAndTouchesNoSettings)
{
    QTemporaryDir empty;
    FolderApp start(empty.path());
    EXPECT_FALSE(start.InitInstance());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, "ERROR: Could not load application resources!");
    EXPECT_EQ(asked[0].type, unsigned(MB_OK));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("user.json")));
    EXPECT_NE(KestApp(), &start);
}

class StartupAgainstVaultTest : public VaultAppTest
{
protected:
    void SetUp() override
    {
        VaultAppTest::SetUp();
        for (const auto& [name, port] : {std::pair{"Request Port", m_server.RequestPort()},
                                         std::pair{"Data Port", m_server.DataPort()},
                                         std::pair{"Admin Port", m_server.AdminPort()}}) {
            ASSERT_EQ(RegistryStore::CreateKey(RegHive::LocalMachine, ClientKeyPath()), ERROR_SUCCESS);
            ASSERT_EQ(RegistryStore::SetValue(RegHive::LocalMachine, ClientKeyPath(), name, RegValue::Dword(port)),
                      ERROR_SUCCESS);
        }
        app.SetDefaultAdminVault("127.0.0.1");
    }

    // Logs in through the dialog, then closes whatever modal window follows.
    void loginThenClose(FolderApp& start)
    {
        QTimer::singleShot(0, [&] {
            auto* login = qobject_cast<kestLoginDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(login, nullptr);
            login->GetDlgItemAs<QLineEdit>(1101)->setText("ann");
            login->GetDlgItemAs<QLineEdit>(1102)->setText("pw");
            login->GetDlgItemAs<QPushButton>(1)->click();
            QTimer::singleShot(0, [&] {
                sheetSeen = start.m_pSheet != nullptr;
                if (QWidget* next = QApplication::activeModalWidget())
                    if (auto* dialog = qobject_cast<QDialog*>(next))
                        dialog->reject();
            });
        });
    }

    bool sheetSeen = false;
};

TEST_F(StartupAgainstVaultTest, LogsInReadsTheServerAndRunsTheSheetUntilItCloses)
{
    FolderApp start(EnglishResourceFolder());
    loginThenClose(start);
    EXPECT_FALSE(start.InitInstance());
    EXPECT_TRUE(start.m_bLoggedIn);
    EXPECT_TRUE(sheetSeen);
    EXPECT_EQ(start.m_pSheet, nullptr);
    EXPECT_EQ(start.m_strServer, "127.0.0.1");
    EXPECT_EQ(start.m_nAdminPort, int(m_server.AdminPort()));
    EXPECT_TRUE(asked.isEmpty());
    SetKestApp(&app);
}

TEST_F(StartupAgainstVaultTest, ServerWithoutAComputerNameEndsAfterTheLogin)
{
    TestVaultState::ServerInfo info = m_server.State().Info();
    info.ServerComputerName.clear();
    m_server.State().SetInfo(info);
    FolderApp start(EnglishResourceFolder());
    loginThenClose(start);
    EXPECT_FALSE(start.InitInstance());
    EXPECT_FALSE(sheetSeen);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(179));
    SetKestApp(&app);
}
