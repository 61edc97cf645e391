// The users and groups page against the test vault: what it shows, the
// commands on users and groups, the membership save and its question, and
// what reaches the connections when the administrator changes their own
// account.

#include "app/controls/kestCListCtrl.h"
#include "app/kestContactingServerDialog.h"
#include "app/kestRequestWait.h"
#include "pages/server/kestUsersGroupsPP.h"
#include "pages/server/kestWorkflowPP.h"
#include "pages_server/PagesFixture.h"

#include <QElapsedTimer>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

class UsersPage : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        TestVaultState& vault = m_server.State();
        for (const char* name : {"dora", "bob", "Carl"})
            ASSERT_EQ(vault.AddUser(name, "pw"), 0);
        setRecord("bob", "Bob Ray", "bob@example.org", "", "");
        setRecord("Carl", "Carl Day", "", "night shift", "A*", "Material");
        setRecord("dora", "", "", "", "", "Finish"); // a filter without its text shows nothing
        // The server's order, which the page keeps.
        for (const char* group : {"Design", "Build", "Audit"})
            ASSERT_EQ(vault.AddGroup(group), 0);
        ASSERT_EQ(vault.SetGroupMembers("Design", {"bob", "dora"}, {}), 0);
        ASSERT_EQ(vault.SetGroupMembers("Build", {"bob"}, {"Design"}), 0);
        ASSERT_EQ(vault.SetGroupMembers("Audit", {"bob", "Carl"}, {}), 0);
    }

    void setRecord(const QString& name, const QString& display, const QString& email, const QString& comment,
                   const QString& text, const QString& filter = QString())
    {
        TestVaultUserInfo info;
        info.UserName = name;
        info.DisplayName = display;
        info.Email = email;
        info.Comment = comment;
        info.CustomPropertyString = text;
        info.CustomPropertyFilter = filter;
        ASSERT_EQ(m_server.State().SetUserInfo(info), 0);
    }

    kestUsersGroupsPP& open()
    {
        m_page = std::make_unique<kestUsersGroupsPP>();
        EXPECT_TRUE(m_page->Create());
        m_page->OnSetActive();
        return *m_page;
    }
    kestCListCtrl* users() const { return m_page->GetDlgItemAs<kestCListCtrl>(1207); }
    kestCListCtrl* members() const { return m_page->GetDlgItemAs<kestCListCtrl>(1060); }
    QComboBox* groups() const { return m_page->GetDlgItemAs<QComboBox>(1011); }

    QStringList column(kestCListCtrl* list, int column) const
    {
        QStringList texts;
        for (int row = 0; row < list->GetItemCount(); ++row)
            texts.append(list->GetItemText(row, column));
        return texts;
    }
    QStringList checkedMembers() const
    {
        QStringList names;
        for (int row = 0; row < members()->GetItemCount(); ++row)
            if (members()->GetCheck(row))
                names.append(members()->GetItemText(row, 0));
        return names;
    }
    QStringList comboTexts() const
    {
        QStringList texts;
        for (int i = 0; i < groups()->count(); ++i)
            texts.append(groups()->itemText(i));
        return texts;
    }
    void selectUser(const QString& name)
    {
        const int row = users()->FindItemByText(name);
        ASSERT_GE(row, 0) << name.toStdString();
        users()->selectionModel()->select(users()->model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_page->OnUsersClick();
    }
    void check(const QString& name, bool on)
    {
        members()->SetCheck(members()->FindItemByText(name), on);
    }
    QStringList vaultMembers(const QString& group)
    {
        QStringList members, second;
        m_server.State().GetGroupMembers(group, &members, &second);
        return members;
    }
    bool saveEnabled() const { return m_page->GetDlgItem(1042)->isEnabled(); }
    // Clicks the command's button; a dialog the command opens is cancelled.
    // Whether one opened.
    bool clickCancellingItsDialog(int command)
    {
        bool opened = false;
        m_modal.answerNext<CDialog>(
            [&opened](CDialog* d) {
                opened = true;
                d->OnCmdMsg(IDCANCEL);
            },
            true);
        m_page->GetDlgItemAs<QPushButton>(command)->click();
        m_modal.dropOptional();
        return opened;
    }

    // Adds count users, each with a display name of its own; returns every
    // user's name in the page's order.
    QStringList addNumberedUsers(int count)
    {
        QStringList names = {"ann", "bob", "Carl", "dora"};
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("user%1").arg(i, 3, 10, QLatin1Char('0'));
            EXPECT_EQ(m_server.State().AddUser(name, "pw"), 0);
            setRecord(name, "Shown " + name, "", "", "");
            names.append(name);
        }
        return names;
    }
    // Runs action about every 20 ms once the waiting window is up, until the
    // load on the page ends.
    void reloadWhileWaiting(const std::function<void(kestContactingServerDialog*)>& action)
    {
        QTimer tick;
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            kestContactingServerDialog* window = app.GetRequestWait()->Window();
            if (window && window->isVisible())
                action(window);
        });
        tick.start();
        m_page->OnSetActive();
    }

    std::unique_ptr<kestUsersGroupsPP> m_page;
};

