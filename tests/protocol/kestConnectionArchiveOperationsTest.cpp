// The request-port operations whose bodies travel as framework archives,
// against a scripted peer on loopback: the request code and project in the
// header, the archive bytes after it, what each reads back, and how refusals,
// retries and broken answers become codes.

#include "model/kestDocumentSummary.h"
#include "model/kestFileData.h"
#include "model/kestProjectInfo.h"
#include "platform/CArchive.h"
#include "platform/CTime.h"
#include "protocol/kestConnection.h"
#include "protocol/kestPreviewDrawer.h"
#include "protocol/kestPreviewInfo.h"
#include "protocol/kestPreviewWindow.h"

#include "support/FakePreviewDrawer.h"
#include "support/LoopbackPeer.h"
#include "support/RecordArchiveBytes.h"
#include "support/WireBytes.h"

#include <QList>

#include <gtest/gtest.h>

#include <vector>

#include <mutex>

namespace {

// Eight bytes, little-endian, used for the time fields in replies. The negative cases check that
// times are read as signed.
QByteArray Le64(qint64 value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A string array in the framework's form: a 16-bit count, then the strings.
QByteArray ArStrings(const QStringList& strings)
{
    // Example: {"A", "B"} gives 0200 followed by ArString("A") and ArString("B"), and an empty
    // list is just 0000.
    QByteArray out(2, '\0');
    qToLittleEndian(quint16(strings.size()), out.data());
    for (const QString& s : strings)
        out += ArString(s);
    return out;
}

// The caller's record of the operations that leave its class open.
class Pair : public CObject
{
public:
    Pair() = default;
    Pair(const QString& name, qint32 value) : m_name(name), m_value(value) {}
    // Both directions use the same order, name then 32-bit value. pairBytes therefore reproduces
    // exactly what a stored Pair writes and what a loading Pair expects.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_name << m_value;
        else
            ar >> m_name >> m_value;
    }
    QString m_name;
    qint32 m_value = 0;
};

// Builds Pair's bytes by hand, so bodies and replies need no archive.
QByteArray pairBytes(const QString& name, qint32 value)
{
    return ArString(name) + Le32(value);
}

// What one connection brought.
struct SeenRequest
{
    // The third text of the header.
    QString project;
    // The word right after the three texts; it stays 0 if the header ends first.
    qint32 request = 0;
    // The bytes after the header exchange, plus whatever the client sent after the reply.
    QByteArray body;
};

// The header's project and request code: after the length come user,
// password and project as marker, byte count and UTF-16LE units.
SeenRequest parseHeader(const QByteArray& header)
{
    SeenRequest seen;
    // The walk starts at 4, past the leading length word, and each text takes 8 bytes plus its
    // byte count. For example, a two-character text spans 12 bytes. A header too short for the
    // next field stops the walk, leaving the project empty or the request code 0.
    qsizetype at = 4;
    for (int text = 0; text < 3 && at + 8 <= header.size(); ++text) {
        const qint32 bytes = qFromLittleEndian<qint32>(header.constData() + at + 4);
        if (text == 2)
            seen.project =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(header.constData() + at + 8), bytes / 2);
        at += 8 + bytes;
    }
    if (at + 4 <= header.size())
        seen.request = qFromLittleEndian<qint32>(header.constData() + at);
    return seen;
}

// Accepts the header with the given error, takes a body of the expected
// length, sends the reply of that connection (the last one for later
// connections) and stops sending; then keeps what it saw.
class ArchiveServer
{
public:
    ArchiveServer(qsizetype bodySize, QList<QByteArray> replies, int headerErr = 0)
        : m_replies(std::move(replies)), m_peer([this, bodySize, headerErr](int fd, int index) {
              SeenRequest seen = parseHeader(peer::ReceiveBlock(fd));
              // The header is answered in the admin block form, a code then an empty text. A
              // nonzero code means no body is read and no reply is sent.
              peer::Send(fd, block(Le32(headerErr) + Wstr("")));
              if (headerErr == 0) {
                  // Exactly bodySize bytes are taken as the body. ReceiveRest below appends
                  // anything the client sent beyond that, so extra bytes make the body comparison
                  // fail.
                  seen.body = peer::Receive(fd, int(bodySize));
                  peer::Send(fd, m_replies.value(std::min<qsizetype>(index, m_replies.size() - 1)));
              }
              ::shutdown(fd, SHUT_WR);
              seen.body += peer::ReceiveRest(fd);
              // The handler runs away from the test thread, so m_seen is guarded by the mutex.
              std::lock_guard<std::mutex> lock(m_mutex);
              m_seen << seen;
          })
    {
    }

