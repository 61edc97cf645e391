// The revision scheme page against the test vault: what a load shows for
// each level type, how the in-use flags and colours follow edits, the checks
// of Save with their messages and focus, and the record the server stores.

#include "pages/projects/kestRevisionSchemePP.h"
#include "pages_server/PagesFixture.h"
#include "testvault/TestVaultSeed.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

namespace revision_scheme_page {

enum : int
{
    // Dialog item ids of the page's options, texts and buttons.
    kPrimaryRange = 1009,
    kPrimaryList = 1010,
    kSecondaryRange = 1011,
    kSecondaryList = 1012,
    kTertiaryRange = 1013,
    kPrimaryStart = 1030,
    kPrimaryEnd = 1031,
    kSecondaryStart = 1033,
    kSecondaryEnd = 1034,
    kTertiaryStart = 1036,
    kTertiaryEnd = 1037,
    kPrimaryValues = 1039,
    kSecondaryValues = 1040,
    kWorkingCopy = 1038,
    kPrimarySeparator = 1032,
    kSecondarySeparator = 1035,
    kTrailing = 1047,
    kSequential = 1052,
    kSave = 1042,
};

using Level = kestRevisionSchemePP::Level;

// Each test starts with a range level A to Z (type 2), a list level 01 to 03 (type 1), a separator
// and a working copy text.
class SchemePage : public PagesTest
{
public:
    void SetUp() override
    {
        PagesTest::SetUp();
        TestVaultRevisionInfo scheme;
        scheme.PrimaryType = 2;
        scheme.PrimaryScheme = {"A", "Z"};
        scheme.SecondaryType = 1;
        scheme.SecondaryScheme = {"01", "02", "03"};
        scheme.PrimarySeparator = "-";
        scheme.WorkingCopy = "WIP";
        m_server.State().SetRevisionScheme(scheme);
    }

    kestRevisionSchemePP& open()
    {
        m_page = std::make_unique<kestRevisionSchemePP>();
        EXPECT_TRUE(m_page->Create());
        m_page->OnSetActive();
        return *m_page;
    }
    // Shown and active, so the checks' focus moves can be seen.
    kestRevisionSchemePP& openShown()
    {
        open();
        m_page->show();
        m_page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_page.get()));
        return *m_page;
    }

    void type(int id, const QString& text)
    {
        // Value lists are plain text edits and every other text is a line edit. GetDlgItemAs
        // returns null for the wrong type, so the first cast decides which one it is.
        if (auto* values = m_page->GetDlgItemAs<QPlainTextEdit>(id))
            values->setPlainText(text);
        else
            m_page->GetDlgItemAs<QLineEdit>(id)->setText(text);
    }
    QString text(int id) const
    {
        if (auto* values = m_page->GetDlgItemAs<QPlainTextEdit>(id))
            return values->toPlainText();
        return m_page->GetDlgItemAs<QLineEdit>(id)->text();
    }
    void click(int id) { m_page->GetDlgItemAs<QAbstractButton>(id)->click(); }
    bool checked(int id) const { return m_page->GetDlgItemAs<QAbstractButton>(id)->isChecked(); }
    bool saveEnabled() const { return m_page->GetDlgItem(kSave)->isEnabled(); }
    QWidget* focused() const { return QApplication::focusWidget(); }

    std::unique_ptr<kestRevisionSchemePP> m_page;
};