TEST_F(UsersPage, ShowsUsersSortedWithTheirTextsAndTheFirstGroupsMembers)
{
    open();
    EXPECT_EQ(column(users(), 0), QStringList({"ann", "bob", "Carl", "dora"}));
    EXPECT_EQ(column(users(), 1), QStringList({"", "Bob Ray", "Carl Day", ""}));
    EXPECT_EQ(column(users(), 2), QStringList({"", "bob@example.org", "", ""}));
    EXPECT_EQ(column(users(), 3), QStringList({"", "", "night shift", ""}));
    EXPECT_EQ(column(users(), 4), QStringList({"", "", "A*/Material", ""}));
    EXPECT_EQ(comboTexts(), QStringList({"Design", "Build", "Audit"}));
    EXPECT_EQ(m_page->GetChosenGroup(), "Design");
    EXPECT_EQ(checkedMembers(), QStringList({"bob", "dora"}));
    EXPECT_EQ(column(members(), 1), QStringList({"", "Design, Build, Audit", "Audit", "Design"}));
    EXPECT_FALSE(saveEnabled());
    EXPECT_FALSE(m_page->GetDlgItem(1021)->isEnabled());
    selectUser("bob");
    EXPECT_TRUE(m_page->GetDlgItem(1021)->isEnabled());
    EXPECT_FALSE(SaveScreenshot(m_page.get(), "page-722").isEmpty());
}

TEST_F(UsersPage, AnUnreadableRecordEndsTheFillAndSkipsTheGroups)
{
    m_server.State().InjectError(1053, 23);
    open();
    EXPECT_EQ(column(users(), 0), QStringList({"ann"}));
    EXPECT_EQ(askedTexts(), QStringList({str(319, "ann")}));
    EXPECT_EQ(groups()->count(), 0);
}

// The records are read a few at once, yet each row gets its own and the
// first unreadable one, in the rows' order, ends the fill with the rows before it.
TEST_F(UsersPage, ManyRecordsKeepTheirRowsAndTheFirstUnreadableOneInOrderEndsTheFill)
{
    const QStringList names = addNumberedUsers(60);
    open();
    ASSERT_EQ(column(users(), 0), names);
    for (int row = 4; row < names.size(); ++row)
        EXPECT_EQ(users()->GetItemText(row, 1), "Shown " + names[row]);

    m_server.State().InjectUserInfoError(names[40], 23);
    m_server.State().InjectUserInfoError(names[50], 23);
    asked.clear();
    m_page->OnSetActive();
    EXPECT_EQ(column(users(), 0), names.mid(0, 41));
    EXPECT_EQ(users()->GetItemText(39, 1), "Shown " + names[39]);
    EXPECT_EQ(askedTexts(), QStringList({str(319, names[40])}));
    EXPECT_FALSE(m_page->IsOffline());
}

// One damaged account leaves the rows before it and the commands on users
// and groups usable, so the account can be deleted; only the membership,
// which that load did not read, is neither shown nor saved.
TEST_F(UsersPage, AnUnreadableRecordLeavesThePageUsableForWhatItRead)
{
    open();
    const QList<int> groupPart = {1011, 1022, 1023, 1060};
    auto groupPartUnavailable = [&] {
        QList<int> unavailable = m_page->UnavailableControls();
        std::sort(unavailable.begin(), unavailable.end());
        return unavailable == groupPart;
    };
    m_server.State().InjectUserInfoError("Carl", 23);
    asked.clear();
    m_page->OnSetActive();
    EXPECT_EQ(askedTexts(), QStringList({str(319, "Carl")}));
    EXPECT_EQ(column(users(), 0), QStringList({"ann", "bob", "Carl"}));
    ASSERT_FALSE(m_page->IsOffline());
    EXPECT_FALSE(m_page->WasRead(1053));
    EXPECT_TRUE(groupPartUnavailable());
    for (int id : groupPart)
        EXPECT_FALSE(m_page->GetDlgItem(id)->isEnabled()) << id;
    for (int id : {1019, 1002})
        EXPECT_TRUE(m_page->GetDlgItem(id)->isEnabled()) << id;
    SaveScreenshot(m_page.get(), "users_page_record_unreadable");

    // The membership the load did not read is not sent.
    const QStringList design = vaultMembers("Design");
    m_page->SetPageModified(true);
    m_page->OnCmdMsg(1042);
    EXPECT_EQ(vaultMembers("Design"), design);
    m_page->SetPageModified(false);

    // Renaming a user that was read goes through; the refill stops at the
    // damaged account again and says so.
    selectUser("bob");
    answerNextDialog([](CDialog* d) {
        setText(d, 1024, "Bobby");
        setText(d, 1022, "pw");
        d->OnCmdMsg(IDOK);
    });
    asked.clear();
    m_page->OnCmdMsg(1021);
    EXPECT_TRUE(m_server.State().HasUser("Bobby"));
    EXPECT_EQ(askedTexts(), QStringList({str(319, "Carl")}));
    EXPECT_EQ(column(users(), 0), QStringList({"ann", "Bobby", "Carl"}));

    // A new group is read with the groups: the group part comes back while
    // the user list still ends at the damaged account.
    answerNextDialog([](CDialog* d) {
        setText(d, 1061, "QA");
        d->OnCmdMsg(IDOK);
    });
    m_page->OnCmdMsg(1002);
    EXPECT_EQ(m_page->GetChosenGroup(), "QA");
    EXPECT_TRUE(m_page->UnavailableControls().isEmpty());
    EXPECT_FALSE(m_page->WasRead(1053));
    EXPECT_TRUE(m_page->GetDlgItem(1060)->isEnabled());

    // The damaged account can be deleted, and the page is read whole again.
    selectUser("Carl");
    answers = {IDOK};
    asked.clear();
    m_page->OnCmdMsg(1020);
    EXPECT_FALSE(m_server.State().HasUser("Carl"));
    EXPECT_EQ(askedTexts(), QStringList({str(201, "Carl")}));
    EXPECT_EQ(column(users(), 0), QStringList({"ann", "Bobby", "dora"}));
    EXPECT_TRUE(m_page->WasRead(1053));
    EXPECT_TRUE(m_page->UnavailableControls().isEmpty());
    EXPECT_EQ(m_page->GetChosenGroup(), "QA");
}

