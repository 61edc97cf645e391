/*
 * Checks two explorer types: that tree item data built for a shell special folder or for an
 * ordinary file reports the expected kind, special folder, path and display name, and that the
 * configs-and-bitmaps holder deletes, at its end, only the object it holds last. Counted records
 * each deletion in a shared counter.
 */
#include "ShellTreeFixture.h"

#include "explorer/uiFileExplorerConfigsAndBitmaps_c.h"
#include "explorer/uiFileExplorerTreeItemData_c.h"

namespace {

class TreeItemDataTest : public ShellTreeFixture
{
};

TEST_F(TreeItemDataTest, ItemsCarryTheirKindPathAndTheShellsSpecialFolder)
{
    const Pidl computer = ShellNamespace::SpecialFolderLocation(Shell::CSIDL_DRIVES);
    const uiFileExplorerTreeItemData_c special(computer, Shell::CSIDL_DRIVES, 10002, "Computer", QString());
    EXPECT_EQ(special.m_kind, qvFileExplorerShellUtilsItemData_c::SpecialFolder);
    EXPECT_EQ(special.m_specialFolder, Shell::CSIDL_DRIVES);
    EXPECT_EQ(special.GetKind(), 10002);
    EXPECT_TRUE(special.GetPath().isEmpty());

    MakeFile("data/a.tvrprt");
    const QString path = Path("data/a.tvrprt");
    uiFileExplorerQvTreeItemData_c file(ShellNamespace::ParseDisplayName(path), 10001, "a.tvrprt", path);
    EXPECT_EQ(file.m_kind, qvFileExplorerShellUtilsItemData_c::Ordinary);
    // An ordinary item is expected to report -1 as its special folder.
    EXPECT_EQ(file.m_specialFolder, -1);
    EXPECT_EQ(file.GetKind(), 10001);
    EXPECT_EQ(file.GetPath(), path);
    EXPECT_EQ(file.GetDisplayName(), "a.tvrprt");
    EXPECT_EQ(file.m_value1, 0);
    EXPECT_EQ(file.m_value2, 0);
}

class Counted : public CObject
{
public:
    explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
    // Each destruction bumps the shared counter, so the test can tell how many objects were
    // deleted.
    ~Counted() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

TEST(ConfigsAndBitmapsTest, TheHolderDestroysOnlyTheObjectItHoldsAtTheEnd)
{
    int destroyed = 0;
    auto* first = new Counted(&destroyed);
    auto* second = new Counted(&destroyed);
    {
        uiFileExplorerConfigsAndBitmaps_c holder(QStringLiteral("Default"));
        EXPECT_EQ(holder.GetName(), "Default");
        EXPECT_EQ(holder.GetOwnedObject(), nullptr);
        holder.SetOwnedObject(first);
        holder.SetOwnedObject(second); // the first stays its caller's
        EXPECT_EQ(holder.GetOwnedObject(), second);
    }
    // One destruction at scope exit, and a second only after first is deleted by hand, shows the
    // holder deleted second alone.
    EXPECT_EQ(destroyed, 1);
    delete first;
    EXPECT_EQ(destroyed, 2);
    uiFileExplorerConfigsAndBitmaps_c empty; // holds nothing: only its name goes
}

} // namespace