TEST_F(SchemePage, LoadShowsEachLevelTypeWithItsColoursAndLeavesThePageUnmodified)
{
    TestVaultRevisionInfo scheme;
    scheme.PrimaryType = 2;
    scheme.PrimaryScheme = {"A", "Z"};
    scheme.SecondaryType = 1;
    scheme.SecondaryScheme = {"01", "02"};
    // A range the server sends with one value shows the value it has.
    scheme.TertiaryType = 2;
    // With a single value, only the start shows. The level still counts as in use after the load.
    scheme.TertiaryScheme = {"X"};
    scheme.PrimarySeparator = "-";
    scheme.WorkingCopy = "WIP";
    scheme.TrailingRevOptional = 1;
    m_server.State().SetRevisionScheme(scheme);
    kestRevisionSchemePP& page = open();

    EXPECT_TRUE(checked(kPrimaryRange));
    EXPECT_FALSE(checked(kPrimaryList));
    EXPECT_EQ(text(kPrimaryStart), "A");
    EXPECT_EQ(text(kPrimaryEnd), "Z");
    EXPECT_TRUE(page.IsHighlighted(kPrimaryStart) && page.IsHighlighted(kPrimaryEnd));
    EXPECT_FALSE(page.IsHighlighted(kPrimaryValues));

    EXPECT_TRUE(checked(kSecondaryList));
    EXPECT_FALSE(checked(kSecondaryRange));
    // Each list value is followed by a newline.
    EXPECT_EQ(text(kSecondaryValues), "01\n02\n");
    EXPECT_TRUE(page.IsHighlighted(kSecondaryValues));
    EXPECT_FALSE(page.IsHighlighted(kSecondaryStart));

    EXPECT_EQ(text(kTertiaryStart), "X");
    EXPECT_EQ(text(kTertiaryEnd), "");
    for (int level : {Level::Primary, Level::Secondary, Level::Tertiary})
        EXPECT_TRUE(page.IsLevelInUse(level)) << level;

    EXPECT_TRUE(page.IsHighlighted(kPrimarySeparator));
    EXPECT_FALSE(page.IsHighlighted(kSecondarySeparator));
    EXPECT_TRUE(page.IsHighlighted(kWorkingCopy));
    EXPECT_TRUE(checked(kTrailing));
    EXPECT_FALSE(checked(kSequential));
    EXPECT_FALSE(page.IsPageModified());
    EXPECT_FALSE(saveEnabled());

    // A level of no type shows nothing and is not in use.
    scheme.SecondaryType = 0;
    scheme.TertiaryType = 0;
    m_server.State().SetRevisionScheme(scheme);
    page.OnSetActive();
    EXPECT_FALSE(checked(kSecondaryRange) || checked(kSecondaryList));
    EXPECT_EQ(text(kSecondaryValues), "");
    EXPECT_FALSE(page.IsLevelInUse(Level::Secondary));
    EXPECT_FALSE(page.IsHighlighted(kSecondaryValues));
    SaveScreenshot(&page, "page_718_revision_scheme");
}

TEST_F(SchemePage, EditsCascadeThroughTheLevelsAndRecolourTheTexts)
{
    kestRevisionSchemePP& page = open();
    // A blank end takes the primary level out of use.
    type(kPrimaryEnd, "  ");
    EXPECT_TRUE(page.IsPageModified());
    EXPECT_TRUE(saveEnabled());
    EXPECT_FALSE(page.IsLevelInUse(Level::Primary));
    // The secondary level is complete but hangs on the primary one.
    EXPECT_FALSE(page.IsLevelInUse(Level::Secondary));
    // Every text tied to a level out of use loses its highlight, including the working copy and
    // the primary separator.
    for (int id : {kPrimaryStart, kPrimaryEnd, kSecondaryValues, kWorkingCopy, kPrimarySeparator})
        EXPECT_FALSE(page.IsHighlighted(id)) << id;

    type(kPrimaryEnd, "Z");
    EXPECT_TRUE(page.IsLevelInUse(Level::Primary));
    EXPECT_TRUE(page.IsLevelInUse(Level::Secondary));
    for (int id : {kPrimaryStart, kPrimaryEnd, kSecondaryValues, kWorkingCopy, kPrimarySeparator})
        EXPECT_TRUE(page.IsHighlighted(id)) << id;

    // The tertiary level comes into use with its range; its separator follows it.
    type(kSecondarySeparator, ".");
    EXPECT_FALSE(page.IsHighlighted(kSecondarySeparator));
    click(kTertiaryRange);
    type(kTertiaryStart, "a");
    type(kTertiaryEnd, "c");
    EXPECT_TRUE(page.IsLevelInUse(Level::Tertiary));
    EXPECT_TRUE(page.IsHighlighted(kSecondarySeparator));

    // Choosing the other option of a level clears the first.
    click(kPrimaryList);
    EXPECT_FALSE(checked(kPrimaryRange));
    EXPECT_FALSE(page.IsLevelInUse(Level::Primary));
    EXPECT_FALSE(page.IsLevelInUse(Level::Tertiary));
    // Blank lines are skipped, so a single A makes the list level complete.
    type(kPrimaryValues, "\nA\n");
    EXPECT_TRUE(page.IsHighlighted(kPrimaryValues));
    EXPECT_FALSE(page.IsHighlighted(kPrimaryStart));
    EXPECT_TRUE(page.IsLevelInUse(Level::Tertiary));
}