// The banner of a list cut at a damaged record names the user it ends at,
// after a command's refill as well; once the list is whole the banner goes.
TEST_F(UsersPage, TheBannerSaysTheListEndsAtTheUnreadableUser)
{
    const QStringList names = addNumberedUsers(8);
    m_server.State().InjectUserInfoError(names[5], 23);
    open();
    ASSERT_EQ(column(users(), 0), names.mid(0, 6));
    auto* banner = m_page->findChild<QLabel*>(QString::number(kestAdminPageBase::kOfflineBannerId));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisibleTo(m_page.get()));
    EXPECT_TRUE(banner->text().startsWith(str(9430))) << banner->text().toStdString();
    EXPECT_TRUE(banner->text().endsWith(str(9620, names[5]))) << banner->text().toStdString();
    SaveScreenshot(m_page.get(), "users_page_list_ends_at_user");

    // A command's refill that stops at the same account says so as well.
    answerNextDialog([](CDialog* d) {
        setText(d, 1020, "newcomer");
        setText(d, 1021, "pw");
        d->OnCmdMsg(IDOK);
    });
    m_page->OnCmdMsg(1019);
    ASSERT_TRUE(m_server.State().HasUser("newcomer"));
    EXPECT_TRUE(banner->text().endsWith(str(9620, names[5]))) << banner->text().toStdString();

    m_server.State().ClearInjectedErrors();
    m_page->OnSetActive();
    EXPECT_EQ(users()->GetItemCount(), names.size() + 1);
    EXPECT_FALSE(banner->isVisibleTo(m_page.get())) << banner->text().toStdString();
}

// After a delete the list is read again with no row selected: Change and
// Delete wait for one, and Change then does nothing.
TEST_F(UsersPage, AfterADeleteTheCommandsOnAUserWaitForASelection)
{
    open();
    selectUser("dora");
    ASSERT_TRUE(m_page->GetDlgItem(1021)->isEnabled());
    ASSERT_TRUE(m_page->GetDlgItem(1020)->isEnabled());
    answers = {IDOK};
    m_page->OnCmdMsg(1020);
    ASSERT_FALSE(m_server.State().HasUser("dora"));
    EXPECT_FALSE(users()->selectionModel()->hasSelection());
    for (int id : {1021, 1020})
        EXPECT_FALSE(m_page->GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(m_page->GetDlgItem(1019)->isEnabled());

    selectUser("bob");
    for (int id : {1021, 1020})
        EXPECT_TRUE(m_page->GetDlgItem(id)->isEnabled()) << id;
}

TEST_F(UsersPage, CancelWhileRecordsAreReadEndsTheFillAtOnceAndQuietly)
{
    open();
    // Every read after the list of names is held unanswered.
    m_server.SetFault(TestVaultServer::Port::Admin, TestVaultFault::hold().afterConnections(1));
    asked.clear();
    QElapsedTimer clock;
    qint64 cancelledAt = -1;
    clock.start();
    // The waiting window may come up for the list already on a busy
    // machine: Cancel is pressed only once a record's read is held.
    reloadWhileWaiting([&](kestContactingServerDialog* window) {
        if (cancelledAt >= 0 || m_server.Held() == 0)
            return;
        cancelledAt = clock.elapsed();
        window->GetDlgItemAs<QPushButton>(IDCANCEL)->click();
    });
    ASSERT_GE(cancelledAt, 0);
    // Counted from the Cancel; the held reads would wait until the server stops.
    EXPECT_LT(clock.elapsed() - cancelledAt, 10000);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(app.IsServerGone());
    EXPECT_EQ(column(users(), 0), QStringList({"ann"}));
    EXPECT_TRUE(m_page->IsOffline());
}

TEST_F(UsersPage, AServerStoppedWhileRecordsAreReadIsSaidOnceAndKeepsTheRowsBefore)
{
    const QStringList names = addNumberedUsers(60);
    open();
    // The list and twenty records come; the rest wait until the server stops.
    m_server.SetFault(TestVaultServer::Port::Admin, TestVaultFault::hold().afterConnections(21));
    asked.clear();
    // The waiting window may come up for the list already on a busy
    // machine: the server stops only once a record's read is held.
    reloadWhileWaiting([&](kestContactingServerDialog*) {
        if (m_server.Held() > 0)
            m_server.Stop();
    });
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].type, unsigned(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
    EXPECT_TRUE(app.IsServerGone());
    const QStringList shown = column(users(), 0);
    EXPECT_GE(shown.size(), 1);
    EXPECT_LT(shown.size(), names.size());
    EXPECT_EQ(shown, names.mid(0, shown.size()));
    EXPECT_TRUE(m_page->IsOffline());
}

// A list the server refuses leaves only what it fills unavailable and the
// page goes on; the chosen group's membership, sent whole, is not written
// unless it was read whole. A lost connection takes the page offline.
TEST_F(UsersPage, ARefusedReadLeavesWhatItFillsUnavailableAndUnwritten)
{
    struct Case
    {
        int request;
        int reply;
        unsigned int context;
        QStringList users;
        QList<int> unavailable; // empty: the page is offline
    };
    const QStringList all = {"ann", "bob", "Carl", "dora"};
    const QList<Case> cases = {
        {1002, 13, 143, {}, {1060, 1207}},
        {1003, 13, 142, all, {1011, 1022, 1023, 1060}},
        {1004, 13, 208, all, {1060}},
        {1003, 41, 0, all, {}},
    };
    const QStringList design = vaultMembers("Design");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        SCOPED_TRACE(c.reply);
        app.ClearServerGone();
        m_server.State().InjectError(c.request, c.reply, 1);
        asked.clear();
        open();
        ASSERT_EQ(asked.size(), 1);
        if (c.context) {
            EXPECT_EQ(asked[0].text, serverError(c.reply, str(c.context)));
        }
        EXPECT_EQ(column(users(), 0), c.users);
        EXPECT_TRUE(checkedMembers().isEmpty());
        EXPECT_EQ(m_page->IsOffline(), c.unavailable.isEmpty());
        QList<int> unavailable = m_page->UnavailableControls();
        std::sort(unavailable.begin(), unavailable.end());
        EXPECT_EQ(unavailable, c.unavailable);
        for (int id : c.unavailable)
            EXPECT_FALSE(m_page->GetDlgItem(id)->isEnabled()) << id;
        // Adding a user or a group needs none of the lists.
        EXPECT_EQ(m_page->GetDlgItem(1019)->isEnabled(), !c.unavailable.isEmpty());
        EXPECT_EQ(m_page->GetDlgItem(1002)->isEnabled(), !c.unavailable.isEmpty());
        if (c.request == 1004)
            SaveScreenshot(m_page.get(), "users_page_members_unavailable");
        m_page->SetPageModified(true);
        asked.clear();
        m_page->OnCmdMsg(1042);
        EXPECT_EQ(vaultMembers("Design"), design);
        if (!c.unavailable.isEmpty()) {
            ASSERT_EQ(asked.size(), 1);
            // With no group chosen there is no membership to send at all.
            EXPECT_EQ(asked[0].text, str(c.request == 1003 ? 205 : 9431));
        }
        m_page->SetPageModified(false);
    }
    app.ClearServerGone();
    m_page->OnSetActive();
    EXPECT_FALSE(m_page->IsOffline());
    EXPECT_TRUE(m_page->UnavailableControls().isEmpty());
    EXPECT_TRUE(m_page->GetDlgItem(1060)->isEnabled());
    EXPECT_EQ(checkedMembers(), QStringList({"bob", "dora"}));

    // Read again fetches the user list the failed load could not show.
    m_server.State().InjectError(1002, 13, 1);
    m_page->OnSetActive();
    ASSERT_FALSE(m_page->WasRead(1002));
    ASSERT_EQ(m_server.State().AddUser("erin", "pw"), 0);
    m_page->OnCmdMsg(kestAdminPageBase::kReadAgainButtonId);
    EXPECT_TRUE(m_page->WasRead(1002));
    EXPECT_EQ(column(users(), 0), QStringList({"ann", "bob", "Carl", "dora", "erin"}));
}

