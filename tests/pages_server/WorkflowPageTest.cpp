// The workflow page against the test vault: what a load shows of every rule
// kind, what a save writes, the rule controls, the access list with its
// inherited marks, the status list and its renumbering, and the failures.

#include "app/controls/kestCListCtrl.h"
#include "model/kestStatusInfo.h"
#include "pages/server/kestWorkflowPP.h"
#include "pages_server/PagesFixture.h"
#include "testvault/TestVaultWorkflow.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

TestVaultStatusRule rule(qint32 type)
{
    return TestVaultStatusRule::Of(type);
}
TestVaultStatusRule textRule(qint32 type, const QString& text, qint32 behavior = 0)
{
    return TestVaultStatusRule::Of(type, text, behavior);
}
TestVaultStatusRule accessRule(qint32 read, const QStringList& readNames, qint32 write, const QStringList& writeNames)
{
    TestVaultStatusRule r = rule(5);
    r.ReadRestriction = read;
    r.ReadExceptions = readNames;
    r.WriteRestriction = write;
    r.WriteExceptions = writeNames;
    return r;
}
TestVaultStatusRule allowRule(std::array<qint32, 4> allow)
{
    TestVaultStatusRule r = rule(1);
    std::copy(allow.begin(), allow.end(), r.Allow);
    return r;
}
TestVaultStatusRule subsequentRule(qint32 allowed)
{
    TestVaultStatusRule r = rule(6);
    r.Allowed = allowed;
    return r;
}

QList<qint32> ruleTypes(const TestVaultStatusItem& item)
{
    QList<qint32> types;
    for (const TestVaultStatusRule& r : item.Rules)
        types.append(r.Type);
    return types;
}
const TestVaultStatusRule* findRule(const TestVaultStatusItem& item, qint32 type)
{
    for (const TestVaultStatusRule& r : item.Rules)
        if (r.Type == type)
            return &r;
    return nullptr;
}

class WorkflowPage : public PagesTest
{
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        TestVaultState& vault = m_server.State();
        for (const char* name : {"bob", "carl"})
            ASSERT_EQ(vault.AddUser(name, "pw"), 0);
        for (const char* group : {"Design", "Build"})
            ASSERT_EQ(vault.AddGroup(group), 0);
        ASSERT_EQ(vault.SetGroupMembers("Design", {"bob"}, {}), 0);
        ASSERT_EQ(vault.SetGroupMembers("Build", {"bob", "carl"}, {}), 0);
        vault.AddProject("Work");

        TestVaultStatusInfo workflow;
        workflow.Active = 1 | 2;
        workflow.SecurityEnabled = 1;
        workflow.OwnerChange = 0;
        workflow.AdminChange = 1;
        workflow.OnlyAdminsChangePrevRevs = 1;
        workflow.SpecificUserChange = 1;
        workflow.SpecificUser = "build";
        // Every rule kind; write exceptions carried with the flag off.
        workflow.Items.append({"Draft",
                               {textRule(2, "Work"), textRule(3, ""), accessRule(1, {"Design"}, 0, {"carl"}),
                                allowRule({1, 0, 1, 0}), subsequentRule(0), textRule(4, "released", 5),
                                textRule(7, "Review", 5)}});
        // No rule 6; behaviours 1 to 4 of rule 7 show as no change.
        workflow.Items.append({"Review",
                               {textRule(3, "bob"), accessRule(1, {}, 1, {"Build"}), allowRule({1, 1, 1, 1}),
                                textRule(4, "", 2), textRule(7, "", 3)}});
        // An unknown status and an owner who is no user.
        workflow.Items.append({"Released",
                               {textRule(3, "zed"), accessRule(0, {}, 0, {}), allowRule({0, 0, 0, 1}),
                                subsequentRule(1), textRule(4, "Gone", 5), textRule(7, "", 0)}});
        TestVaultWorkflow::Store(vault, workflow);

