// The custom properties page against the test vault: the user-defined names
// it lists, add, rename and delete with their checks, the save that keeps
// what the page does not edit, and the way to the mapping dialog.

#include "pages/projects/kestMapPropertiesOpener.h"
#include "pages/projects/kestPropertiesPP.h"
#include "pages_server/PagesFixture.h"

#include <QAbstractButton>
#include <QListWidget>

#include <memory>

namespace properties_page {

enum : int
{
    // Dialog item ids of the page's list and buttons, used to look up its controls.
    kList = 1038,
    kRename = 1039,
    kDelete = 1055,
    kMapping = 1195,
    kSave = 1053,
};

// Each test starts from the same four property definitions and destroys its page before the base
// fixture tears down.
class PropertiesPage : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        // Of the four definitions seeded here, the page lists only Cost and Material, as the first
        // test checks.
        ASSERT_EQ(
            m_server.State().SetCustPropDefs({CustPropDef("Description", 2), CustPropDef("Cost", 0, 1, 1), CustPropDef("Author", 1),
                                              CustPropDef("Material", 0, 2, 1, {"Steel", "Brass"})}),
            0);
    }
    void TearDown() override
    {
        // Clears any mapping opener a test installed, so later tests find none registered.
        SetMapPropertiesOpener({});
        m_page.reset();
        PagesTest::TearDown();
    }
    kestPropertiesPP& open()
    {
        m_page = std::make_unique<kestPropertiesPP>();
        EXPECT_TRUE(m_page->Create());
        // Activation performs the page's load.
        m_page->OnSetActive();
        return *m_page;
    }
    QListWidget* list() const { return m_page->GetDlgItemAs<QListWidget>(kList); }
    void select(const QString& name)
    {
        const QList<QListWidgetItem*> found = list()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        list()->setCurrentItem(found[0]);
    }
    // With `reopened`, the name is expected to be refused: the dialog that
    // comes back is read into it and cancelled.
    void add(const QString& name, QString* reopened = nullptr)
    {
        // The handler is queued before OnAdd opens the dialog. It fills the name field and
        // confirms.
        answerNextDialog([name](CDialog* d) {
            setText(d, 1059, name);
            d->OnCmdMsg(IDOK);
        });
        // With reopened given, a second handler takes the dialog that comes back after a refusal,
        // so the test never blocks.
        readBackAndCancel(reopened, 1059);
        m_page->OnAdd();
    }
    void rename(const QString& from, const QString& to, QString* reopened = nullptr)
    {
        select(from);
        answerNextDialog([to](CDialog* d) {
            setText(d, 1057, to);
            d->OnCmdMsg(IDOK);
        });
        readBackAndCancel(reopened, 1057);
        m_page->OnRename();
    }
    void readBackAndCancel(QString* text, int id)
    {
        if (text)
            answerNextDialog([text, id](CDialog* d) {
                *text = d->GetDlgItemText(id);
                d->OnCmdMsg(IDCANCEL);
            });
    }
    // Returns a default-constructed definition when the vault has no entry with this name.
    TestVaultCustPropDef stored(const QString& name)
    {
        for (const TestVaultCustPropDef& d : m_server.State().CustPropDefs()) {
            if (d.Name == name)
                return d;
        }
        return {};
    }

    std::unique_ptr<kestPropertiesPP> m_page;
};

TEST_F(PropertiesPage, ListsOnlyUserDefinedNamesInTheServersOrder)
{
    kestPropertiesPP& page = open();
    // Description and Author are left out. The two names shown keep the order the server sent them
    // in.
    EXPECT_EQ(page.Names(), QStringList({"Cost", "Material"}));
    EXPECT_FALSE(page.IsPageModified());
    // Rename and delete stay off until a line is selected.
    EXPECT_FALSE(page.GetDlgItem(kSave)->isEnabled());
    EXPECT_FALSE(page.GetDlgItem(kRename)->isEnabled());
    EXPECT_FALSE(page.GetDlgItem(kDelete)->isEnabled());
    select("Cost");
    EXPECT_TRUE(page.GetDlgItem(kRename)->isEnabled());
    EXPECT_TRUE(page.GetDlgItem(kDelete)->isEnabled());
    SaveScreenshot(&page, "page_717_properties");
}

TEST_F(PropertiesPage, DuplicateNamesAreRefusedInAnyCaseAndTheListStays)
{
    kestPropertiesPP& page = open();
    // A refused name comes back in the dialog as typed.
    QStringList reopened(3);
    // The comparison ignores case, so "cost" clashes with Cost.
    add("cost", &reopened[0]);
    // Renaming Cost to COST is refused, because the line being renamed counts as a clash too.
    rename("Cost", "COST", &reopened[1]); // the selected line counts too
    rename("Cost", "material", &reopened[2]);
    // The messages name the existing entry as the page shows it, not as typed.
    EXPECT_EQ(askedTexts(), QStringList({str(158, "Cost"), str(160, "Cost"), str(160, "Material")}));
    EXPECT_EQ(reopened, QStringList({"cost", "COST", "material"}));
    EXPECT_EQ(page.Names(), QStringList({"Cost", "Material"}));
    EXPECT_FALSE(page.IsPageModified());

    asked.clear();
    add("Finish");
    rename("Cost", "Price");
    EXPECT_TRUE(asked.isEmpty());
    // A renamed line moves to the end, after the line added before it.
    EXPECT_EQ(page.Names(), QStringList({"Material", "Finish", "Price"}));
    EXPECT_TRUE(page.IsPageModified());
    EXPECT_TRUE(page.GetDlgItem(kSave)->isEnabled());
}

