#include "AppFixture.h"

#include "app/CKestServerAdminApp.h"
#include "platform/RegistryStore.h"

#include <QDir>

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