TEST_F(UsersPage, MembershipIsSavedForTheChosenGroupOnly)
{
    open();
    check("Carl", true);
    EXPECT_TRUE(m_page->IsPageModified());
    EXPECT_TRUE(saveEnabled());
    m_page->OnCmdMsg(1042);
    EXPECT_EQ(vaultMembers("Design"), QStringList({"bob", "Carl", "dora"}));
    EXPECT_EQ(vaultMembers("Build"), QStringList({"bob"}));
    EXPECT_FALSE(m_page->IsPageModified());
    EXPECT_TRUE(column(members(), 1)[2].startsWith("Design"));
}

TEST_F(UsersPage, ChangingTheGroupWhileModifiedAsksFirst)
{
    open();
    check("ann", true);
    // Cancel, and Yes with a failing save, put the old group back.
    m_server.State().InjectError(1015, 13, 1);
    for (int answer : {IDCANCEL, IDYES}) {
        answers = {answer};
        groups()->setCurrentIndex(1);
        EXPECT_EQ(groups()->currentIndex(), 0);
        EXPECT_EQ(m_page->GetChosenGroup(), "Design");
        EXPECT_TRUE(m_page->IsPageModified());
    }
    EXPECT_EQ(vaultMembers("Design"), QStringList({"bob", "dora"}));
    // No drops the edit and shows the new group.
    answers = {IDNO};
    groups()->setCurrentIndex(2);
    EXPECT_EQ(m_page->GetChosenGroup(), "Audit");
    EXPECT_EQ(checkedMembers(), QStringList({"bob", "Carl"}));
    EXPECT_FALSE(m_page->IsPageModified());
}

TEST_F(UsersPage, TheChosenGroupIsKeptByNameAcrossReloads)
{
    open();
    groups()->setCurrentIndex(1);
    ASSERT_EQ(m_page->GetChosenGroup(), "Build");
    ASSERT_EQ(m_server.State().RenameGroup("Build", "BUILD"), 0);
    m_page->OnSetActive();
    EXPECT_EQ(m_page->GetChosenGroup(), "BUILD");
    ASSERT_EQ(m_server.State().DeleteGroup("BUILD"), 0);
    m_page->OnSetActive();
    EXPECT_EQ(m_page->GetChosenGroup(), "Design");
}

TEST_F(UsersPage, DoubleClickTogglesARowAndBesideTheRowsNothing)
{
    open();
    m_page->OnMembersDblClk(-1);
    EXPECT_EQ(checkedMembers(), QStringList({"bob", "dora"}));
    EXPECT_FALSE(m_page->IsPageModified());
    m_page->OnMembersDblClk(members()->FindItemByText("bob"));
    EXPECT_EQ(checkedMembers(), QStringList({"dora"}));
    EXPECT_TRUE(m_page->IsPageModified());
}