        TestVaultGlobalSettings settings = vault.GlobalSettings();
        settings.AllowStatusChangeOnCheckIn = 1;
        settings.ValidateRevisionUsingSelectedStatusOnCheckIn = 1;
        vault.SetGlobalSettings(settings);
    }

    kestWorkflowPP& open()
    {
        m_page = std::make_unique<kestWorkflowPP>();
        EXPECT_TRUE(m_page->Create());
        return *m_page;
    }
    TestVaultStatusInfo stored()
    {
        TestVaultStatusInfo info;
        EXPECT_TRUE(TestVaultWorkflow::Stored(m_server.State(), &info));
        return info;
    }
    bool checked(int id) const { return m_page->GetDlgItemAs<QAbstractButton>(id)->isChecked(); }
    bool enabled(int id) const { return m_page->GetDlgItem(id)->isEnabled(); }
    QComboBox* combo(int id) const { return m_page->GetDlgItemAs<QComboBox>(id); }
    kestCListCtrl* access() const { return m_page->GetDlgItemAs<kestCListCtrl>(1217); }
    void select(int position)
    {
        m_page->GetDlgItemAs<QListWidget>(1119)->setCurrentRow(position);
    }
    QStringList comboTexts(int id, int from) const
    {
        QStringList texts;
        for (int i = from; i < combo(id)->count(); ++i)
            texts.append(combo(id)->itemText(i));
        return texts;
    }
    QStringList listTexts() const
    {
        QStringList texts;
        auto* list = m_page->GetDlgItemAs<QListWidget>(1119);
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }
    // The read and write column of a row of the access list.
    QString marks(const QString& name) const
    {
        const int row = access()->FindItemByText(name);
        return access()->GetItemText(row, 1) + "|" + access()->GetItemText(row, 2);
    }
    void setCurrentAccessRow(const QString& name)
    {
        access()->setCurrentIndex(access()->model()->index(access()->FindItemByText(name), 0));
    }
    bool save()
    {
        return m_page->SaveWorkflow();
    }

    std::unique_ptr<kestWorkflowPP> m_page;
};

TEST_F(WorkflowPage, LoadShowsTheWorkflowAndTheFirstStatus)
{
    open();
    EXPECT_EQ(listTexts(), QStringList({"Draft", "Review", "Released"}));
    EXPECT_EQ(comboTexts(1121, 5), listTexts());
    EXPECT_EQ(comboTexts(1461, 1), listTexts());
    EXPECT_EQ(m_page->GetSelectedStatus(), 0);
    EXPECT_TRUE(checked(1133));
    EXPECT_TRUE(checked(1584));
    EXPECT_FALSE(checked(1585));
    EXPECT_TRUE(checked(1134));
    EXPECT_FALSE(checked(1126));
    EXPECT_TRUE(checked(1127));
    EXPECT_TRUE(checked(1551));
    EXPECT_EQ(combo(1120)->currentText(), "Build");
    EXPECT_TRUE(checked(1536));
    EXPECT_TRUE(checked(1561));
    EXPECT_FALSE(checked(1560));
    EXPECT_EQ(m_page->GetDlgItemText(1549), str(698));

    // Draft: owner rule with an empty name, its flags, the status choices.
    EXPECT_EQ(combo(1116)->currentIndex(), 1);
    EXPECT_EQ(QList<bool>({checked(1128), checked(1130), checked(1131), checked(1132)}),
              QList<bool>({true, false, true, false}));
    EXPECT_TRUE(checked(1298));
    EXPECT_EQ(combo(1121)->currentText(), "Released");
    EXPECT_EQ(combo(1461)->currentText(), "Review");
    EXPECT_EQ(m_page->GetDlgItemText(1539), str(102).arg("Draft"));
    // Explicit and inherited marks.
    EXPECT_EQ(marks("Design"), str(462) + "|" + str(463));
    EXPECT_EQ(marks("bob"), str(672) + "|" + str(463));
    // carl's write exception belongs to a side that is not restricted.
    EXPECT_EQ(marks("carl"), str(463) + "|" + str(463));
    EXPECT_EQ(access()->GetItemText(access()->FindItemByText("bob"), 3), "Build, Design"); // groups sorted here
    EXPECT_EQ(access()->GetItemData(access()->FindItemByText("bob")), 1);
    EXPECT_FALSE(enabled(1118));
    EXPECT_FALSE(SaveScreenshot(m_page.get(), "page-723").isEmpty());

    select(1);
    EXPECT_EQ(combo(1116)->currentText(), "bob");
    EXPECT_EQ(combo(1121)->currentIndex(), 2);
    EXPECT_EQ(combo(1461)->currentIndex(), 0);
    EXPECT_FALSE(checked(1298));
    EXPECT_EQ(marks("Build"), str(463) + "|" + str(461));
    EXPECT_EQ(marks("carl"), str(463) + "|" + str(671));
    select(2);
    EXPECT_EQ(combo(1116)->currentIndex(), 0);
    EXPECT_EQ(combo(1121)->currentIndex(), 0);
    EXPECT_FALSE(m_page->IsPageModified());
}

// The vault holds rules in an order of its own, rules missing and names the
// page cannot show: a save without edits writes all of it back as it came,
// after every status was shown.
TEST_F(WorkflowPage, AnUntouchedSaveWritesWhatWasLoaded)
{
    open();
    for (int position : {2, 1, 0})
        select(position);
    TestVaultStatusInfo before = stored();
    ASSERT_TRUE(save());
    // The one changer goes back as the combo shows it, spelled as the group list does.
    before.SpecificUser = "Build";
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(m_server.State().GlobalSettings().ValidateRevisionUsingSelectedStatusOnCheckIn, 1);
}