    quint16 Port() const { return m_peer.Port(); }
    int Accepted() const { return m_peer.Accepted(); }
    QList<SeenRequest> SeenAfter(int connections)
    {
        // Waits until that many connections have been handled before copying what they saw.
        m_peer.WaitHandled(connections);
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    QList<QByteArray> m_replies;
    std::mutex m_mutex;
    QList<SeenRequest> m_seen;
    // Declared last, so it is constructed after the members its handler uses and destroyed before
    // them.
    LoopbackPeer m_peer;
};

// A connection whose second project text is "P2" and whose current project
// is "old" before each call.
struct Client
{
    // Both ports point at the same scripted peer.
    explicit Client(quint16 port) : connection("127.0.0.1", port, port, "ab", "p", "P2", 2)
    {
        // The rows expecting the project old show which operations send the connection's current
        // project instead of an argument.
        connection.SetProject("old");
    }
    kestConnection connection;
};

// What the operations of the table read into.
struct Outs
{
    // Shared by all rows. Each check runs right after its own call, so reusing r1 to r6 across
    // rows does not mix results.
    Pair r1, r2, r3, r4, r5, r6;
    kestFileData fileData;
    kestProjectInfo projectInfo;
    QStringList list1, list2;
    QString text;
    int value = 0;
    QList<qint64> times;
    CTime time;
    std::vector<std::unique_ptr<kestDocumentSummary>> summaries;
    std::vector<std::unique_ptr<kestPropertyData>> properties;
    std::vector<std::unique_ptr<kestConfigData>> configs;
    QList<QStringList> lists;
    kestPreviewInfo preview;
};

QString cell(const kestFileData& table, int row, int column)
{
    QString text;
    // Row 0, column 1 is the second text of the first AddPair.
    table.GetCell(row, column, text);
    return text;
}

QByteArray summaryBytes(const QString& docName)
{
    // Serialized with StoredBytes, so the reply holds what the connection's loading side should
    // read back.
    kestDocumentSummary summary;
    summary.m_DocName = docName;
    return StoredBytes(summary);
}

QByteArray projectInfoBytes(const QString& description)
{
    kestProjectInfo info;
    info.m_Description = description;
    return StoredBytes(info);
}

template <typename T> QByteArray tableBytes(const QString& a, const QString& b)
{
    T table;
    // A single pair, read back later through cell or GetFirstCell.
    table.AddPair(a, b);
    return StoredBytes(table);
}

} // namespace