TEST_F(SchemePage, TrailingAndSequentialOptionsExcludeEachOther)
{
    open();
    click(kTrailing);
    click(kSequential);
    EXPECT_TRUE(checked(kSequential));
    EXPECT_FALSE(checked(kTrailing));
    click(kTrailing);
    EXPECT_TRUE(checked(kTrailing));
    EXPECT_FALSE(checked(kSequential));
    EXPECT_TRUE(m_page->IsPageModified());
}

// One failing check of Save: what is edited, the message and where the
// focus goes (0: it stays where it was).
struct FailingCheck
{
    // The case name, the edit, the message string id with its optional argument, and the control
    // expected to hold the focus.
    const char* name;
    std::function<void(SchemePage&)> edit;
    unsigned int stringId;
    QString argument;
    int focusId;
    // A refused value names its level and itself: the level (-1: a message
    // of its own) and the value as the message shows it.
    int level = -1;
    QString value;
};

TEST_F(SchemePage, SaveRefusesABadSchemeWithItsMessageAndFocusAndSendsNothing)
{
    const QList<FailingCheck> cases = {
        {"same start and end", [](SchemePage& t) { t.type(kPrimaryEnd, "a"); }, 670, {}, kPrimaryStart, 0, "A to A"},
        {"letter against digit",
         [](SchemePage& t) {
             t.type(kPrimaryStart, "A1");
             t.type(kPrimaryEnd, "9Z");
         },
         669,
         {},
         kPrimaryStart,
         0,
         "A1 to 9Z"},
        {"lengths differ", [](SchemePage& t) { t.type(kPrimaryEnd, "ZZ"); }, 167, {}, kPrimaryStart, 0, "A to ZZ"},
        {"secondary lengths differ",
         [](SchemePage& t) {
             t.click(kSecondaryRange);
             t.type(kSecondaryStart, "1");
             t.type(kSecondaryEnd, "99");
         },
         167,
         {},
         kSecondaryStart,
         1,
         "1 to 99"},
        {"bad start character",
         [](SchemePage& t) {
             t.type(kPrimaryStart, "A-");
             t.type(kPrimaryEnd, "Z-");
         },
         166,
         {},
         kPrimaryStart,
         0,
         "A-"},
        {"bad end character",
         [](SchemePage& t) {
             // The end is typed first. The start is then made the same length, so only the end's
             // character is wrong and the focus goes to the end.
             t.type(kPrimaryEnd, "Z_");
             t.type(kPrimaryStart, "AA");
         },
         166,
         {},
         kPrimaryEnd,
         0,
         "Z_"},
        {"primary not in use", [](SchemePage& t) { t.type(kPrimaryStart, ""); }, 164, {}, 0, -1, {}},
        {"list value with a slash",
         [](SchemePage& t) { t.type(kSecondaryValues, "01\n0/2"); },
         491,
         {},
         kSecondaryValues,
         1,
         "0/2"},
        {"list value is the working copy", [](SchemePage& t) { t.type(kSecondaryValues, "01\n wip "); }, 496,
         "WIP", kSecondaryValues, -1, {}},
        {"working copy with a colon", [](SchemePage& t) { t.type(kWorkingCopy, "W:IP"); }, 274, "*?<:>\\/~",
         kWorkingCopy, -1, {}},
        {"separator with a tilde", [](SchemePage& t) { t.type(kPrimarySeparator, "~"); }, 274, "*?<:>\\/~",
         kPrimarySeparator, -1, {}},
    };
    const TestVaultRevisionInfo before = m_server.State().RevisionScheme();
    for (const FailingCheck& c : cases) {
        SCOPED_TRACE(c.name);
        openShown();
        // The focus is placed on the trailing option first, so a check that leaves the focus alone
        // can be told from one that moves it.
        m_page->GetDlgItem(kTrailing)->setFocus();
        c.edit(*this);
        asked.clear();
        EXPECT_FALSE(m_page->SaveRevisionScheme());
        ASSERT_EQ(asked.size(), 1);
        QString message = str(c.stringId);
        if (!c.argument.isEmpty())
            message = message.arg(c.argument);
        // A refused value wraps the check's message: the kRefusedText string holds the level's
        // name, the value and the message.
        if (c.level >= 0)
            message = str(kestRevisionSchemePP::kRefusedText)
                          .arg(str(kestRevisionSchemePP::kLevelNames[c.level]), c.value, message);
        EXPECT_EQ(asked[0].text, message);
        EXPECT_EQ(focused(), m_page->GetDlgItem(c.focusId ? c.focusId : kTrailing));
        if (c.level >= 0) {
            // The same text also becomes the tooltip of the control that gets the focus.
            EXPECT_EQ(focused()->toolTip(), message);
        }
        EXPECT_TRUE(m_page->IsPageModified());
        // Refused saves send nothing, so the vault's scheme is unchanged.
        EXPECT_EQ(m_server.State().RevisionScheme(), before);
    }
}