// The combo of the one user or group allowed to change statuses is what a
// save writes, untouched or not: its first entry is nobody, also when the
// workflow names someone the vault no longer has.
TEST_F(WorkflowPage, TheOneChangerIsSavedAsTheComboShowsIt)
{
    struct Case
    {
        const char* what;
        qint32 change;
        QString user;
        QString shown;
        qint32 savedChange;
        QString savedUser;
    };
    const QList<Case> cases = {
        {"a group in other case", 1, "build", "Build", 1, "Build"},
        {"a user who is gone", 1, "zed", str(268), 0, ""},
        {"a name without the flag", 0, "bob", str(268), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestVaultStatusInfo workflow = stored();
        workflow.SpecificUserChange = c.change;
        workflow.SpecificUser = c.user;
        TestVaultWorkflow::Store(m_server.State(), workflow);
        open();
        EXPECT_EQ(combo(1120)->currentText(), c.shown);
        ASSERT_TRUE(save());
        EXPECT_EQ(stored().SpecificUserChange, c.savedChange);
        EXPECT_EQ(stored().SpecificUser, c.savedUser);
    }
}

// A status that was edited is written from its values: the rules the
// server held keep their places, the missing ones follow in the usual
// order, and what the page cannot show is settled.
TEST_F(WorkflowPage, AnEditedStatusKeepsTheOrderOfItsRules)
{
    TestVaultStatusInfo workflow = stored();
    // Draft's rules in an order of the vault's own.
    std::reverse(workflow.Items[0].Rules.begin(), workflow.Items[0].Rules.end());
    TestVaultWorkflow::Store(m_server.State(), workflow);
    open();
    for (int position : {0, 1, 2}) {
        select(position);
        m_page->GetDlgItemAs<QAbstractButton>(1132)->click();
    }
    ASSERT_TRUE(save());
    const TestVaultStatusInfo after = stored();
    ASSERT_EQ(after.Items.size(), 3);
    EXPECT_EQ(ruleTypes(after.Items[0]), QList<qint32>({7, 4, 6, 1, 5, 3, 2}));
    EXPECT_EQ(ruleTypes(after.Items[1]), QList<qint32>({3, 5, 1, 4, 7, 6}));

    const TestVaultStatusItem& draft = after.Items[0];
    EXPECT_EQ(findRule(draft, 2)->Text, "Work");
    EXPECT_EQ(findRule(draft, 3)->Text, "");
    // The restriction flags stay as they were, with the exceptions they carry.
    EXPECT_EQ(*findRule(draft, 5), accessRule(1, {"Design"}, 0, {"carl"}));
    EXPECT_EQ(findRule(draft, 6)->Allowed, 0);
    EXPECT_EQ(findRule(draft, 4)->Behavior, 5);
    EXPECT_EQ(findRule(draft, 4)->Text, "Released");
    EXPECT_EQ(findRule(draft, 7)->Text, "Review");

    const TestVaultStatusItem& review = after.Items[1];
    EXPECT_EQ(findRule(review, 6)->Allowed, 1); // a status without the rule allows it
    EXPECT_EQ(findRule(review, 4)->Behavior, 2);
    EXPECT_EQ(findRule(review, 7)->Behavior, 0);
    const TestVaultStatusItem& released = after.Items[2];
    EXPECT_EQ(findRule(released, 3)->Text, "zed");
    EXPECT_EQ(findRule(released, 4)->Behavior, 0);
    EXPECT_EQ(findRule(released, 4)->Text, "");
    EXPECT_EQ(*findRule(released, 5), accessRule(0, {}, 0, {}));
}

TEST_F(WorkflowPage, EditsReachTheSavedRules)
{
    open();
    combo(1116)->setCurrentIndex(0);
    m_page->OnOwnerChanged();
    combo(1121)->setCurrentIndex(3);
    m_page->OnCheckInStatusChanged();
    m_page->GetDlgItemAs<QAbstractButton>(1130)->click();
    EXPECT_TRUE(m_page->IsPageModified());
    EXPECT_TRUE(enabled(1118));
    // A write mark set by hand restricts writing as the list shows it; the
    // write list the rule carried unseen does not come back with it.
    m_page->OnAccessListClick(access()->FindItemByText("bob"), 2);
    combo(1120)->setCurrentIndex(0);
    m_page->GetDlgItemAs<QAbstractButton>(1560)->click();
    EXPECT_FALSE(checked(1561));
    EXPECT_EQ(m_page->GetDlgItemText(1549), str(697));
    m_page->OnCmdMsg(1118);
    EXPECT_FALSE(m_page->IsPageModified());

    const TestVaultStatusInfo after = stored();
    const TestVaultStatusItem& draft = after.Items[0];
    EXPECT_EQ(ruleTypes(draft), QList<qint32>({2, 5, 1, 6, 4, 7}));
    EXPECT_EQ(findRule(draft, 4)->Behavior, 3);
    EXPECT_EQ(QList<qint32>(findRule(draft, 1)->Allow, findRule(draft, 1)->Allow + 4), QList<qint32>({1, 1, 1, 0}));
    EXPECT_EQ(*findRule(draft, 5), accessRule(1, {"Design"}, 1, {"bob"}));
    EXPECT_EQ(after.SpecificUserChange, 0);
    EXPECT_EQ(after.SpecificUser, "");
    EXPECT_EQ(m_server.State().GlobalSettings().ValidateRevisionUsingSelectedStatusOnCheckIn, 0);
    // The reload shows what the server holds.
    EXPECT_EQ(combo(1116)->currentIndex(), 0);
}

// Draft restricts reading only and still carries a write list: nothing of
// it shows, a read mark leaves writing free, and the carried list is saved
// as it came rather than coming alive.
TEST_F(WorkflowPage, AnUnrestrictedSideShowsNoMarksAndStaysFreeWhenTheOtherIsEdited)
{
    open();
    for (const char* name : {"carl", "Build"})
        EXPECT_EQ(marks(name).section('|', 1), str(463)) << name;
    m_page->OnAccessListClick(access()->FindItemByText("Build"), 1);
    m_page->OnCmdMsg(1118);
    EXPECT_EQ(*findRule(stored().Items[0], 5), accessRule(1, {"Build", "Design"}, 0, {"carl"}));
    EXPECT_EQ(marks("carl"), str(672) + "|" + str(463));
}

TEST_F(WorkflowPage, RefusingTheChangeBackHoldsEveryEarlierStatus)
{
    open();
    auto* box = m_page->GetDlgItemAs<QAbstractButton>(1298);
    select(2);
    box->click();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m_page->GetRecord(i)->subsequentAllowed, 0) << i;
    box->click();
    EXPECT_EQ(m_page->GetRecord(2)->subsequentAllowed, 1);
    EXPECT_EQ(m_page->GetRecord(1)->subsequentAllowed, 0);
    select(1);
    EXPECT_TRUE(checked(1298));
    EXPECT_TRUE(enabled(1298));
    select(0);
    EXPECT_TRUE(checked(1298));
    EXPECT_FALSE(enabled(1298));
}