TEST(kestConnectionArchiveOperations, EachOperationSendsItsValuesAndReadsItsAnswer)
{
    Outs o;
    using Call = std::function<int(kestConnection&, int&)>;
    // Code 0 leads every accepted reply, and the operation's outputs follow it.
    const QByteArray ok = Le32(0);
    // Each row holds the expected request code, the header project, the body, the reply after the
    // header exchange, the call, its return value, its code and an optional check. The project is
    // the explicit argument where the operation takes one, and old, the current project,
    // otherwise. It is P2 for 19 and 87, and empty where an empty project is passed.
    const struct
    {
        int request;
        QString project;
        QByteArray body;
        QByteArray reply;
        Call call;
        int result;
        int code;
        std::function<bool()> check;
    } cases[] = {
        {3, "PA", ArString("d.prt"), ok,
         [&](kestConnection& c, int& k) { return int(c.DeleteDocument("d.prt", "PA", o.fileData, k)); }, 1, 0,
         [&] { return o.fileData.GetRowCount() == 0; }},
        {5, "PA", ArString("t"), ok + pairBytes("five", 5),
         [&](kestConnection& c, int& k) { return int(c.Request5("t", "PA", o.r1, k)); }, 1, 0,
         [&] { return o.r1.m_name == "five" && o.r1.m_value == 5; }},
        {7, "PA", ArString("t"), ok, [&](kestConnection& c, int& k) { return int(c.Request7("t", "PA", k)); },
         1, 0, nullptr},
        {8, "", ArString("new.prt"), ok,
         [&](kestConnection& c, int& k) { return int(c.CheckNewDocumentName("new.prt", "", k)); }, 1, 0,
         nullptr},
        {10, "old", {}, {}, [&](kestConnection& c, int& k) { return int(c.Request10(k)); }, 1, 0, nullptr},
        {11, "", ArString("d") + ArString("B"), ok + ArStrings({"A", "B"}) + ArString("next C"),
         [&](kestConnection& c, int& k) { return int(c.ValidateRevision("d", "B", "", o.list1, o.text, k)); },
         1, 0,
         [&] {
             // Request 11 reads a revision list and then a text from the same reply.
             return o.list1 == QStringList{"A", "B"} && o.text == "next C";
         }},
        {14, "PA", ArString("d"), ok + ArStrings({"A", "B", "C"}),
         [&](kestConnection& c, int& k) { return int(c.GetDocumentRevisions("d", "PA", o.list2, k)); }, 1, 0,
         [&] {
             return o.list2 == QStringList{"A", "B", "C"};
         }},
        {16, "PB", ArString("t"), ok + pairBytes("a", 1) + pairBytes("b", 2),
         [&](kestConnection& c, int& k) { return int(c.Request16("t", "PB", o.r1, o.r2, k)); }, 1, 0,
         [&] { return o.r1.m_name == "a" && o.r2.m_value == 2; }},
        {17, "old", ArString("a") + ArString("b"), ok,
         [&](kestConnection& c, int& k) { return int(c.Request17("a", "b", k)); }, 1, 0, nullptr},
        {18, "PB", ArString("a") + ArString("c") + ArString("d"), ok,
         [&](kestConnection& c, int& k) { return int(c.Request18("a", "PB", "c", "d", k)); }, 1, 0, nullptr},
        {19, "P2", ArString("a") + ArString("b"), ok + pairBytes("n", 19),
         [&](kestConnection& c, int& k) { return int(c.Request19("a", "b", o.r3, k)); }, 1, 0,
         [&] { return o.r3.m_value == 19; }},
        {21, "old", ArString("a") + ArString("b"), ok,
         [&](kestConnection& c, int& k) { return int(c.Request21("a", "b", k)); }, 1, 0, nullptr},
        {24, "PB", ArString("t") + Le32(1), ok + ArStrings({"x", "y"}) + Le32(-2) + Le32(5),
         [&](kestConnection& c, int& k) { return int(c.Request24("t", "PB", true, o.list1, o.times, k)); }, 1,
         0,
         [&] {
             return o.list1 == QStringList{"x", "y"} && o.times == QList<qint64>{-2, 5};
         }},
        {25, "PB", ArString("a") + ArString("c") + ArString("d"), ok + ArString("answer"),
         [&](kestConnection& c, int& k) { return int(c.Request25("a", "PB", "c", "d", o.text, k)); }, 1, 0,
         [&] { return o.text == "answer"; }},
        {26, "PB", ArString("a") + ArString("c") + ArString("d") + ArString("e"), ok,
         [&](kestConnection& c, int& k) { return int(c.Request26("a", "PB", "c", "d", "e", k)); }, 1, 0,
         nullptr},
        {27, "PB", ArString("a") + ArString("c"), ok + ArStrings({"z"}),
         [&](kestConnection& c, int& k) { return int(c.Request27("a", "PB", "c", o.list2, k)); }, 1, 0,
         [&] { return o.list2 == QStringList{"z"}; }},
        {28, "PB", ArString("a") + ArString("c") + ArString("d"), ok,
         [&](kestConnection& c, int& k) { return int(c.Request28("a", "PB", "c", "d", k)); }, 1, 0, nullptr},
        {30, "old", ArString("a") + ArString("b"), ok + Le32(77),
         [&](kestConnection& c, int& k) { return int(c.Request30("a", "b", o.value, k)); }, 1, 0,
         [&] { return o.value == 77; }},
        {31, "old", ArString("a") + pairBytes("out", 31), ok,
         [&](kestConnection& c, int& k) {
             // Requests 31 and 33 write the caller's record right after the string, and their
             // reply is only the code.
             Pair record("out", 31);
             return int(c.Request31("a", record, k));
         },
         1, 0, nullptr},
        {32, "old", ArString("Prj"), ok + projectInfoBytes("Parts"),
         [&](kestConnection& c, int& k) { return int(c.GetProjectInfo("Prj", o.projectInfo, k)); }, 1, 0,
         [&] { return o.projectInfo.m_Description == "Parts"; }},
        {33, "old", ArString("a") + pairBytes("out", 33), ok,
         [&](kestConnection& c, int& k) {
             Pair record("out", 33);
             return int(c.Request33("a", record, k));
         },
         1, 0, nullptr},
        {35, "old", ArString("a") + ArString("b"), ok + pairBytes("r", 35),
         [&](kestConnection& c, int& k) { return int(c.Request35("a", "b", o.r4, k)); }, 1, 0,
         [&] { return o.r4.m_value == 35; }},
        {36, "old", Le32(0), ok + pairBytes("r", 36),
         [&](kestConnection& c, int& k) { return int(c.Request36(o.r4, k)); }, 1, 0,
         [&] { return o.r4.m_value == 36; }},
        {37, "old", Le32(0), ok + pairBytes("r", 37),
         [&](kestConnection& c, int& k) { return int(c.Request37(o.r4, k)); }, 1, 0,
         [&] { return o.r4.m_value == 37; }},
        {38, "old", ArStrings({"x"}), ok + ArStrings({"a"}) + ArStrings({"b", "c"}),
         [&](kestConnection& c, int& k) { return int(c.Request38({"x"}, o.list1, o.list2, k)); }, 1, 0,
         [&] {
             return o.list1 == QStringList{"a"} && o.list2 == QStringList{"b", "c"};
         }},
        {39, "old", ArStrings({"d1", "d2"}) + ArStrings({"s"}), ok + summaryBytes("d1") + summaryBytes("d2"),
         [&](kestConnection& c, int& k) {
             return int(c.GetDocumentSummaries({"d1", "d2"}, {"s"}, o.summaries, k));
         },
         1, 0, [&] { return o.summaries.size() == 2 && o.summaries[1]->m_DocName == "d2"; }},
        {40, "old", ArStrings({"d"}) + ArStrings({"c"}), ok + tableBytes<kestPropertyData>("Weight", "3"),
         [&](kestConnection& c, int& k) { return int(c.GetPropertyData({"d"}, {"c"}, o.properties, k)); }, 1,
         0, [&] { return o.properties.size() == 1 && cell(*o.properties[0], 0, 1) == "3"; }},
        {41, "old", ArStrings({"d"}) + ArStrings({"c"}), ok + tableBytes<kestConfigData>("Default", "x"),
         [&](kestConnection& c, int& k) { return int(c.GetConfigData({"d"}, {"c"}, o.configs, k)); }, 1, 0,
         [&] { return o.configs.size() == 1 && o.configs[0]->GetFirstCell() == "Default"; }},
        {42, "old", ArStrings({"a"}) + ArStrings({"b"}) + ArStrings({"c"}), ok + ArStrings({"x", "y"}),
         [&](kestConnection& c, int& k) { return int(c.Request42({"a"}, {"b"}, {"c"}, o.lists, k)); }, 1, 0,
         [&] {
             return o.lists == QList<QStringList>{{"x", "y"}};
         }},
        // Done: the exchange ran, whatever the server said.
        {43, "old", pairBytes("out", 43), Le32(9),
         [&](kestConnection& c, int& k) {
             // Request 43 sends the record alone, with no leading string, and returns 1 although
             // the code is 9.
             Pair record("out", 43);
             return int(c.Request43(record, k));
         },
         1, 9, nullptr},
        {44, "old", pairBytes("out", 44), ok,
         [&](kestConnection& c, int& k) {
             Pair record("out", 44);
             return int(c.Request44(record, k));
         },
         1, 0, nullptr},
        {45, "old", pairBytes("out", 45) + ArString("t"), ok,
         [&](kestConnection& c, int& k) {
             Pair record("out", 45);
             return int(c.Request45(record, "t", k));
         },
         1, 0, nullptr},
        // The flag follows whatever the result.
        {46,
         "old",
         {},
         Le32(3) + Le32(1),
         [&](kestConnection& c, int& k) { return int(c.Request46(o.value, k)); },
         0,
         3,
         [&] { return o.value == 1; }},
        {50, "old", ArString("a") + ArString("b"), ok + Le32(12),
         [&](kestConnection& c, int& k) { return c.Request50("a", "b", k); }, 12, 0, nullptr},
        {53, "old", Le32(1) + ArStrings({"d1", "d2"}), ok + Le64(100) + Le64(-200),
         [&](kestConnection& c, int& k) {
             // The flag goes out as Le32(1) ahead of the names. One 64-bit time per name comes
             // back, and -200 stays negative.
             return int(c.GetDocumentModifiedTimes(true, {"d1", "d2"}, o.times, k));
         },
         1, 0,
         [&] {
             return o.times == QList<qint64>{100, -200};
         }},
        {55, "old",
         ArString("a") + ArString("b") + ArString("c") + ArString("d") + ArStrings({"x"}) + ArStrings({"y"}),
         ok, [&](kestConnection& c, int& k) { return int(c.Request55("a", "b", "c", "d", {"x"}, {"y"}, k)); },
         1, 0, nullptr},
        {56, "old", ArString("a") + ArString("b") + ArString("c"), ok,
         [&](kestConnection& c, int& k) { return int(c.Request56("a", "b", "c", k)); }, 1, 0, nullptr},
        {57, "old", ArStrings({"x"}) + Le32(1) + Le32(2) + Le32(250) + ArString("s") + ArString("t"), ok,
         [&](kestConnection& c, int& k) { return int(c.Request57({"x"}, 1, 2, 250, "s", "t", k)); }, 1, 0,
         nullptr},
        // The answer 6 brings the list too, but is no success.
        {58, "old", ArStrings({"x"}), Le32(6) + ArStrings({"q"}),
         [&](kestConnection& c, int& k) { return int(c.Request58({"x"}, o.list1, k)); }, 0, 6,
         [&] { return o.list1 == QStringList{"q"}; }},
        {87, "P2", ArString("a"), ok + ArString("eighty-seven"),
         [&](kestConnection& c, int& k) { return int(c.Request87("a", o.text, k)); }, 1, 0,
         [&] { return o.text == "eighty-seven"; }},
        {88, "PC", ArString("a") + ArString("b") + Le32(1) + Le32(0), ok + pairBytes("r", 88),
         [&](kestConnection& c, int& k) { return int(c.Request88("a", "b", "PC", true, false, o.r5, k)); }, 1,
         0, [&] { return o.r5.m_value == 88; }},
        {89, "PC", ArString("a") + ArString("b") + Le32(5) + Le32(250), ok + pairBytes("r", 89),
         [&](kestConnection& c, int& k) { return int(c.Request89("a", "b", "PC", 5, 250, o.r5, k)); }, 1, 0,
         [&] { return o.r5.m_value == 89; }},
        {90, "old", Le32(0), ok + pairBytes("r", 90),
         [&](kestConnection& c, int& k) { return int(c.Request90(o.r5, k)); }, 1, 0,
         [&] { return o.r5.m_value == 90; }},
        {114, "old", ArStrings({"x", "y"}), ok + pairBytes("r", 114) + Le64(7) + Le64(8),
         [&](kestConnection& c, int& k) {
             // Request 114 reads a record and then one time for each name sent.
             return int(c.Request114({"x", "y"}, o.r6, o.times, k));
         },
         1, 0,
         [&] {
             return o.r6.m_value == 114 && o.times == QList<qint64>{7, 8};
         }},
        {115,
         "old",
         {},
         ok + Le64(1234567890),
         [&](kestConnection& c, int& k) { return int(c.Request115(o.time, k)); },
         1,
         0,
         [&] { return o.time.GetTime() == 1234567890; }},
        {116, "old", ArStrings({"x"}), ok + pairBytes("r", 116),
         [&](kestConnection& c, int& k) { return int(c.Request116({"x"}, o.r6, k)); }, 1, 0,
         [&] { return o.r6.m_value == 116; }},
        {119, "PD", ArString("a") + ArString("b") + ArString("c"), ok + pairBytes("r", 119) + ArString("end"),
         [&](kestConnection& c, int& k) { return int(c.Request119("a", "b", "c", "PD", o.r6, o.text, k)); },
         1, 0, [&] { return o.r6.m_value == 119 && o.text == "end"; }},
        {120,
         "old",
         {},
         ok + ArString("z"),
         [&](kestConnection& c, int& k) { return int(c.Request120(o.text, k)); },
         1,
         0,
         [&] { return o.text == "z"; }},
        {121, "old", Le32(4) + ArStrings({"x"}) + ArStrings({"y"}), ok + Le64(99),
         [&](kestConnection& c, int& k) { return int(c.Request121(4, {"x"}, {"y"}, o.times, k)); }, 1, 0,
         [&] { return o.times == QList<qint64>{99}; }},
        {122, "old", Le32(8), Le32(2), [&](kestConnection& c, int& k) { return int(c.Request122(8, k)); }, 1,
         2, nullptr},
        {123, "old", ArString("a"), ok + pairBytes("p", 1) + pairBytes("q", 2),
         [&](kestConnection& c, int& k) { return int(c.Request123("a", o.r1, o.r2, k)); }, 1, 0,
         [&] { return o.r1.m_name == "p" && o.r2.m_name == "q"; }},
        {124, "old", ArString("a"), ok + Le32(5),
         [&](kestConnection& c, int& k) { return int(c.Request124("a", o.value, k)); }, 1, 0,
         [&] { return o.value == 5; }},
        {125, "old", ArString("a"), ok + pairBytes("p", 1) + pairBytes("q", 2) + pairBytes("s", 3),
         [&](kestConnection& c, int& k) { return int(c.Request125("a", o.r1, o.r2, o.r3, k)); }, 1, 0,
         [&] { return o.r3.m_name == "s"; }},
        {126, "old", ArString("a"), ok + pairBytes("p", 4) + pairBytes("q", 5) + pairBytes("s", 6),
         [&](kestConnection& c, int& k) { return int(c.Request126("a", o.r1, o.r2, o.r3, k)); }, 1, 0,
         [&] { return o.r1.m_value == 4 && o.r3.m_value == 6; }},
        // Kind 0: no preview, and that is an answer.
        {127, "PE", ArString("d") + ArString("B") + ArString("Default"), ok + Le32(0),
         [&](kestConnection& c, int& k) {
             // A null window is enough when the kind word is 0. The reply then carries no size or
             // data, and the bitmap stays null.
             return int(c.GetPreviewInfoAlt("d", "B", "Default", "PE", nullptr, 10, 10, o.preview, k));
         },
         1, 0, [&] { return o.preview.m_nKind == kestPreviewInfo::kindNone && o.preview.m_bitmap.IsNull(); }},
        {130, "old", ArString("a") + ArString("b") + ArString("c"), ok + Le32(130),
         [&](kestConnection& c, int& k) { return c.Request130("a", "b", "c", k); }, 130, 0, nullptr},
        {132, "old", ArString("a") + ArString("b"),
         ok + pairBytes("1", 1) + pairBytes("2", 2) + pairBytes("3", 3) + pairBytes("4", 4) +
             pairBytes("5", 5) + pairBytes("6", 6),
         [&](kestConnection& c, int& k) {
             // Six records, read back in argument order.
             return int(c.Request132("a", "b", o.r1, o.r2, o.r3, o.r4, o.r5, o.r6, k));
         },
         1, 0, [&] { return o.r1.m_value == 1 && o.r6.m_value == 6; }},
    };
    for (const auto& c : cases) {
        // The request code labels any failure in this loop.
        SCOPED_TRACE(c.request);
        // The body size tells the server how much to take; rows with no body (10, 46, 115, 120)
        // take none.
        ArchiveServer server(c.body.size(), {c.reply});
        Client client(server.Port());
        int code = -1;
        // The return value and the code are separate. Request 43 returns 1 with code 9, and 46 and
        // 58 return 0 with codes 3 and 6. Request50 and Request130 return the value they read.
        EXPECT_EQ(c.call(client.connection, code), c.result);
        EXPECT_EQ(code, c.code);
        const QList<SeenRequest> seen = server.SeenAfter(1);
        ASSERT_EQ(seen.size(), 1);
        EXPECT_EQ(seen[0].request, c.request);
        EXPECT_EQ(seen[0].project, c.project);
        EXPECT_EQ(seen[0].body.toHex(), c.body.toHex());
        if (c.check) {
            EXPECT_TRUE(c.check());
        }
    }
}