TEST_F(UsersPage, ContextMenuChecksAndUnchecksEveryRow)
{
    open();
    QList<unsigned int> offered;
    unsigned int choice = 32771;
    m_page->SetMenuTracker([&](CMenu& menu, const QPoint&) {
        for (int i = 0; i < menu.GetMenuItemCount(); ++i)
            offered.append(unsigned(menu.GetMenuItemID(i)));
        return choice;
    });
    m_page->OnMembersRightClick(QPoint(5, 5));
    EXPECT_EQ(offered, QList<unsigned int>({32771, 32772}));
    EXPECT_EQ(checkedMembers().size(), 4);
    EXPECT_TRUE(m_page->IsPageModified());
    choice = 32772;
    m_page->OnMembersRightClick(QPoint(5, 5));
    EXPECT_TRUE(checkedMembers().isEmpty());
}

TEST_F(UsersPage, AddUserWritesTheRecordAndRoutesRefusals)
{
    open();
    auto fill = [](const QString& name) {
        return [name](CDialog* d) {
            setText(d, 1020, name);
            setText(d, 1021, "pw2");
            setText(d, 1204, "Erin Lo");
            d->OnCmdMsg(1374);
            setText(d, 1379, "B*");
            chooseText(d, 1375, "Material");
            d->OnCmdMsg(IDOK);
        };
    };
    ASSERT_EQ(m_server.State().SetCustPropDefs({}), 0);
    TestVaultCustPropDef material;
    material.Name = "Material";
    ASSERT_EQ(m_server.State().SetCustPropDefs({material}), 0);
    answerNextDialog(fill("erin"));
    m_page->OnAddUser();
    TestVaultState::User erin;
    ASSERT_TRUE(m_server.State().FindUser("erin", &erin));
    EXPECT_EQ(erin.Password, "pw2");
    EXPECT_EQ(erin.DisplayName, "Erin Lo");
    EXPECT_EQ(erin.CustomPropertyString, "B*");
    EXPECT_EQ(erin.CustomPropertyFilter, "Material");
    EXPECT_EQ(column(users(), 0), QStringList({"ann", "bob", "Carl", "dora", "erin"}));

    struct Refusal
    {
        QString name;
        int injected;
        int reply;
        unsigned int context;
    };
    for (const Refusal& r : {Refusal{"BOB", 0, 32, 195}, Refusal{"fay", 35, 35, 195}, Refusal{"fay", 13, 13, 196}}) {
        if (r.injected)
            m_server.State().InjectError(1010, r.injected, 1);
        asked.clear();
        answerNextDialog(fill(r.name));
        // The refused dialog comes back with everything typed.
        QStringList reopened;
        answerNextDialog([&reopened](CDialog* d) {
            for (int id : {1020, 1021, 1204, 1379})
                reopened << d->GetDlgItemText(id);
            reopened << d->GetDlgItemAs<QComboBox>(1375)->currentText();
            d->OnCmdMsg(IDCANCEL);
        });
        m_page->OnAddUser();
        EXPECT_EQ(askedTexts(), QStringList({serverError(r.reply, str(r.context, r.name))}));
        EXPECT_EQ(reopened, QStringList({r.name, "pw2", "Erin Lo", "B*", "Material"}));
    }
    EXPECT_FALSE(m_server.State().HasUser("fay"));
}

TEST_F(UsersPage, EditRenamesAndWritesTheRecord)
{
    open();
    selectUser("bob");
    answerNextDialog([](CDialog* d) {
        setText(d, 1024, "Bobby");
        setText(d, 1021 + 1, "pw");
        setText(d, 1027, "bobby@example.org");
        d->OnCmdMsg(IDOK);
    });
    m_page->OnEditUser();
    EXPECT_FALSE(m_server.State().HasUser("bob"));
    TestVaultState::User bobby;
    ASSERT_TRUE(m_server.State().FindUser("Bobby", &bobby));
    EXPECT_EQ(bobby.Email, "bobby@example.org");
    EXPECT_EQ(vaultMembers("Build"), QStringList({"Bobby"}));
    EXPECT_EQ(column(users(), 0), QStringList({"ann", "Bobby", "Carl", "dora"}));

    // A change of letter case alone is a rename; refusals are routed.
    struct Refusal
    {
        int reply;
        QString text;
    };
    for (const Refusal& r : {Refusal{35, str(195, "BOBBY").trimmed()}, Refusal{13, serverError(13, str(199, "BOBBY"))}}) {
        selectUser("Bobby");
        m_server.State().InjectError(1011, r.reply, 1);
        asked.clear();
        answerNextDialog([](CDialog* d) {
            setText(d, 1024, "BOBBY");
            setText(d, 1022, "pw");
            setText(d, 1026, "Bob B.");
            setText(d, 1028, "typed before the refusal");
            d->OnCmdMsg(IDOK);
        });
        // A refused name brings the dialog back with everything typed.
        QStringList reopened;
        if (r.reply == 35)
            answerNextDialog([&reopened](CDialog* d) {
                for (int id : {1024, 1026, 1027, 1028})
                    reopened << d->GetDlgItemText(id);
                d->OnCmdMsg(IDCANCEL);
            });
        m_page->OnEditUser();
        EXPECT_EQ(askedTexts(), QStringList({r.text}));
        if (r.reply == 35) {
            EXPECT_EQ(reopened, QStringList({"BOBBY", "Bob B.", "bobby@example.org", "typed before the refusal"}));
        }
        TestVaultState::User unchanged;
        ASSERT_TRUE(m_server.State().FindUser("Bobby", &unchanged));
        EXPECT_NE(unchanged.DisplayName, "Bob B.");
    }
    selectUser("Bobby");
    answerNextDialog([](CDialog* d) {
        setText(d, 1024, "BOBBY");
        setText(d, 1022, "pw");
        d->OnCmdMsg(IDOK);
    });
    m_page->OnEditUser();
    EXPECT_TRUE(m_server.State().FindUser("BOBBY", &bobby));
    EXPECT_EQ(bobby.Name, "BOBBY");
}