TEST_F(PropertiesPage, ChangeAndDeleteWithoutSelectionWarnAndDeleteAsksFirst)
{
    kestPropertiesPP& page = open();
    page.OnRename();
    page.OnDelete();
    // With nothing selected, both commands warn with str(159) and change nothing.
    EXPECT_EQ(askedTexts(), QStringList({str(159), str(159)}));

    asked.clear();
    select("Cost");
    // Cancelling the confirmation keeps the line. OK removes it and leaves no selection, so delete
    // turns off.
    answers = {IDCANCEL};
    page.OnDelete();
    EXPECT_EQ(askedTexts(), QStringList({str(161, "Cost")}));
    EXPECT_EQ(page.Names(), QStringList({"Cost", "Material"}));
    answers = {IDOK};
    page.OnDelete();
    EXPECT_EQ(page.Names(), QStringList({"Material"}));
    EXPECT_TRUE(page.IsPageModified());
    EXPECT_FALSE(page.GetDlgItem(kDelete)->isEnabled());
}

TEST_F(PropertiesPage, SaveKeepsWhatEachDefinitionHadAndReservedNamesBecomeBuiltIn)
{
    kestPropertiesPP& page = open();
    rename("Material", "Stuff");
    add("Finish");
    add("description");
    page.GetDlgItemAs<QAbstractButton>(kSave)->click();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(page.IsPageModified());

    // The renamed line keeps its own definition; a new name is plain text.
    EXPECT_EQ(stored("Stuff"), CustPropDef("Stuff", 0, 2, 1, {"Steel", "Brass"}));
    EXPECT_EQ(stored("Cost"), CustPropDef("Cost", 0, 1, 1));
    EXPECT_EQ(stored("Finish"), CustPropDef("Finish", 0));
    // A name matching the reserved Description in any case is stored with System 2, like the
    // seeded Description. Author, which the page never lists, is stored unchanged.
    EXPECT_EQ(stored("description").System, 2);
    EXPECT_EQ(stored("Author"), CustPropDef("Author", 1));
    // The reserved name went as a built-in, so the page no longer lists it.
    EXPECT_EQ(page.Names(), QStringList({"Cost", "Stuff", "Finish"}));
}

TEST_F(PropertiesPage, FailedRequestsAreReportedAndKeepTheList)
{
    kestPropertiesPP& page = open();
    add("Finish");
    // The save fails on 1045. The page reports it with str(162) and stays modified.
    m_server.State().InjectError(1045, 13, 1);
    EXPECT_FALSE(page.SaveProperties());
    EXPECT_EQ(askedTexts().last(), serverError(13, str(162)));
    EXPECT_TRUE(page.IsPageModified());

    // A list that could not be read again is not saved over the vault's.
    m_server.State().InjectError(1044, 13, 1);
    page.OnSetActive();
    EXPECT_EQ(askedTexts().last(), serverError(13, str(163)));
    EXPECT_EQ(page.Names(), QStringList({"Cost", "Material", "Finish"}));
    EXPECT_TRUE(page.IsOffline());
    EXPECT_FALSE(page.IsPageModified());
    EXPECT_FALSE(page.Save());
    // A successful reload shows the vault's list again without Finish.
    page.OnSetActive();
    EXPECT_FALSE(page.IsOffline());
    EXPECT_EQ(page.Names(), QStringList({"Cost", "Material"}));
}

TEST_F(PropertiesPage, MappingOpensOnlyWhenRegisteredAndAsksAboutChangesFirst)
{
    kestPropertiesPP& page = open();
    // Mapping is off while no opener is registered. It is checked again on each activation.
    EXPECT_FALSE(page.GetDlgItem(kMapping)->isEnabled());
    int opened = 0;
    SetMapPropertiesOpener([&](QWidget* from) {
        EXPECT_EQ(from, m_page.get());
        ++opened;
        return IDOK;
    });
    page.OnSetActive();
    EXPECT_TRUE(page.GetDlgItem(kMapping)->isEnabled());

    add("Finish");
    // With unsaved edits, mapping first asks the leave question. Cancel opens nothing and keeps
    // the edits.
    answers = {IDCANCEL};
    page.GetDlgItemAs<QAbstractButton>(kMapping)->click();
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(page.IsPageModified());

    // No discards the edits, reloads the vault's list, and then opens the dialog.
    answers = {IDNO};
    page.GetDlgItemAs<QAbstractButton>(kMapping)->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(askedTexts(), QStringList({str(147), str(147)}));
    EXPECT_EQ(page.Names(), QStringList({"Cost", "Material"}));
    EXPECT_FALSE(page.IsPageModified());
}

} // namespace properties_page