TEST(kestConnectionArchiveOperations, ArgumentsThatDoNotFitAreRefusedWithoutConnecting)
{
    // The server expects no body, and it must never be reached.
    ArchiveServer server(0, {Le32(0)});
    Client client(server.Port());
    kestConnection& c = client.connection;
    Outs o;
    Pair record;
    // There are two refusal codes. Summary, property and config reads, Request42, Request38 and
    // the time reads give 1 when a list is empty or two lists differ in length. Request55 to
    // Request116 give 13 for a null first string, an empty list or mismatched lists.
    const struct
    {
        const char* name;
        std::function<bool(int&)> call;
        int code;
    } cases[] = {
        {"summaries without names", [&](int& k) { return c.GetDocumentSummaries({}, {"s"}, o.summaries, k); },
         1},
        {"property lists of different lengths",
         [&](int& k) { return c.GetPropertyData({"a"}, {}, o.properties, k); }, 1},
        {"empty config lists", [&](int& k) { return c.GetConfigData({}, {}, o.configs, k); }, 1},
        {"third list empty", [&](int& k) { return c.Request42({"a"}, {"b"}, {}, o.lists, k); }, 1},
        {"no list to split", [&](int& k) { return c.Request38({}, o.list1, o.list2, k); }, 1},
        {"no names for times", [&](int& k) { return c.GetDocumentModifiedTimes(true, {}, o.times, k); }, 1},
        {"time lists of different lengths",
         [&](int& k) {
             return c.Request121(1, {"a"}, {"b", "c"}, o.times, k);
         },
         1},
        {"null first string", [&](int& k) { return c.Request55(QString(), "b", "c", "d", {"x"}, {"y"}, k); },
         13},
        {"lists of different lengths", [&](int& k) { return c.Request55("a", "b", "c", "d", {"x"}, {}, k); },
         13},
        {"null first of three", [&](int& k) { return c.Request56(QString(), "b", "c", k); }, 13},
        {"empty list with bytes", [&](int& k) { return c.Request57({}, 1, 2, 3, "s", "t", k); }, 13},
        {"empty list for 58", [&](int& k) { return c.Request58({}, o.list1, k); }, 13},
        {"empty list with times", [&](int& k) { return c.Request114({}, record, o.times, k); }, 13},
        {"empty list for a record", [&](int& k) { return c.Request116({}, record, k); }, 13},
    };
    for (const auto& k : cases) {
        int code = -1;
        EXPECT_FALSE(k.call(code)) << k.name;
        EXPECT_EQ(code, k.code) << k.name;
    }
    // No call opened a connection.
    EXPECT_EQ(server.Accepted(), 0);
    // The current project is still old, so every check comes before the project is set.
    EXPECT_EQ(c.GetProject(), "old");
}