TEST_F(WorkflowPage, KeysAndCommandsMarkTheClickedRowOrEveryRow)
{
    open();
    select(2);
    setCurrentAccessRow("carl");
    QTest::keyClick(access(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(marks("carl"), str(462) + "|" + str(463));
    EXPECT_TRUE(m_page->IsPageModified());

    // A key that changes nothing leaves the page unmodified.
    m_page->SetPageModified(false);
    QTest::keyClick(access(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(access(), Qt::Key_W); // without Ctrl
    EXPECT_FALSE(m_page->IsPageModified());

    struct Step
    {
        unsigned int command;
        QString carl;
        QString bob;
    };
    const QString none = str(463);
    const QList<Step> steps = {
        {32781, none + "|" + str(461), none + "|" + none},
        {32782, none + "|" + none, none + "|" + none},
        {32780, str(462) + "|" + none, none + "|" + none},
        {32784, none + "|" + str(461), none + "|" + str(461)},
        {32783, str(462) + "|" + none, str(462) + "|" + none},
        {32785, none + "|" + none, none + "|" + none},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.command);
        m_page->OnCmdMsg(step.command);
        EXPECT_EQ(marks("carl"), step.carl);
        EXPECT_EQ(marks("bob"), step.bob);
    }
    EXPECT_TRUE(m_page->GetRecord(2)->readExceptions.isEmpty());
    EXPECT_EQ(m_page->GetRecord(2)->readRestricted, 1);

    // The popup offers the six commands.
    QList<unsigned int> offered;
    m_page->SetMenuTracker([&](CMenu& menu, const QPoint&) {
        for (int i = 0; i < menu.GetMenuItemCount(); ++i)
            if (menu.GetMenuItemID(i) > 0)
                offered.append(unsigned(menu.GetMenuItemID(i)));
        return 32783u;
    });
    m_page->OnAccessListRightClick(QPoint(2, 2));
    EXPECT_EQ(offered, QList<unsigned int>({32780, 32781, 32782, 32783, 32784, 32785}));
    EXPECT_EQ(marks("Build"), str(462) + "|" + none);
}

TEST_F(WorkflowPage, StatusesAreAddedRemovedAndMovedWithTheirReferences)
{
    open();
    answerNextDialog([](CDialog* d) {
        setText(d, 1120, "review");
        d->OnCmdMsg(IDOK);
    });
    // A name the workflow has brings the dialog back with it.
    QString reopened;
    answerNextDialog([&reopened](CDialog* d) {
        reopened = d->GetDlgItemText(1120);
        d->OnCmdMsg(IDCANCEL);
    });
    m_page->OnAddStatus();
    EXPECT_EQ(askedTexts(), QStringList({str(158).arg("Review")}));
    EXPECT_EQ(reopened, "review");
    EXPECT_EQ(listTexts(), QStringList({"Draft", "Review", "Released"}));

    answerNextDialog([](CDialog* d) {
        setText(d, 1120, "Obsolete");
        d->OnCmdMsg(IDOK);
    });
    m_page->OnAddStatus();
    EXPECT_EQ(listTexts(), QStringList({"Draft", "Review", "Released", "Obsolete"}));
    EXPECT_EQ(m_page->GetSelectedStatus(), 3);
    EXPECT_EQ(m_page->GetRecord(3)->subsequentAllowed, 1);
    EXPECT_FALSE(enabled(1040));

    // Released moves up: Draft's check-in choice follows it.
    select(2);
    m_page->OnMoveStatusUp();
    EXPECT_EQ(listTexts(), QStringList({"Draft", "Released", "Review", "Obsolete"}));
    EXPECT_EQ(comboTexts(1121, 5), listTexts());
    EXPECT_EQ(comboTexts(1461, 1), listTexts());
    EXPECT_EQ(m_page->GetSelectedStatus(), 1);
    EXPECT_EQ(m_page->GetRecord(0)->checkInChoice, 5 + 1);
    EXPECT_EQ(m_page->GetRecord(0)->otherRevsChoice, 1 + 2);
    // And down again: the references go back.
    m_page->OnMoveStatusDown();
    EXPECT_EQ(listTexts(), QStringList({"Draft", "Review", "Released", "Obsolete"}));
    EXPECT_EQ(m_page->GetSelectedStatus(), 2);
    EXPECT_EQ(m_page->GetRecord(0)->checkInChoice, 5 + 2);
    m_page->OnMoveStatusUp();

    // Removing Draft: the references after it move up.
    select(0);
    answers = {IDCANCEL};
    m_page->OnRemoveStatus();
    EXPECT_EQ(listTexts().size(), 4);
    answers = {IDOK};
    m_page->OnRemoveStatus();
    EXPECT_EQ(listTexts(), QStringList({"Released", "Review", "Obsolete"}));
    EXPECT_EQ(comboTexts(1121, 5), listTexts());
    EXPECT_EQ(m_page->GetSelectedStatus(), 0);

    ASSERT_TRUE(save());
    EXPECT_EQ(stored().StatusNames(), QStringList({"Released", "Review", "Obsolete"}));
}

TEST(StatusReferences, RenumberingFollowsTheList)
{
    struct Case
    {
        const char* name;
        std::function<void(const QList<kestStatusEditRecord*>&)> change;
        QList<std::pair<int, int>> before; // check-in, other-revisions choices
        QList<std::pair<int, int>> after;
    };
    const QList<Case> cases = {
        {"remove first", [](const auto& r) { RemoveStatusReferences(r, 0); },
         {{5, 1}, {6, 2}, {2, 3}}, {{0, 0}, {5, 1}, {2, 2}}},
        {"remove last", [](const auto& r) { RemoveStatusReferences(r, 2); },
         {{7, 3}, {4, 0}}, {{0, 0}, {4, 0}}},
        {"swap", [](const auto& r) { SwapStatusReferences(r, 0, 1); },
         {{5, 2}, {6, 1}, {1, 0}}, {{6, 1}, {5, 2}, {1, 0}}},
        {"swap with itself", [](const auto& r) { SwapStatusReferences(r, 1, 1); }, {{6, 2}}, {{6, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<kestStatusEditRecord> records(c.before.size());
        QList<kestStatusEditRecord*> pointers;
        for (int i = 0; i < c.before.size(); ++i) {
            records[i].checkInChoice = c.before[i].first;
            records[i].otherRevsChoice = c.before[i].second;
            pointers.append(&records[i]);
        }
        c.change(pointers);
        for (int i = 0; i < c.after.size(); ++i)
            EXPECT_EQ(std::make_pair(int(records[i].checkInChoice), int(records[i].otherRevsChoice)), c.after[i]);
    }
}

TEST(StatusPositions, ANameFindsTheFirstStatusOfThatNameInAnyCase)
{
    struct Case
    {
        QStringList names;
        QString name;
        int position;
    };
    const QList<Case> cases = {
        {{"Draft", "Review"}, "Review", 1},
        {{"Draft", "Review"}, "REVIEW", 1},
        {{"Draft", "Review"}, "Released", -1},
        {{"Draft", "Review", "Draft"}, "Draft", 0},
        // The exact spelling comes second: the first in any case still wins.
        {{"draft", "Review", "Draft"}, "Draft", 0},
        {{"Review", "DRAFT", "Draft"}, "Draft", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(',').toStdString() + " / " + c.name.toStdString());
        EXPECT_EQ(kestStatusPositions(c.names).Find(c.name), c.position);
    }
}

TEST(StatusAccessList, AWriteGroupWinsInAnyOrderAndExplicitMarksStay)
{
    using Mark = kestStatusAccessList::Mark;
    for (const QStringList& groups : {QStringList{"Readers", "Writers"}, QStringList{"Writers", "Readers"}}) {
        SCOPED_TRACE(groups.join(",").toStdString());
        const QStringList users = {"amy", "ben", "cal", "dee"};
        QList<QStringList> members;
        for (const QString& group : groups)
            members.append(group == "Readers" ? QStringList{"amy", "ben", "cal"} : QStringList{"amy", "BEN"});
        kestStatusAccessList list;
        list.Fill(groups, users, members);
        kestStatusEditRecord record;
        record.readExceptions = {"Readers", "ben", "nobody"};
        record.writeExceptions = {"Writers"};
        list.ShowRecord(&record);
        auto row = [&](const char* name) { return list.FindRow(name); };
        EXPECT_EQ(list.WriteMark(row("amy")), Mark::Inherited);
        EXPECT_EQ(list.ReadMark(row("amy")), Mark::None);
        EXPECT_EQ(list.ReadMark(row("ben")), Mark::Explicit); // an explicit mark is kept
        EXPECT_EQ(list.WriteMark(row("ben")), Mark::None);
        EXPECT_EQ(list.ReadMark(row("cal")), Mark::Inherited);
        EXPECT_EQ(list.ItemData(row("dee")), kestStatusAccessList::kNoMarkData);
        EXPECT_EQ(record.readExceptions.size(), 2); // the unknown name is gone
        // An explicit write replaces an inherited read; clearing brings it back.
        ASSERT_TRUE(list.SetWrite(row("cal")));
        list.UpdateAccessMarks(&record);
        EXPECT_TRUE(record.writeExceptions.contains("cal"));
        ASSERT_TRUE(list.Clear(row("cal")));
        list.UpdateAccessMarks(&record);
        EXPECT_EQ(list.ReadMark(row("cal")), Mark::Inherited);
        EXPECT_FALSE(list.Clear(row("cal")));
        // Removing the group's mark removes what it gave.
        ASSERT_TRUE(list.Clear(row("Writers")));
        list.UpdateAccessMarks(&record);
        EXPECT_EQ(list.ReadMark(row("amy")), Mark::Inherited);
        EXPECT_EQ(list.GroupsText(row("amy")), groups.join(", "));
    }
}

TEST_F(WorkflowPage, LoadFailuresAreReportedWhereTheyHappen)
{
    struct Case
    {
        int request;
        int reply;
        unsigned int context; // 0: nothing shown
        int statuses;
        int accessRows;
        bool offline;
    };
    // The workflow and the projects are what the page is; the names and the
    // check-in options only leave what they fill unavailable.
    const QList<Case> cases = {
        {1047, 13, 264, 0, 0, true},  {1034, 13, 141, 0, 0, true},  {1034, 304, 0, 3, 5, false},
        {1002, 13, 143, 3, 2, false}, {1003, 13, 142, 3, 3, false}, {1004, 13, 208, 3, 5, false},
        {1035, 13, 185, 3, 5, false}, {1002, 41, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        SCOPED_TRACE(c.reply);
        app.ClearServerGone();
        m_server.State().InjectError(c.request, c.reply, 1);
        asked.clear();
        open();
        if (c.context) {
            ASSERT_EQ(asked.size(), 1);
            EXPECT_EQ(asked[0].text, serverError(c.reply, str(c.context)));
        } else if (c.reply == 304) {
            EXPECT_TRUE(asked.isEmpty());
        }
        EXPECT_EQ(m_page->GetStatusCount(), c.statuses);
        EXPECT_EQ(access()->GetItemCount(), c.accessRows);
        EXPECT_FALSE(m_page->IsLoading());
        EXPECT_EQ(m_page->IsOffline(), c.offline);
    }
    // Without member lists nobody inherits; without settings the options are off.
    app.ClearServerGone();
    m_server.State().InjectError(1004, 13, 1);
    m_server.State().InjectError(1035, 13, 1);
    open();
    EXPECT_EQ(marks("bob"), str(463) + "|" + str(463));
    EXPECT_FALSE(checked(1536));
    EXPECT_TRUE(checked(1560));
    EXPECT_FALSE(enabled(1560));
    EXPECT_FALSE(enabled(1561));
}

// A save from a page whose names or check-in options were not read sends
// the workflow with what its rules and its one changer hold as read, and
// leaves the check-in options in the vault as they are.
TEST_F(WorkflowPage, APartlyReadPageSavesOnlyWhatItRead)
{
    m_server.State().InjectError(1003, 13, 1);
    m_server.State().InjectError(1035, 13, 1);
    open();
    ASSERT_FALSE(m_page->IsOffline());
    const QList<int> unavailable = {1120, 1116, 1217, 1536, 1560, 1561};
    // The master switch enables the workflow's controls: not these.
    m_page->GetDlgItemAs<QAbstractButton>(1133)->click();
    m_page->GetDlgItemAs<QAbstractButton>(1133)->click();
    for (int id : unavailable)
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(1119));
    SaveScreenshot(m_page.get(), "workflow_page_partly_read");

    m_page->GetDlgItemAs<QAbstractButton>(1126)->click();
    clearRequests();
    m_page->GetDlgItemAs<QAbstractButton>(1118)->click();
    EXPECT_FALSE(requests().contains(1036));
    const TestVaultStatusInfo saved = stored();
    EXPECT_EQ(saved.OwnerChange, 1);
    EXPECT_EQ(saved.SpecificUserChange, 1);
    EXPECT_EQ(saved.SpecificUser.toLower(), "build");
    ASSERT_EQ(saved.Items.size(), 3);
    EXPECT_EQ(findRule(saved.Items[0], 5)->ReadExceptions, QStringList({"Design"}));
    EXPECT_EQ(findRule(saved.Items[1], 5)->WriteExceptions, QStringList({"Build"}));
    EXPECT_EQ(m_server.State().GlobalSettings().AllowStatusChangeOnCheckIn, 1);
    EXPECT_EQ(m_server.State().GlobalSettings().ValidateRevisionUsingSelectedStatusOnCheckIn, 1);
}

// The vault gone while the tab is clicked: the page must not offer an empty
// workflow for saving, or the vault's statuses are lost with the next Save.
TEST_F(WorkflowPage, AnUnreadWorkflowIsNeverSaved)
{
    const TestVaultStatusInfo before = stored();
    m_server.SetFault(TestVaultServer::Port::Admin, TestVaultFault::closeAtOnce());
    // Built and shown as the sheet does: read once, reported once.
    open();
    m_page->OnSetActive();
    ASSERT_TRUE(m_page->IsOffline());
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(m_page->GetStatusCount(), 0);
    EXPECT_TRUE(m_page->GetDlgItem(kestAdminPageBase::kOfflineBannerId)->isVisibleTo(m_page.get()));
    for (int id : {1133, 1119, 1112, 1118, 1217})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(enabled(1117));
    SaveScreenshot(m_page.get(), "workflow_page_offline");

    // The vault answers again; nothing the user can reach writes until the
    // page was read.
    m_server.ClearFaults();
    const int connections = m_server.Accepted(TestVaultServer::Port::Admin);
    m_page->SetPageModified(true);
    EXPECT_FALSE(m_page->IsPageModified());
    answers = {IDYES, IDYES};
    for (unsigned int command : {1133u, 1118u, 1112u, 1113u, 32783u, 32785u})
        m_page->OnCmdMsg(command);
    EXPECT_TRUE(m_page->OnKillActive());
    EXPECT_TRUE(m_page->OnQueryCancel());
    EXPECT_EQ(m_server.Accepted(TestVaultServer::Port::Admin), connections);
    EXPECT_EQ(stored().Items.size(), before.Items.size());
    EXPECT_EQ(stored().Active, before.Active);

    // Coming back to the tab reads it whole; Save works again.
    m_page->OnSetActive();
    EXPECT_FALSE(m_page->IsOffline());
    EXPECT_EQ(listTexts(), QStringList({"Draft", "Review", "Released"}));
    EXPECT_TRUE(enabled(1119));
    m_page->OnAllowClicked(0);
    m_page->OnCmdMsg(1118);
    EXPECT_EQ(stored().Items.size(), before.Items.size());
    EXPECT_FALSE(m_page->IsPageModified());
}

TEST_F(WorkflowPage, SaveFailuresStopTheSequenceAndKeepTheEdits)
{
    open();
    struct Case
    {
        int request;
        unsigned int context;
        bool workflowStored;
    };
    for (const Case& c : {Case{1046, 267, false}, Case{1035, 185, true}, Case{1036, 189, true}}) {
        SCOPED_TRACE(c.request);
        TestVaultStatusInfo before = stored();
        before.Items.removeLast();
        TestVaultWorkflow::Store(m_server.State(), before);
        m_page->SetPageModified(true);
        m_server.State().InjectError(c.request, 13, 1);
        asked.clear();
        EXPECT_FALSE(save());
        EXPECT_EQ(askedTexts(), QStringList({serverError(13, str(c.context))}));
        EXPECT_EQ(stored().Items.size(), c.workflowStored ? 3 : 2);
        EXPECT_TRUE(m_page->IsPageModified());
    }
}

TEST_F(WorkflowPage, TheLeaveQuestionGuardsUnsavedEdits)
{
    open();
    EXPECT_TRUE(m_page->OnKillActive());
    EXPECT_TRUE(asked.isEmpty());
    m_page->OnAllowClicked(0);
    answers = {IDCANCEL};
    EXPECT_FALSE(m_page->OnKillActive());
    m_server.State().InjectError(1046, 13, 1);
    answers = {IDYES};
    EXPECT_FALSE(m_page->OnQueryCancel());
    EXPECT_TRUE(m_page->IsPageModified());
    answers = {IDNO};
    EXPECT_TRUE(m_page->OnKillActive());
    EXPECT_FALSE(m_page->IsPageModified());
}

TEST_F(WorkflowPage, AnEmptyWorkflowDisablesTheRulesAndSavesNoStatuses)
{
    TestVaultWorkflow::Store(m_server.State(), TestVaultStatusInfo());
    open();
    EXPECT_EQ(m_page->GetSelectedStatus(), -1);
    EXPECT_FALSE(enabled(1116));
    EXPECT_FALSE(enabled(1121));
    EXPECT_FALSE(enabled(1133) && enabled(1113));
    m_page->OnAllowClicked(0);
    EXPECT_TRUE(m_page->IsPageModified());
    ASSERT_TRUE(save());
    EXPECT_TRUE(stored().Items.isEmpty());
}

} // namespace

namespace {

QLayoutItem* layoutItemOf(QLayout* layout, const QWidget* widget)
{
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget)
            return item;
        if (QLayoutItem* inner = layoutItemOf(item->layout(), widget))
            return inner;
    }
    return nullptr;
}

} // namespace

// A status name as long as a name field takes widens neither the page nor,
// with it, the sheet past the screen, and the page is as wide as before
// once that status is gone. The rules' heading that names it asks for no
// more width than a short name (on a wide screen it widened the sheet by
// the name), shows it elided, and whole as its tooltip.
TEST_F(WorkflowPage, ALongStatusNameDoesNotWidenThePage)
{
    const TestVaultStatusInfo shortNames = stored();
    open();
    m_page->show();
    m_page->OnSetActive();
    QCoreApplication::processEvents();
    const int usual = m_page->minimumSizeHint().width();
    auto* heading = m_page->GetDlgItemAs<QLabel>(1539);
    ASSERT_NE(heading, nullptr);
    QLayoutItem* headingItem = layoutItemOf(heading->parentWidget()->layout(), heading);
    ASSERT_NE(headingItem, nullptr);
    const int headingUsual = headingItem->minimumSize().width();
    EXPECT_EQ(heading->text(), str(102).arg("Draft"));
    EXPECT_TRUE(heading->toolTip().isEmpty());

    TestVaultStatusInfo workflow = shortNames;
    const QString longName = QStringLiteral("Waiting for the approval of the design review board ") +
                             QString(CKestServerAdminApp::kMaxNameLength - 53, QLatin1Char('W'));
    workflow.Items.append({longName, {}});
    TestVaultWorkflow::Store(m_server.State(), workflow);
    m_page->OnSetActive();
    m_page->SelectStatus(3);
    m_page->RefreshStatusControls();
    // As wide as with short names, and never wider than the screen.
    // The layout takes the new texts in once events are handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_page->minimumSizeHint().width(), usual);
    EXPECT_LE(m_page->maximumWidth(), m_page->screen()->availableGeometry().width());
    EXPECT_EQ(headingItem->minimumSize().width(), headingUsual);
    EXPECT_LE(headingUsual, heading->fontMetrics().horizontalAdvance(str(102).arg("Draft")));
    EXPECT_TRUE(heading->text().endsWith(QChar(0x2026))) << heading->text().toStdString();
    EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->contentsRect().width());
    EXPECT_EQ(heading->toolTip(), str(102).arg(longName));
    SaveScreenshot(m_page.get(), "workflow_page_long_status_name");

    TestVaultWorkflow::Store(m_server.State(), shortNames);
    m_page->OnSetActive();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_page->minimumSizeHint().width(), usual);
    m_page->SelectStatus(0);
    m_page->RefreshStatusControls();
    EXPECT_EQ(heading->text(), str(102).arg("Draft"));
    EXPECT_TRUE(heading->toolTip().isEmpty());
}