// Every command on users and groups reads the groups again when it ends: a
// tick not yet saved is saved or dropped first, as the user answers, or kept
// with the command not run.
TEST_F(UsersPage, ACommandOnUsersOrGroupsAsksFirstAboutAnUnsavedMembership)
{
    struct Case
    {
        const char* name;
        int answer;
        bool saveFails;
        bool runs;           // the command's dialog opens
        bool stillModified;  // the tick is kept, unsaved
        QStringList inVault; // the members of Design afterwards
    };
    const Case cases[] = {
        {"CancelKeepsTheTick", IDCANCEL, false, false, true, {"bob", "dora"}},
        {"NoDropsTheTick", IDNO, false, true, false, {"bob", "dora"}},
        {"YesSavesTheTick", IDYES, false, true, false, {"bob", "Carl", "dora"}},
        {"YesWithAFailedSaveKeepsTheTick", IDYES, true, false, true, {"bob", "dora"}},
    };
    // Deleting asks its own question: that it is asked shows the command ran.
    const QHash<int, QString> deleteQuestion = {{1020, str(201, "dora")}, {1022, str(206, "Design")}};
    for (const int command : {1019, 1021, 1020, 1023, 1022}) {
        for (const Case& c : cases) {
            const std::string where = std::to_string(command) + " " + c.name;
            ASSERT_EQ(m_server.State().SetGroupMembers("Design", {"bob", "dora"}, {}), 0);
            open();
            selectUser("dora");
            check("Carl", true);
            ASSERT_TRUE(m_page->IsPageModified());
            if (c.saveFails)
                m_server.State().InjectError(1015, 13, 1);
            answers = {c.answer, IDCANCEL};
            asked.clear();
            bool opened = clickCancellingItsDialog(command);

            ASSERT_FALSE(asked.isEmpty()) << where;
            EXPECT_EQ(asked[0].text, str(147)) << where;
            if (deleteQuestion.contains(command))
                opened = std::any_of(asked.begin(), asked.end(),
                                     [&](const auto& box) { return box.text == deleteQuestion[command]; });
            EXPECT_EQ(opened, c.runs) << where;
            EXPECT_EQ(m_page->IsPageModified(), c.stillModified) << where;
            EXPECT_EQ(saveEnabled(), c.stillModified) << where;
            EXPECT_EQ(checkedMembers(), c.stillModified ? QStringList({"bob", "Carl", "dora"}) : c.inVault) << where;
            EXPECT_EQ(vaultMembers("Design"), c.inVault) << where;
        }
    }
}

// The read after the membership question may fail: a command then acts only
// on what the page still holds. Refused groups leave no group chosen, so no
// group command runs (it would name the group ""); the users are still held.
// A server gone takes the page offline, and no command runs at all.
TEST_F(UsersPage, ACommandActsOnlyOnWhatTheReadAfterTheMembershipQuestionLeft)
{
    struct Case
    {
        int command;
        int reply; // of the groups' read after the question
        bool runs;
    };
    const QList<Case> cases = {
        {1023, 13, false}, {1022, 13, false}, {1021, 13, true},  {1020, 13, true},
        {1023, 41, false}, {1022, 41, false}, {1021, 41, false}, {1020, 41, false},
    };
    // Deleting asks its own question: that it is asked shows the command ran.
    const QHash<int, QString> question = {{1020, str(201, "dora")}, {1022, str(206, "Design")}};
    // What the commands would send: rename and delete of users and groups.
    const QList<int> changes = {1011, 1012, 1016, 1039};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SCOPED_TRACE(c.reply);
        app.ClearServerGone();
        open();
        selectUser("dora");
        check("Carl", true);
        m_server.State().InjectError(1003, c.reply, 1);
        // No to the membership question, then the failure's box; a question
        // of the command is refused where it may run, else taken.
        answers = {IDNO, IDCANCEL, c.runs ? IDCANCEL : IDOK};
        asked.clear();
        clearRequests();
        bool opened = clickCancellingItsDialog(c.command);

        ASSERT_GE(asked.size(), 2);
        EXPECT_EQ(asked[0].text, str(147));
        const QStringList texts = askedTexts();
        if (question.contains(c.command))
            opened = texts.contains(question[c.command]);
        EXPECT_EQ(opened, c.runs);
        EXPECT_EQ(asked.size(), c.runs && question.contains(c.command) ? 3 : 2) << texts.join(" | ").toStdString();
        for (int request : requests())
            EXPECT_FALSE(changes.contains(request)) << request;
        EXPECT_EQ(m_server.State().Groups(), QStringList({"Design", "Build", "Audit"}));
        EXPECT_EQ(vaultMembers("Design"), QStringList({"bob", "dora"}));
    }
}

// Read again fills the group box while the page loads: the commands on a
// group then follow the group it shows, with no other pick needed, whether
// the read before left the groups unavailable or the page offline.
TEST_F(UsersPage, AfterReadAgainTheGroupCommandsFollowTheGroupShown)
{
    for (const int reply : {13, 41}) {
        SCOPED_TRACE(reply);
        app.ClearServerGone();
        m_server.State().InjectError(1003, reply, 1);
        open();
        ASSERT_EQ(m_page->IsOffline(), reply == 41);
        for (int id : {1023, 1022})
            EXPECT_FALSE(m_page->GetDlgItem(id)->isEnabled()) << id;
        m_page->OnCmdMsg(kestAdminPageBase::kReadAgainButtonId);
        ASSERT_FALSE(m_page->IsOffline());
        EXPECT_EQ(groups()->currentText(), "Design");
        EXPECT_EQ(m_page->GetChosenGroup(), "Design");
        for (int id : {1023, 1022})
            EXPECT_TRUE(m_page->GetDlgItem(id)->isEnabled()) << id;
        if (reply == 41)
            SaveScreenshot(m_page.get(), "users_page_after_read_again");
    }
}