// The demo vault's own scheme passes the page's checks: saved unchanged,
// nothing is refused and the server keeps it.
TEST_F(SchemePage, TheDemoSchemeSavesUnchanged)
{
    TestVaultSeed::Demo(m_server.State());
    // The demo seed replaces the vault's contents. The admin connection is initialised here, and
    // Init must return 1.
    ASSERT_EQ(app.m_adminConnection.Init("127.0.0.1", m_server.AdminPort(), "admin", "admin", 3), 1);
    const TestVaultRevisionInfo demo = m_server.State().RevisionScheme();
    openShown();
    EXPECT_TRUE(m_page->SaveRevisionScheme());
    // Any message at all fails the test.
    for (const auto& a : asked)
        ADD_FAILURE() << a.text.toStdString();
    EXPECT_EQ(m_server.State().RevisionScheme(), demo);
}

TEST_F(SchemePage, LevelsLoadedIncompleteReportTheirEmptyMessageWithoutMovingTheFocus)
{
    // The level type, the values the server sends, and the string id expected for the level left
    // incomplete.
    const QList<std::tuple<int, QStringList, unsigned int>> cases = {
        {2, {"A"}, 165},     // a range with no end
        {1, {" ", ""}, 168}, // a list of blank lines
    };
    for (const auto& [levelType, values, stringId] : cases) {
        SCOPED_TRACE(stringId);
        TestVaultRevisionInfo scheme;
        scheme.PrimaryType = levelType;
        scheme.PrimaryScheme = values;
        m_server.State().SetRevisionScheme(scheme);
        openShown();
        m_page->GetDlgItem(kTrailing)->setFocus();
        asked.clear();
        EXPECT_FALSE(m_page->SaveRevisionScheme());
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0].text, str(stringId));
        // These checks report without moving the focus.
        EXPECT_EQ(focused(), m_page->GetDlgItem(kTrailing));
    }
}

