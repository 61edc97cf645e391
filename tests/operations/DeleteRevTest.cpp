// The revision data of a project: reading the server's flat list into
// documents and revisions, numbering them per level, and selecting them by
// count and by age; end to end against the test vault.

#include "support/PageFixture.h"

#include "model/kestRevisionInfo.h"
#include "operations/kestDeleteRev.h"
#include "platform/CException.h"
#include "testvault/TestVaultDocuments.h"

#include <QDateTime>

#include <cstdlib>
#include <ctime>

namespace {

// Seconds in a day, 24 * 60 * 60, so that server day N begins at N * kDay seconds after 1970.
constexpr qint64 kDay = 86400;

// Builds a revision scheme for the parser. The primary scheme is set only for a non-empty name.
// The separator is always assigned, so an empty one replaces whatever the info held.
kestRevisionInfo scheme(bool sequential, bool trailingOptional, const QString& primary = QString(),
                        const QString& separator = QString())
{
    kestRevisionInfo info;
    info.m_UseSequentialRev = sequential;
    info.m_TrailingRevOptional = trailingOptional;
    if (!primary.isEmpty())
        info.m_PrimaryScheme = QStringList{primary};
    info.m_PrimarySeparator = separator;
    return info;
}

// Revision entries (name, type, time, state word and, for the archive
// states, a text) under one document of project P at server day 12000.
QStringList oneDocument(const QList<QStringList>& revisions)
{
    // The flat layout: project name, server day time, the document's four texts, then its revision
    // count as text, followed by each revision's fields. The count is taken from the list, so it
    // always matches the entries sent.
    QStringList data{"P", "12000:0:0:0", "doc1", "a", "b", "c", QString::number(revisions.size())};
    for (const QStringList& rev : revisions)
        data << rev;
    return data;
}

// Walks documents, then their revisions, in the model's order. So the expected lists below follow
// the server's listing, not the order of selection.
QStringList namesOf(const kestDeleteRev& model, bool selected)
{
    QStringList names;
    for (const kestDeleteDocItem* doc : model.GetDocuments())
        for (const kestDeleteRevItem* rev : doc->m_Revisions)
            if (rev->m_Selected == selected)
                names << rev->m_Name;
    return names;
}

// True only when the parser throws a CInvalidArgException pointer; any other exception goes on to
// the test. The thrown object is released through Delete before returning.
bool parseFails(kestDeleteRev& model, const QStringList& data)
{
    try {
        model.ParseRevisionData(data);
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

} // namespace

TEST(DeleteRevData, ReadsDocumentsWithTheirRevisionsStatesAndCounts)
{
    kestDeleteRev model;
    model.SetRevisionScheme(scheme(true, false));
    const QStringList data{"P", "12000:3:4:5", "doc1",   "a", "b", "c",           "2",          "A",
                           "1", "11999:0:0:0", "ACTIVE", "B", "1", "11999:0:0:1", "RESTORABLE", "gone"};
    // The return value is the number of revisions read, summed over all documents; the test at 161
    // gets 1 from two documents.
    EXPECT_EQ(model.ParseRevisionData(data), 2);
    EXPECT_EQ(model.GetProjectName(), "P");
    // Day 12000 at 3:04:05 gives 12000 * 86400 + 3 * 3600 + 4 * 60 + 5 seconds.
    EXPECT_EQ(model.GetServerTime(), ((12000 * 24 + 3) * 60 + 4) * 60 + 5);
    EXPECT_EQ(model.GetActiveCount(), 1);
    EXPECT_EQ(model.GetRestorableCount(), 1);
    ASSERT_EQ(model.GetDocuments().size(), 1);
    const kestDeleteDocItem* doc = model.GetDocuments()[0];
    EXPECT_EQ(QStringList({doc->m_Text1, doc->m_Text2, doc->m_Text3, doc->m_Text4}),
              QStringList({"doc1", "a", "b", "c"}));
    ASSERT_EQ(doc->m_Revisions.size(), 2);
    const kestDeleteRevItem* a = doc->m_Revisions[0];
    const kestDeleteRevItem* b = doc->m_Revisions[1];
    EXPECT_EQ(a->m_State, kestDeleteRevItem::stateActive);
    EXPECT_EQ(b->m_State, kestDeleteRevItem::stateRestorable);
    EXPECT_EQ(b->m_StateText, "gone");
    // Both revisions are primary, and positions count back from the last listed. B, listed last,
    // is 0; A is 1.
    EXPECT_EQ(a->m_PrimaryPos, 1);
    EXPECT_EQ(b->m_PrimaryPos, 0);
    EXPECT_EQ(a->m_pDoc, doc);
    EXPECT_FALSE(a->m_DateText.isEmpty());

    // A second parse replaces the first model; a list of two texts has no documents.
    EXPECT_EQ(model.ParseRevisionData({"Q", "5"}), 0);
    EXPECT_TRUE(model.GetDocuments().isEmpty());
    EXPECT_EQ(model.GetActiveCount(), 0);
    EXPECT_EQ(model.GetProjectName(), "Q");
}

TEST(DeleteRevData, DayTimesAreDaysHoursMinutesAndSecondsAfter1970)
{
    const struct
    {
        const char* text;
        qint64 seconds;
    } cases[] = {
        {"1:0:0:0", kDay},
        {"0:0:0:59", 59},
        {"2:1", 2 * kDay + 1},
        {"75", 75},
        {"1:2:59", kDay + 2 * 3600 + 59},
        {" -1:0:0:0", -kDay},
        {"x:3y:0:7", 3 * 3600 + 7},
        {"", 0},
        {"0:0:1:2:3", 60 + 2},
    };
    // The table pins each shape. A lone field is seconds. With two or three fields, the first is
    // days and the last seconds; "1:2:59" is one day, two hours and 59 seconds. A fifth field is
    // ignored. A field keeps its leading digits after an optional space and sign, so "3y" is 3 and
    // "x" is 0.
    for (const auto& c : cases)
        EXPECT_EQ(kestDeleteRev::ParseDayTime(QString::fromLatin1(c.text)), c.seconds) << c.text;
}

TEST(DeleteRevData, DatesAreShownInLocalTime)
{
    const QByteArray zone = qgetenv("TZ");
    // Formatting goes through local time, so the zone is forced to UTC for fixed expectations.
    // tzset makes the C library reread TZ before the calls.
    qputenv("TZ", "UTC");
    tzset();
    EXPECT_EQ(kestDeleteRev::FormatRevisionDate(0), "Thursday, January 01, 1970");
    // 12000 * kDay - 1 is the last second of day 11999, so the day before day 12000 is shown.
    EXPECT_EQ(kestDeleteRev::FormatRevisionDate(12000 * kDay - 1), "Friday, November 08, 2002");
    // The earlier TZ is restored, or removed when it was unset, so later tests see the zone they
    // started with.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST(DeleteRevData, MalformedDataLeavesNoModel)
{
    // A valid one-revision list, parsed first, so each failing case must also clear a model that
    // was already loaded.
    const QStringList good{"P", "1:0:0:0", "d", "", "", "", "1", "A", "1", "0:0:0:0", "ACTIVE"};
    const struct
    {
        const char* name;
        QStringList data;
    } cases[] = {
        {"one text", {"P"}},
        {"inside a document", good + QStringList{"e", "", ""}},
        {"inside a revision", good + QStringList{"e", "", "", "", "1", "B", "1"}},
        {"more revisions than sent", {"P", "0", "d", "", "", "", "2", "A", "1", "0", "ACTIVE"}},
        {"restorable without its text", {"P", "0", "d", "", "", "", "1", "A", "1", "0", "RESTORABLE"}},
    };
    for (const auto& c : cases) {
        kestDeleteRev model;
        model.ParseRevisionData(good);
        EXPECT_TRUE(parseFails(model, c.data)) << c.name;
        EXPECT_TRUE(model.GetDocuments().isEmpty()) << c.name;
        EXPECT_EQ(model.GetActiveCount() + model.GetRestorableCount(), 0) << c.name;
    }

    // Unknown words and bad numbers are no malformed data: an unknown state
    // belongs to neither list, and a count of 0 or less gives no revisions.
    kestDeleteRev model;
    model.SetRevisionScheme(scheme(true, false));
    // The type "x" reads as 0. The state GONE is accepted. The second document's count of -3 ends
    // the data with no revisions and no error.
    EXPECT_EQ(model.ParseRevisionData(
                  {"P", "0", "d", "", "", "", "1", "A", "x", "0", "GONE", "e", "", "", "", "-3"}),
              1);
    ASSERT_EQ(model.GetDocuments().size(), 2);
    const kestDeleteRevItem* odd = model.GetDocuments()[0]->m_Revisions[0];
    EXPECT_EQ(odd->m_Type, 0);
    EXPECT_TRUE(odd->m_DateText.isEmpty());
    EXPECT_FALSE(kestDeleteRev::IsInList(*odd, kestDeleteRev::deleteList));
    EXPECT_FALSE(kestDeleteRev::IsInList(*odd, kestDeleteRev::restoreList));
    EXPECT_EQ(model.GetActiveCount() + model.GetRestorableCount(), 0);
    EXPECT_TRUE(model.GetDocuments()[1]->m_Revisions.isEmpty());
}

TEST(DeleteRevData, RevisionsAreNumberedPerLevelAndPerNameGroup)
{
    // Without sequential revisions and with the trailing level required, a
    // primary revision counts as secondary, and the secondary ones are
    // grouped by the primary part of their names.
    kestDeleteRev model;
    model.SetRevisionScheme(scheme(false, false, "A", "."));
    model.ParseRevisionData(oneDocument({{"A.01", "2", "0", "ACTIVE"},
                                         {"A.02", "2", "0", "ACTIVE"},
                                         {"B.01", "2", "0", "ACTIVE"},
                                         {"C", "1", "0", "ACTIVE"}}));
    const QList<kestDeleteRevItem*>& revs = model.GetDocuments()[0]->m_Revisions;
    // Tracing from the end: C comes before any group, so it gets -1. B.01 opens group 0. A.02 has
    // a new primary part and opens group 1. A.01 shares A with it, so it is second in group 1, at
    // position 1.
    QList<QList<int>> numbers;
    for (const kestDeleteRevItem* rev : revs)
        numbers.append({rev->m_Type, rev->m_SecondaryPos, rev->m_Group});
    // The walk starts at the end: C, no longer than the prefix, comes before
    // any group and keeps the group counter's start.
    EXPECT_EQ(numbers, (QList<QList<int>>{{2, 1, 1}, {2, 0, 1}, {2, 0, 0}, {2, 0, -1}}));

    // With sequential revisions the levels count from the end, and a lower
    // level's group is the number of higher revisions listed after it.
    model.SetRevisionScheme(scheme(true, false));
    model.ParseRevisionData(oneDocument({{"1", "1", "0", "ACTIVE"},
                                         {"1.1", "2", "0", "ACTIVE"},
                                         {"1.1.1", "3", "0", "ACTIVE"},
                                         {"2", "1", "0", "ACTIVE"},
                                         {"2.1", "2", "0", "ACTIVE"}}));
    numbers.clear();
    for (const kestDeleteRevItem* rev : model.GetDocuments()[0]->m_Revisions)
        numbers.append({rev->m_PrimaryPos, rev->m_SecondaryPos, rev->m_TertiaryPos, rev->m_Group});
    // Primaries 2 and 1 get positions 0 and 1, secondaries 2.1 and 1.1 get 0 and 1, and the lone
    // tertiary gets 0. By these numbers, 1.1.1's group of 1 comes from primary 2 alone; the
    // secondary 2.1 after it is not counted.
    EXPECT_EQ(numbers,
              (QList<QList<int>>{
                  {1, -1, -1, -1}, {-1, 1, -1, 1}, {-1, -1, 0, 1}, {0, -1, -1, -1}, {-1, 0, -1, 0}}));
}

TEST(DeleteRevData, CountKeepsTheLastRevisionsOfEachLevel)
{
    kestDeleteRev model;
    model.SetRevisionScheme(scheme(true, false));
    model.SetCriterionText(kestDeleteRev::kPrimaryCountEdit, "1");
    const QList<QStringList> revisions{
        {"P1", "1", "0", "ACTIVE"}, {"P2", "1", "0", "ACTIVE"}, {"P3", "1", "0", "ACTIVE"}};
    model.ParseRevisionData(oneDocument(revisions));
    // With one primary kept, P3, the last listed, stays and the two before it are selected for
    // deletion.
    model.SelectByCriteria(kestDeleteRev::deleteList, true, true);
    EXPECT_EQ(namesOf(model, true), QStringList({"P1", "P2"}));

    QList<QStringList> archived;
    // Each revision is copied with RESTORABLE and a fifth text, which an archive state requires.
    for (QStringList rev : revisions)
        archived << (QStringList{rev[0], rev[1], rev[2], "RESTORABLE", "old"});
    model.ParseRevisionData(oneDocument(archived));
    // For restoring, the count selects the last revisions themselves: here only P3.
    model.SelectByCriteria(kestDeleteRev::restoreList, true, true);
    EXPECT_EQ(namesOf(model, true), QStringList{"P3"});

    // Counting deselects what it does not match; counts of 0 take every
    // deletable revision and no restorable one.
    model.SetCriterionText(kestDeleteRev::kPrimaryCountEdit, "0");
    // Everything restorable is selected first. The empty result then shows that the count cleared
    // those selections, not merely that it added none.
    model.SelectAllRevisions(kestDeleteRev::restoreList, true);
    model.SelectByCriteria(kestDeleteRev::restoreList, true, true);
    EXPECT_TRUE(namesOf(model, true).isEmpty());

    // Without sequential revisions whole groups beyond the kept ones go too.
    model.SetRevisionScheme(scheme(false, true, "A", "."));
    model.SetCriterionText(kestDeleteRev::kPrimaryCountEdit, "1");
    model.SetCriterionText(kestDeleteRev::kSecondaryCountEdit, "1");
    model.ParseRevisionData(oneDocument({{"A", "1", "0", "ACTIVE"},
                                         {"A.1", "2", "0", "ACTIVE"},
                                         {"A.2", "2", "0", "ACTIVE"},
                                         {"B", "1", "0", "ACTIVE"},
                                         {"B.1", "2", "0", "ACTIVE"},
                                         {"B.2", "2", "0", "ACTIVE"}}));
    // B and its last secondary B.2 are kept. B.1 exceeds the secondary count of 1. A lies beyond
    // the one kept primary, so its whole group A, A.1, A.2 goes.
    model.SelectByCriteria(kestDeleteRev::deleteList, true, true);
    EXPECT_EQ(namesOf(model, true), QStringList({"A", "A.1", "A.2", "B.1"}));
}

TEST(DeleteRevData, AgeCountsWholeUtcDaysFromTheServersDay)
{
    // The server's day is day 12000, at noon.
    kestDeleteRev model;
    model.SetRevisionScheme(scheme(true, false));
    const QString noon = QStringLiteral("12000:12:0:0");
    QStringList data{"P", noon, "d", "", "", "", "4"};
    data << "late"
         << "1"
         << "11999:23:59:59"
         << "ACTIVE";
    data << "today"
         << "1"
         << "12000:0:0:0"
         << "ACTIVE";
    data << "tomorrow"
         << "1"
         << "12001:0:0:0"
         << "RESTORABLE"
         << "x";
    data << "old"
         << "1"
         << "11990:0:0:0"
         << "RESTORABLE"
         << "x";
    // Server day 12000 against "late" on day 11999 is one whole day. This holds even though only
    // 12 hours and one second separate them.
    model.ParseRevisionData(data);

    const struct
    {
        const char* age;
        kestDeleteRev::List list;
        QStringList selected;
    } cases[] = {
        {"0", kestDeleteRev::deleteList, {"late", "today"}},
        {"1", kestDeleteRev::deleteList, {"late"}},
        {"2", kestDeleteRev::deleteList, {}},
        {"0", kestDeleteRev::restoreList, {"tomorrow"}},
        {"10", kestDeleteRev::restoreList, {"tomorrow"}},
        {"11", kestDeleteRev::restoreList, {"tomorrow", "old"}},
    };
    for (const auto& c : cases) {
        // Both lists are cleared before each case because age only adds to a selection. Otherwise
        // one case would leak into the next.
        model.SelectAllRevisions(kestDeleteRev::deleteList, false);
        model.SelectAllRevisions(kestDeleteRev::restoreList, false);
        model.SetCriterionText(kestDeleteRev::kAgeEdit, c.age);
        // By the cases, deletion takes revisions at least age days older than the server's day,
        // and restoration those fewer than age days older. "old", 10 days back, needs age 11 to be
        // restored.
        model.SelectByCriteria(c.list, true, false);
        EXPECT_EQ(namesOf(model, true), c.selected) << c.age << " " << c.list;
    }

    // Age only adds: what is already selected stays selected.
    model.SelectAllRevisions(kestDeleteRev::restoreList, false);
    // Both active revisions are selected before age 5 runs. Age 5 alone would match neither, so
    // the result shows nothing was deselected.
    model.SelectAllRevisions(kestDeleteRev::deleteList, true);
    model.SetCriterionText(kestDeleteRev::kAgeEdit, "5");
    model.SelectByCriteria(kestDeleteRev::deleteList, true, false);
    EXPECT_EQ(namesOf(model, true), QStringList({"late", "today"}));
}

// Gives the vault test PageTestBase, which supplies the test vault in m_server and the client
// connection in app.
class DeleteRevVault : public PageTestBase
{
};

TEST_F(DeleteRevVault, ReadsTheProjectsRevisionDataAndSchemeFromTheVault)
{
    TestVaultState& vault = m_server.State();
    vault.AddProject("Gears");
    TestVaultRevisionInfo revScheme;
    revScheme.PrimaryScheme = {"A", "B"};
    revScheme.PrimarySeparator = ".";
    revScheme.SecondaryScheme = {"1", "2"};
    revScheme.UseSequentialRev = 1;
    vault.SetRevisionScheme(revScheme);
    // Ages are set from the clock's current time, so age 30 splits A (400 days) and A.1 (300 days)
    // from B (2 days).
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    TestVaultDocument d;
    d.Name = "wheel.tvrprt";
    d.Project = "Gears";
    d.Owner = "ann";
    for (const auto& [name, age] : {std::pair{"A", 400}, {"A.1", 300}, {"B", 2}}) {
        TestVaultRevision rev;
        rev.Record.Rev = name;
        rev.SavedTime = now - age * kDay;
        d.Revisions.append(rev);
    }
    TestVaultRevision gone;
    gone.Record.Rev = "0";
    gone.SavedTime = now - 900 * kDay;
    gone.ArchiveFolder = "old";
    d.Archived.append(gone);
    // AddDocument answers 0 when the vault takes the document.
    ASSERT_EQ(vault.Documents().AddDocument(d), 0);

    kestDeleteRev model;
    model.SetProjectName("Gears");
    // The scheme is read before the data, so the numbering during parsing uses the vault's
    // sequential scheme.
    ASSERT_EQ(model.ReadRevisionScheme(app.m_adminConnection), 0);
    ASSERT_TRUE(model.ReadRevisionData(app.m_adminConnection).IsOK());
    EXPECT_EQ(model.GetActiveCount(), 3);
    EXPECT_EQ(model.GetRestorableCount(), 1);
    ASSERT_EQ(model.GetDocuments().size(), 1);
    EXPECT_EQ(model.GetDocuments()[0]->m_Text1, "wheel.tvrprt");

    model.SetCriterionText(kestDeleteRev::kAgeEdit, "30");
    model.SelectByCriteria(kestDeleteRev::deleteList, true, false);
    EXPECT_EQ(namesOf(model, true), QStringList({"A", "A.1"}));
    model.SelectAllRevisions(kestDeleteRev::deleteList, false);
    // Positions count over the whole document, archived revisions too:
    // A, B and the archived 0 are the primary revisions, A.1 the secondary.
    model.SetCriterionText(kestDeleteRev::kPrimaryCountEdit, "2");
    model.SetCriterionText(kestDeleteRev::kSecondaryCountEdit, "1");
    model.SelectByCriteria(kestDeleteRev::deleteList, true, true);
    // Three primaries with two kept leave one to delete, A. A.1 is the only secondary and falls
    // within the count of 1.
    EXPECT_EQ(namesOf(model, true), QStringList{"A"});

    // A failed request keeps the model it had.
    model.SetProjectName("Nowhere");
    EXPECT_FALSE(model.ReadRevisionData(app.m_adminConnection).IsOK());
    EXPECT_EQ(model.GetDocuments().size(), 1);
}