// A tick the user chose not to save is dropped even when the read after the
// question fails: the page, offline or with the groups unavailable, shows the
// members the vault holds, not the tick.
TEST_F(UsersPage, ATickNotSavedIsGoneWhenTheReadAfterItFails)
{
    struct Case
    {
        int command; // add user, add group
        int reply;   // of the groups' read after the question
    };
    const QList<Case> cases = {{1019, 41}, {1002, 41}, {1019, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SCOPED_TRACE(c.reply);
        app.ClearServerGone();
        open();
        check("Carl", true);
        ASSERT_TRUE(m_page->IsPageModified());
        m_server.State().InjectError(1003, c.reply, 1);
        answers = {IDNO, IDCANCEL, IDCANCEL};
        asked.clear();
        clickCancellingItsDialog(c.command);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked[0].text, str(147));
        EXPECT_EQ(m_page->IsOffline(), c.reply == 41);
        EXPECT_FALSE(m_page->IsPageModified());
        EXPECT_EQ(checkedMembers(), QStringList({"bob", "dora"}));
        EXPECT_EQ(vaultMembers("Design"), QStringList({"bob", "dora"}));
        if (c.command == 1019 && c.reply == 41)
            SaveScreenshot(m_page.get(), "users_page_offline_after_dropped_tick");
    }
}

TEST_F(UsersPage, OwnRenameAndPasswordReachBothConnections)
{
    m_server.State().SetUserInfoSendsPassword(true);
    open();
    selectUser("ann");
    answerNextDialog([](CDialog* d) {
        EXPECT_EQ(d->GetDlgItemText(1022), "pw");
        setText(d, 1024, "Anna");
        setText(d, 1022, "newpw");
        d->OnCmdMsg(IDOK);
    });
    m_page->OnEditUser();
    EXPECT_EQ(app.m_adminConnection.GetUserName(), "Anna");
    EXPECT_EQ(app.m_adminConnection.GetPassword(), "newpw");
    EXPECT_EQ(app.m_connection.GetHeader().m_user, "Anna");
    EXPECT_EQ(app.m_connection.GetHeader().m_password, "newpw");
    // The server hears the new login on the next request.
    QStringList names;
    EXPECT_EQ(app.m_adminConnection.GetUsers(names), 0);
    EXPECT_EQ(column(users(), 0), QStringList({"Anna", "bob", "Carl", "dora"}));

    // A password the server did not store is not taken.
    m_server.State().InjectError(1054, 13, 1);
    selectUser("Anna");
    asked.clear();
    answerNextDialog([](CDialog* d) {
        setText(d, 1022, "other");
        d->OnCmdMsg(IDOK);
    });
    m_page->OnEditUser();
    EXPECT_EQ(askedTexts(), QStringList({str(199, "Anna").trimmed()}));
    EXPECT_EQ(app.m_adminConnection.GetPassword(), "newpw");
    EXPECT_EQ(app.m_connection.GetHeader().m_password, "newpw");
    EXPECT_EQ(app.m_adminConnection.GetUsers(names), 0);
}

TEST_F(UsersPage, DeleteRefusesTheLoggedInAdministratorUnderAnySpelling)
{
    open();
    app.m_adminConnection.SetUserName("ANN");
    selectUser("ann");
    m_page->OnDeleteUser();
    EXPECT_EQ(askedTexts(), QStringList({str(200)}));
    EXPECT_TRUE(m_server.State().HasUser("ann"));

    asked.clear();
    selectUser("dora");
    answers = {IDCANCEL};
    m_page->OnDeleteUser();
    EXPECT_TRUE(m_server.State().HasUser("dora"));
    m_server.State().InjectError(1012, 13, 1);
    m_page->OnDeleteUser();
    EXPECT_EQ(asked.last().text, serverError(13, str(202)));
    m_page->OnDeleteUser();
    EXPECT_FALSE(m_server.State().HasUser("dora"));
    EXPECT_EQ(column(users(), 0), QStringList({"ann", "bob", "Carl"}));
}

TEST_F(UsersPage, GroupsAreAddedRenamedAndDeletedAndTheNewOneChosen)
{
    open();
    answerNextDialog([](CDialog* d) {
        setText(d, 1061, " QA ");
        d->OnCmdMsg(IDOK);
    });
    m_page->OnAddGroup();
    EXPECT_EQ(comboTexts(), QStringList({"Design", "Build", "Audit", "QA"}));
    EXPECT_EQ(m_page->GetChosenGroup(), "QA");

    answerNextDialog([](CDialog* d) {
        setText(d, 1063, "Quality");
        d->OnCmdMsg(IDOK);
    });
    m_page->OnRenameGroup();
    EXPECT_EQ(m_page->GetChosenGroup(), "Quality");

    answers = {IDOK};
    m_page->OnDeleteGroup();
    EXPECT_EQ(comboTexts(), QStringList({"Design", "Build", "Audit"}));
    EXPECT_EQ(m_page->GetChosenGroup(), "Design");
}

