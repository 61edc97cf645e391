// The request port's archive operations, driven with raw bytes spelt from the
// framework archive's forms: the header exchange, then the values of the
// body, then the result word and the values that follow it.

#include "RawClient.h"
#include "support/WireBytes.h"

#include "testvault/TestVaultArchiveDocuments.h"
#include "testvault/TestVaultArchiveRequests.h"
#include "testvault/TestVaultServer.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

QByteArray W(quint16 value)
{
    QByteArray out(2, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// A wide string of fewer than 255 units: FF FE FF, the length byte, UTF-16LE.
QByteArray A(const QString& text)
{
    QByteArray out = QByteArray::fromHex("fffeff") + char(text.size());
    for (QChar ch : text) {
        out.append(char(ch.unicode() & 0xFF));
        out.append(char(ch.unicode() >> 8));
    }
    return out;
}

QByteArray List(const QStringList& texts)
{
    QByteArray out = W(quint16(texts.size()));
    for (const QString& text : texts)
        out += A(text);
    return out;
}

// A string table in its row form: type byte 2, the rows as string-array
// objects (the class named once, then referred to as 0x8001), the counts.
QByteArray Table(const QList<QStringList>& rows, qint32 columns)
{
    QByteArray out = QByteArray(1, '\x02') + W(quint16(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        out += i == 0 ? W(0xFFFF) + W(0) + W(12) + QByteArray("CStringArray") : W(0x8001);
        out += List(rows[i]);
    }
    return out + Le32(columns) + Le32(qint32(rows.size()));
}

const QByteArray kEmptyTable = Table({}, 0);

class TestVaultArchiveRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
        TestVaultState& s = server.State();
        s.AddUser("ann", "secret");

        TestVaultDocument bolt;
        bolt.Name = "bolt.tvrprt";
        bolt.Project = "Fasteners";
        bolt.Owner = "ann";
        TestVaultRevision a;
        a.Record.Rev = "A";
        bolt.Revisions = {a};
        ASSERT_EQ(s.Documents().AddDocument(bolt), 0);

        TestVaultDocument frame;
        frame.Name = "frame.tvrasm";
        frame.Project = "Frames";
        frame.Owner = "bob";
        TestVaultRevision b;
        b.Record.Rev = "B";
        TestVaultConfig config;
        config.Name = "Default";
        TestVaultItem item;
        item.Name = "bolt.tvrprt";
        config.Lists[TestVaultConfig::Ref] = TestVaultItemList{item};
        b.Record.Configs.push_back(config);
        frame.Revisions = {b};
        ASSERT_EQ(s.Documents().AddDocument(frame), 0);
    }

    // The header exchange, the body, then exactly the expected count of reply
    // bytes (the server keeps the connection open until the client closes).
    QByteArray exchange(qint32 code, const QByteArray& body, qint64 replySize, const QString& project = QString())
    {
        RawClient client(server.RequestPort());
        EXPECT_TRUE(client.Connected());
        client.Send(RequestHeader("ann", "secret", code, project));
        TestVaultReader in(client);
        const QByteArray header = client.ReadExactly(in.Int());
        EXPECT_EQ(header.left(4), Le32(0)) << "header refused for request " << code;
        client.Send(body);
        try {
            return client.ReadExactly(replySize);
        } catch (const TestVaultClosed&) {
            return QByteArray("closed");
        }
    }

    bool hasDocument(const QString& name)
    {
        TestVaultDocument d;
        return server.State().Documents().FindDocument(name, &d);
    }

    TestVaultServer server;
};

} // namespace

TEST_F(TestVaultArchiveRequestsTest, DeletingAUsedDocumentNamesItsUsersAndKeepsIt)
{
    const QByteArray refusal = Le32(101) + Table({{"frame.tvrasm", "Frames", "B", "bob"}}, 4);
    EXPECT_EQ(exchange(3, A("bolt.tvrprt"), refusal.size()), refusal);
    EXPECT_TRUE(hasDocument("bolt.tvrprt"));

    // Once its user is gone, it goes too; nothing follows the 0.
    EXPECT_EQ(exchange(3, A("FRAME.tvrasm"), 4), Le32(0));
    EXPECT_EQ(exchange(3, A("bolt.tvrprt"), 4), Le32(0));
    EXPECT_FALSE(hasDocument("bolt.tvrprt"));

    const QByteArray unknown = Le32(22) + Table({{"bolt.tvrprt", "", "", ""}}, 4);
    EXPECT_EQ(exchange(3, A("bolt.tvrprt"), unknown.size()), unknown);
}

TEST_F(TestVaultArchiveRequestsTest, DeletingOutsideTheNamedProjectIsAnUnknownDocument)
{
    const QByteArray unknown = Le32(22) + Table({{"frame.tvrasm", "Fasteners", "", ""}}, 4);
    EXPECT_EQ(exchange(3, A("frame.tvrasm"), unknown.size(), "Fasteners"), unknown);
    EXPECT_TRUE(hasDocument("frame.tvrasm"));
}

TEST_F(TestVaultArchiveRequestsTest, StoredRecordComesBackByteForByte)
{
    // Two rows: the second refers to the class by index, as the framework
    // writes a class met before.
    const QByteArray record = Table({{"x", "1"}, {"y", "2"}}, 2);
    EXPECT_EQ(exchange(31, A("key") + record, 4), Le32(0));
    const QByteArray answer = Le32(0) + record;
    EXPECT_EQ(exchange(5, A("KEY"), answer.size()), answer);
    // A key nothing was stored under answers an empty table.
    EXPECT_EQ(exchange(5, A("other"), 4 + kEmptyTable.size()), Le32(0) + kEmptyTable);
}