namespace {

// Moves the current project away right after the first header exchange,
// so a retry shows whether it sets the project again.
class MovingConnection : public kestConnection
{
public:
    using kestConnection::kestConnection;
    bool Connect(int requestCode, SOCKET& socket, kestError& error) override
    {
        // The base Connect runs first, so the first header still carries the project the operation
        // chose; m_moved limits the move to one.
        const bool connected = kestConnection::Connect(requestCode, socket, error);
        if (!m_moved) {
            m_moved = true;
            SetProject("moved");
        }
        return connected;
    }

private:
    bool m_moved = false;
};

} // namespace

TEST(kestConnectionArchiveOperations, BusyAnswersAreAskedOnceMore)
{
    const struct
    {
        const char* name;
        std::function<bool(kestConnection&, int&)> call;
        QList<QByteArray> replies;
        bool result;
        int code;
        QString secondProject;
    } cases[] = {
        // The whole exchange again, the project set anew.
        {"record, busy then done",
         [](kestConnection& c, int& k) {
             Pair record;
             return c.Request5("t", "PA", record, k);
         },
         {Le32(48), Le32(0) + pairBytes("r", 1)},
         true,
         0,
         "PA"},
        // Once more on the same project as it stands.
        {"name check, busy then done",
         [](kestConnection& c, int& k) { return c.CheckNewDocumentName("n", "PA", k); },
         {Le32(48), Le32(0)},
         true,
         0,
         "moved"},
        {"name check, busy twice",
         [](kestConnection& c, int& k) { return c.CheckNewDocumentName("n", "PA", k); },
         {Le32(48), Le32(48)},
         false,
         48,
         "moved"},
        {"text, busy then done",
         [](kestConnection& c, int& k) { return c.Request7("t", "PA", k); },
         {Le32(48), Le32(0)},
         true,
         0,
         "moved"},
    };
    for (const auto& k : cases) {
        // One character, the size of the body for all three calls, whether t or n.
        ArchiveServer server(ArString("t").size(), k.replies);
        MovingConnection connection("127.0.0.1", server.Port(), server.Port(), "ab", "p", "", 2);
        int code = -1;
        EXPECT_EQ(k.call(connection, code), k.result) << k.name;
        EXPECT_EQ(code, k.code) << k.name;
        // Waits for both connections; the second one's project tells which retry style applied.
        const QList<SeenRequest> seen = server.SeenAfter(2);
        ASSERT_EQ(seen.size(), 2) << k.name;
        EXPECT_EQ(seen[0].project, "PA") << k.name;
        EXPECT_EQ(seen[1].project, k.secondProject) << k.name;
    }

    // Any other answer is final at once.
    ArchiveServer server(ArString("n").size(), {Le32(47)});
    Client client(server.Port());
    int code = -1;
    EXPECT_FALSE(client.connection.CheckNewDocumentName("n", "", code));
    EXPECT_EQ(code, 47);
    // A 47 made one connection only.
    EXPECT_EQ(server.SeenAfter(1).size(), 1);
}