TEST_F(UsersPage, GroupRefusalsAreRouted)
{
    open();
    struct Case
    {
        const char* what;
        int request;
        int injected;
        std::function<void()> run;
        QString text;
    };
    auto add = [this](const QString& name) {
        answerNextDialog([name](CDialog* d) {
            setText(d, 1061, name);
            d->OnCmdMsg(IDOK);
        });
        // The refused dialog comes back with the name typed.
        QString reopened;
        answerNextDialog([&reopened](CDialog* d) {
            reopened = d->GetDlgItemText(1061);
            d->OnCmdMsg(IDCANCEL);
        });
        m_page->OnAddGroup();
        EXPECT_EQ(reopened, name);
    };
    auto rename = [this](const QString& name) {
        answerNextDialog([name](CDialog* d) {
            setText(d, 1063, name);
            d->OnCmdMsg(IDOK);
        });
        // A name the vault refuses brings the dialog back with it.
        QString reopened;
        if (name == "Build")
            answerNextDialog([&reopened](CDialog* d) {
                reopened = d->GetDlgItemText(1063);
                d->OnCmdMsg(IDCANCEL);
            });
        m_page->OnRenameGroup();
        if (name == "Build") {
            EXPECT_EQ(reopened, name);
        }
    };
    const QList<Case> cases = {
        {"add taken", 0, 0, [&] { add("design"); }, str(203, "design")},
        {"add other", 1033, 13, [&] { add("QA"); }, serverError(13, str(204, "QA"))},
        {"rename taken", 0, 0, [&] { rename("Build"); }, str(210, "Build")},
        {"rename other", 1039, 13, [&] { rename("QA"); }, serverError(13, str(211, "Design"))},
        {"delete", 1016, 13, [&] {
             answers = {IDOK};
             m_page->OnDeleteGroup();
         }, serverError(13, str(207))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.request)
            m_server.State().InjectError(c.request, c.injected, 1);
        asked.clear();
        c.run();
        EXPECT_EQ(asked.last().text, c.text);
        EXPECT_EQ(comboTexts(), QStringList({"Design", "Build", "Audit"}));
    }
}

TEST_F(UsersPage, AVaultWithoutGroupsStillAddsOne)
{
    for (const char* group : {"Design", "Build", "Audit"})
        ASSERT_EQ(m_server.State().DeleteGroup(group), 0);
    open();
    EXPECT_EQ(groups()->count(), 0);
    EXPECT_EQ(members()->GetItemCount(), 0);
    EXPECT_FALSE(m_page->GetDlgItem(1023)->isEnabled());
    EXPECT_FALSE(m_page->GetDlgItem(1022)->isEnabled());
    m_page->OnRenameGroup();
    m_page->OnCmdMsg(1042);
    EXPECT_EQ(askedTexts(), QStringList({str(205), str(205)}));
    EXPECT_EQ(asked[0].type & MB_ICONMASK, unsigned(MB_ICONINFORMATION));
    EXPECT_EQ(asked[1].type & MB_ICONMASK, unsigned(MB_ICONWARNING));
    answerNextDialog([](CDialog* d) {
        setText(d, 1061, "First");
        d->OnCmdMsg(IDOK);
    });
    m_page->OnAddGroup();
    EXPECT_EQ(m_page->GetChosenGroup(), "First");
    EXPECT_TRUE(m_page->GetDlgItem(1022)->isEnabled());
}

TEST_F(UsersPage, LeavingWithUnsavedMembershipAsks)
{
    open();
    check("Carl", true);
    // Escape closes as the Close button does: the question comes first.
    answers = {IDCANCEL};
    QTest::keyClick(m_page.get(), Qt::Key_Escape);
    EXPECT_EQ(askedTexts(), QStringList({str(147)}));
    answers = {IDCANCEL};
    EXPECT_FALSE(m_page->OnKillActive());
    answers = {IDYES};
    EXPECT_TRUE(m_page->OnKillActive());
    EXPECT_EQ(vaultMembers("Design"), QStringList({"bob", "Carl", "dora"}));
    asked.clear();
    EXPECT_TRUE(m_page->OnQueryCancel());
    EXPECT_TRUE(asked.isEmpty());
}

} // namespace

namespace {

TEST_F(UsersPage, ABrokenConnectionIsReportedAndNothingHangs)
{
    // Every reply stops after two bytes: each read ends with a code, not a wait.
    m_server.SetFault(TestVaultServer::Port::Admin, TestVaultFault::truncateReply(2));
    // The first failed read ends the load: one message, the page offline.
    open();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.endsWith(str(143)));
    EXPECT_EQ(users()->GetItemCount(), 0);
    EXPECT_TRUE(m_page->IsOffline());

    kestWorkflowPP workflow;
    asked.clear();
    ASSERT_TRUE(workflow.Create());
    // A broken positional stream is a server gone: said once, with Retry.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].type, unsigned(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
    EXPECT_TRUE(app.IsServerGone());
}

TEST_F(UsersPage, AServerGoneWhileAUserIsReadIsSaidOnceAndHoldsTheRestBack)
{
    open();
    m_server.State().InjectError(1053, 44, 1);
    asked.clear();
    m_page->OnSetActive();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].type, unsigned(MB_RETRYCANCEL | MB_ICONEXCLAMATION));
    EXPECT_TRUE(app.IsServerGone());
    asked.clear();
    m_page->OnSetActive();
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(UsersPage, TheLongestNamesTheServerTakesLeaveThePageItsWidth)
{
    open();
    const int before = m_page->minimumSizeHint().width();
    const QString longName(64, QLatin1Char('w'));
    ASSERT_EQ(m_server.State().AddUser(longName, "pw"), 0);
    ASSERT_EQ(m_server.State().AddGroup(longName), 0);
    m_page->OnSetActive();
    EXPECT_EQ(m_page->minimumSizeHint().width(), before);
    EXPECT_LE(m_page->sizeHint().width(), before * 2);
}

} // namespace