TEST_F(TestVaultArchiveRequestsTest, ListAnswersCarryTheirIntsOnlyWhenAskedFor)
{
    EXPECT_EQ(exchange(17, A("k") + A("abc"), 4), Le32(0));
    EXPECT_EQ(exchange(21, A("k") + A("de"), 4), Le32(0));
    const QByteArray texts = Le32(0) + List({"abc", "de"});
    EXPECT_EQ(exchange(24, A("k") + Le32(1), texts.size() + 8), texts + Le32(3) + Le32(2));
    EXPECT_EQ(exchange(24, A("k") + Le32(0), texts.size()), texts);
    // An empty list has no ints, whatever the flag.
    EXPECT_EQ(exchange(24, A("none") + Le32(1), 6), Le32(0) + W(0));
}

TEST_F(TestVaultArchiveRequestsTest, PartlyKnownKeysAnswerSixWithTheKnownOnes)
{
    EXPECT_EQ(exchange(17, A("k") + A("v"), 4), Le32(0));
    const QByteArray answer = Le32(6) + List({"k"});
    EXPECT_EQ(exchange(58, List({"k", "missing"}), answer.size()), answer);
}

TEST_F(TestVaultArchiveRequestsTest, InjectedCodesFollowEachRequestsRule)
{
    server.State().InjectError(46, 5, 1);
    server.State().InjectError(8, 48, 1);
    // 46 sends nothing and reads its flag whatever the result.
    EXPECT_EQ(exchange(46, {}, 8), Le32(5) + Le32(0));
    EXPECT_EQ(exchange(8, A("new.tvrprt"), 4), Le32(48));
    EXPECT_EQ(exchange(8, A("new.tvrprt"), 4), Le32(0));
    EXPECT_EQ(exchange(8, A("Bolt.TVRPRT"), 4), Le32(105));
}

TEST_F(TestVaultArchiveRequestsTest, ArgumentsTheClientChecksAreRefusedHereToo)
{
    EXPECT_EQ(exchange(40, List({"a", "b"}) + List({"c"}), 4), Le32(13));
    EXPECT_EQ(exchange(56, A("") + A("x") + A("y"), 4), Le32(13));
}

TEST_F(TestVaultArchiveRequestsTest, RequestNinetyTellsItsTwoFormsApartByTheFirstWord)
{
    // The archive form: an int 0, answered with the stored record.
    EXPECT_EQ(exchange(90, Le32(0), 4 + kEmptyTable.size()), Le32(0) + kEmptyTable);
    // The positional form: a block holding the request word.
    const QByteArray positional = exchange(90, Le32(4) + Le32(90), 4);
    EXPECT_NE(positional, QByteArray("closed"));
    EXPECT_GT(qFromLittleEndian<qint32>(positional.constData()), 4);
}

TEST_F(TestVaultArchiveRequestsTest, MalformedRecordEndsTheConnectionWithoutAnAnswer)
{
    const struct
    {
        const char* name;
        QByteArray record;
    } cases[] = {
        {"a row of another class", QByteArray(1, '\x02') + W(1) + W(0xFFFF) + W(0) + W(4) + "CFoo" + W(0) + Le32(0) + Le32(1)},
        {"a reference to a class never named", QByteArray(1, '\x02') + W(1) + W(0x8003) + W(0) + Le32(0) + Le32(1)},
        {"a null row", QByteArray(1, '\x02') + W(1) + W(0) + Le32(0) + Le32(1)},
        {"a negative block size", QByteArray(1, '\x01') + Le32(-1) + Le32(0) + Le32(0)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exchange(43, c.record, 4), QByteArray("closed")) << c.name;
    }
}

TEST(TestVaultArchiveRevisionCheck, SchemesOfEveryKindPlaceTheRevision)
{
    TestVaultRevisionInfo lists;
    lists.PrimaryType = 1;
    lists.PrimaryScheme = {"Pre", "Alpha", "Beta"};
    lists.SecondaryType = 2;
    lists.SecondaryScheme = {"0", "9"};
    lists.PrimarySeparator = "-";
    TestVaultRevisionInfo optional = lists;
    optional.TrailingRevOptional = 1;
    const TestVaultRevisionInfo none;

    TestVaultDocument document;
    TestVaultRevision latest;
    latest.Record.Rev = "Alpha-3";
    document.Revisions = {latest};

    const struct
    {
        const char* name;
        const TestVaultRevisionInfo& scheme;
        QString revision;
        qint32 code;
        QStringList parts;
    } cases[] = {
        {"list value in any case, later than the latest", lists, "beta-0", 0, {"beta", "0"}},
        {"same list value, later number", lists, "Alpha-4", 0, {"Alpha", "4"}},
        {"an earlier list value", lists, "Pre-9", 207, {}},
        {"not a list value", lists, "Gamma-1", 200, {}},
        {"trailing level required", lists, "Beta", 200, {}},
        {"trailing level optional", optional, "Beta", 0, {"Beta"}},
        {"a left-out level comes before its values", optional, "Alpha", 207, {}},
        {"no scheme takes any text", none, "whatever", 0, {"whatever"}},
        {"the same revision in another spelling", none, "ALPHA-3", 201, {}},
        {"an empty revision", none, "", 200, {}},
    };
    for (const auto& c : cases) {
        QStringList parts;
        EXPECT_EQ(TestVaultArchiveDocuments::CheckRevision(c.scheme, &document, c.revision, &parts), c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(parts, c.parts) << c.name;
        }
    }
}