TEST(kestConnectionArchiveOperations, ValuesAfterAListFollowTheFlagAndTheCount)
{
    // Only the size matters here, since the flag goes out as a four-byte word either way.
    const QByteArray body = ArString("t") + Le32(1);
    const struct
    {
        const char* name;
        bool flag;
        QByteArray reply;
        bool result;
        int code;
        QStringList list;
        QList<qint64> values;
    } cases[] = {
        {"flag 0 reads no values", false, Le32(0) + ArStrings({"x"}), true, 0, {"x"}, {}},
        {"an empty list reads no values", true, Le32(0) + ArStrings({}), true, 0, {}, {}},
        {"values short of the list",
         true,
         Le32(0) + ArStrings({"x", "y"}) + Le32(1),
         false,
         44,
         {"x", "y"},
         {}},
        {"a refusal reads nothing", true, Le32(5) + ArStrings({"x"}), false, 5, {}, {}},
    };
    for (const auto& k : cases) {
        ArchiveServer server(body.size(), {k.reply});
        Client client(server.Port());
        // Stale outputs show that every outcome rewrites them. Flag 0 and the refusal empty the
        // values, and the refusal also empties the list though the reply carried one. A short run
        // of values keeps the list and fails with 44.
        QStringList list{"stale"};
        QList<qint64> values{9};
        int code = -1;
        EXPECT_EQ(client.connection.Request24("t", "P", k.flag, list, values, code), k.result) << k.name;
        EXPECT_EQ(code, k.code) << k.name;
        EXPECT_EQ(list, k.list) << k.name;
        // As vectors: Qt 6.4 compares two empty lists through a null memcmp.
        EXPECT_EQ(std::vector<qint64>(values.cbegin(), values.cend()),
                  std::vector<qint64>(k.values.cbegin(), k.values.cend()))
            << k.name;
    }
}