TEST_F(SchemePage, SaveStoresValuesInUpperCaseAndTheTextsAsTheServerMustHaveThem)
{
    kestRevisionSchemePP& page = open();
    type(kPrimaryStart, " a ");
    type(kPrimaryEnd, "z");
    // A line longer than any buffer is one value, taken whole.
    const QString longValue = QString(1500, QLatin1Char('b'));
    // "a, b" is kept as one value with its comma. The blank line is dropped and "  c  " is
    // trimmed.
    type(kSecondaryValues, "a, b\n\n  c  \n" + longValue);
    type(kWorkingCopy, "  wip  ");
    type(kPrimarySeparator, " - ");
    click(kTrailing);
    click(kSave);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(page.IsPageModified());

    TestVaultRevisionInfo stored = m_server.State().RevisionScheme();
    EXPECT_EQ(stored.PrimaryType, 2);
    EXPECT_EQ(stored.PrimaryScheme, QStringList({"A", "Z"}));
    EXPECT_EQ(stored.SecondaryType, 1);
    EXPECT_EQ(stored.SecondaryScheme, QStringList({"A, B", "C", longValue.toUpper()}));
    EXPECT_EQ(stored.TertiaryType, 0);
    // The working copy is trimmed but keeps its case. The separator is sent exactly as typed,
    // spaces included.
    EXPECT_EQ(stored.WorkingCopy, "wip");
    EXPECT_EQ(stored.PrimarySeparator, " - ");
    EXPECT_EQ(stored.TrailingRevOptional, 1);
    // The page shows what the server now holds.
    EXPECT_EQ(text(kPrimaryStart), "A");

    // Without a secondary level neither the trailing option nor the separator goes.
    type(kSecondaryValues, "");
    EXPECT_TRUE(checked(kTrailing));
    ASSERT_TRUE(page.SaveRevisionScheme());
    stored = m_server.State().RevisionScheme();
    EXPECT_EQ(stored.SecondaryType, 0);
    EXPECT_EQ(stored.TrailingRevOptional, 0);
    EXPECT_EQ(stored.PrimarySeparator, "");

    // Sequential revisions send both separators empty.
    type(kSecondaryValues, "1");
    click(kTertiaryRange);
    type(kTertiaryStart, "1");
    type(kTertiaryEnd, "9");
    type(kSecondarySeparator, ".");
    click(kSequential);
    ASSERT_TRUE(page.SaveRevisionScheme());
    stored = m_server.State().RevisionScheme();
    EXPECT_EQ(stored.TertiaryScheme, QStringList({"1", "9"}));
    EXPECT_EQ(stored.UseSequentialRev, 1);
    EXPECT_EQ(stored.PrimarySeparator, "");
    EXPECT_EQ(stored.SecondarySeparator, "");
}

TEST_F(SchemePage, FailedRequestsAreReportedAndKeepWhatThePageShows)
{
    kestRevisionSchemePP& page = open();
    type(kWorkingCopy, "DRAFT");
    // A failed save on 1017 is reported with str(175). The edits are kept and the page stays
    // modified.
    m_server.State().InjectError(1017, 13, 1);
    EXPECT_FALSE(page.SaveRevisionScheme());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, serverError(13, str(175)));
    EXPECT_TRUE(page.IsPageModified());

    // A failed load on 1005 is reported with str(176) and leaves the edited text on screen.
    m_server.State().InjectError(1005, 13, 1);
    page.OnSetActive();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].text, serverError(13, str(176)));
    EXPECT_EQ(text(kWorkingCopy), "DRAFT");
    EXPECT_FALSE(page.IsLoading());
    // The failed read still dropped the edits' flag, as every load does,
    // and what the page shows is never saved over the vault's scheme.
    EXPECT_FALSE(page.IsPageModified());
    EXPECT_TRUE(page.IsOffline());
    EXPECT_FALSE(page.Save());
    EXPECT_NE(m_server.State().RevisionScheme().WorkingCopy, "DRAFT");
}

} // namespace revision_scheme_page