TEST(kestConnectionArchiveOperations, DeletingReadsTheRefusalOnlyWhenRefused)
{
    kestFileData refusal;
    refusal.AddPair("d.prt", "checked out by kim");
    // The refusal 22 is followed by a stored kestFileData, which the call reads into read. The
    // first table row shows that a success leaves the table empty.
    ArchiveServer server(ArString("d.prt").size(), {Le32(22) + StoredBytes(refusal)});
    Client client(server.Port());
    kestFileData read;
    int code = -1;
    EXPECT_FALSE(client.connection.DeleteDocument("d.prt", "", read, code));
    EXPECT_EQ(code, 22);
    EXPECT_EQ(cell(read, 0, 1), "checked out by kim");
    // An empty project argument sends an empty project, not the current old.
    EXPECT_EQ(server.SeenAfter(1).value(0).project, "");
}

TEST(kestConnectionArchiveOperations, ValueOperationsGiveMinusOneUnlessTheCodeIs0)
{
    // The body is two one-character strings, and the reply is code 3 followed by the value 12.
    ArchiveServer server(ArString("a").size() * 2, {Le32(3) + Le32(12)});
    Client client(server.Port());
    int code = -1;
    // With a nonzero code, Request50 gives -1 and ignores the 12 that follows.
    EXPECT_EQ(client.connection.Request50("a", "b", code), -1);
    EXPECT_EQ(code, 3);
}

namespace {

QByteArray previewAnswer(qint32 kind, const QByteArray& data)
{
    // The reply order is code 0, kind, byte count, then the data.
    return Le32(0) + Le32(kind) + Le32(qint32(data.size())) + data;
}

} // namespace

TEST(kestConnectionArchiveOperations, PreviewsAreDrawnThroughTheDrawer)
{
    const QByteArray body = ArString("d") + ArString("B") + ArString("c");
    const struct
    {
        const char* name;
        QByteArray reply;
        bool result;
        int code;
        int kind;
    } cases[] = {
        {"a bitmap that draws", previewAnswer(1, "ok"), true, 0, kestPreviewInfo::kindBitmap},
        {"an encoded picture that does not draw", previewAnswer(3, "png"), false, 0,
         kestPreviewInfo::kindNone},
        {"metafile bits", previewAnswer(2, "wmf"), true, 0, kestPreviewInfo::kindMetafile},
        {"bits that form no metafile", previewAnswer(2, "xyz"), false, 0, kestPreviewInfo::kindNone},
        {"a kind of no meaning", Le32(0) + Le32(9), true, 0, kestPreviewInfo::kindNone},
        {"a size of 0", Le32(0) + Le32(1) + Le32(0), false, 1, kestPreviewInfo::kindNone},
        {"a size beyond any preview", Le32(0) + Le32(1) + Le32(0x7fffffff), false, 40,
         kestPreviewInfo::kindNone},
        {"bytes short of the size", Le32(0) + Le32(1) + Le32(100) + "ok", false, 40,
         kestPreviewInfo::kindNone},
        {"a refusal", Le32(7), false, 7, kestPreviewInfo::kindNone},
    };
    for (const auto& k : cases) {
        ArchiveServer server(body.size(), {k.reply});
        Client client(server.Port());
        FakePreviewDrawer drawer;
        client.connection.SetPreviewDrawer(&drawer);
        kestPreviewWindow window(QSize(10, 10));
        kestPreviewInfo info;
        // info starts as a metafile, so each failure shows the reset to kindNone.
        info.m_nKind = kestPreviewInfo::kindMetafile;
        int code = -1;
        // Kinds 1 and 2 succeed only when the drawer makes a picture of the data, and the code
        // stays 0 either way, as it does for kind 3. Kind 9 is taken as no preview, with no size
        // word read. A size of 0 gives 1, and a size that is huge or unmet gives 40.
        EXPECT_EQ(client.connection.GetPreviewInfoAlt("d", "B", "c", "P", &window, 10, 10, info, code),
                  k.result)
            << k.name;
        EXPECT_EQ(code, k.code) << k.name;
        EXPECT_EQ(info.m_nKind, k.kind) << k.name;
        // A bitmap is left only for kindBitmap.
        EXPECT_EQ(info.m_bitmap.IsNull(), k.kind != kestPreviewInfo::kindBitmap) << k.name;
        // Every margin the drawer recorded must be 0.
        for (int margin : drawer.margins)
            EXPECT_EQ(margin, 0) << k.name;
    }
}

TEST(kestConnectionArchiveOperations, BrokenAnswersGive40AndNothingEscapes)
{
    const struct
    {
        const char* name;
        // How many body bytes the server takes before replying.
        qsizetype body;
        QByteArray reply;
        std::function<bool(kestConnection&, int&)> call;
        int code;
    } cases[] = {
        {"record cut short", ArString("t").size(), Le32(0) + ArString("five"),
         [](kestConnection& c, int& k) {
             Pair record;
             return c.Request5("t", "", record, k);
         },
         40},
        {"second summary missing", (ArStrings({"d1", "d2"}) + ArStrings({})).size(),
         Le32(0) + summaryBytes("d1"),
         [](kestConnection& c, int& k) {
             std::vector<std::unique_ptr<kestDocumentSummary>> summaries;
             const bool result = c.GetDocumentSummaries({"d1", "d2"}, {}, summaries, k);
             // Returning true when summaries leaked turns partial output into a failure of the
             // EXPECT_FALSE below.
             return result || !summaries.empty();
         },
         40},
        {"times cut short", (Le32(1) + ArStrings({"a", "b"})).size(), Le32(0) + Le64(1),
         [](kestConnection& c, int& k) {
             QList<qint64> times{5};
             // On a broken answer, times must keep the 5 it started with.
             const bool result = c.GetDocumentModifiedTimes(true, {"a", "b"}, times, k);
             return result || times != QList<qint64>{5};
         },
         40},
        {"result cut short, written record", pairBytes("r", 1).size(), QByteArray("\x00\x00", 2),
         [](kestConnection& c, int& k) {
             Pair record("r", 1);
             return c.Request43(record, k);
         },
         40},
        {"no result at all",
         (ArString("a") + ArString("b")).size(),
         {},
         [](kestConnection& c, int& k) { return c.Request21("a", "b", k); },
         40},
        {"no flag", 0, Le32(0),
         [](kestConnection& c, int& k) {
             int flag = 0;
             // The reply holds code 0 but no flag word after it.
             return c.Request46(flag, k);
         },
         40},
    };
    for (const auto& k : cases) {
        ArchiveServer server(k.body, {k.reply});
        Client client(server.Port());
        int code = -1;
        EXPECT_FALSE(k.call(client.connection, code)) << k.name;
        EXPECT_EQ(code, k.code) << k.name;
    }

    // A refused header: nothing after it, and the written record never left.
    ArchiveServer refusing(0, {}, 5);
    Client client(refusing.Port());
    Pair record("r", 1);
    int code = -1;
    EXPECT_FALSE(client.connection.Request44(record, code));
    EXPECT_EQ(code, 5);
    EXPECT_TRUE(refusing.SeenAfter(1).value(0).body.isEmpty());
}
