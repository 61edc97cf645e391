/*
 * Checks how CArchive lays values, strings, counts and object tags out as bytes, and how it
 * refuses short, forged or unknown input on load. Two helpers drive each test. `stored` runs a
 * writer against a fresh memory file and returns the bytes. `loaded` runs a reader over those
 * bytes and turns a thrown archive exception into its cause code. Row and OtherRow are registered
 * serializable classes whose tags and schemas the object tests check. The budget test sets a
 * global reply limit and then puts it back to 0 before returning.
 */
#include "platform/CArchive.h"
#include "platform/CException.h"
#include "platform/CMemFile.h"
#include "platform/CObject.h"
#include "platform/CStringArray.h"
#include "platform/ReplyBudget.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QByteArray stored(const std::function<void(CArchive&)>& write)
{
    // Nothing is given to the file up front, so it grows as the archive writes into it.
    CMemFile file;
    {
        // The archive lives only inside this scope, so whatever it holds back is written out
        // before the buffer is copied below.
        CArchive ar(&file, CArchive::store);
        write(ar);
    }
    return QByteArray(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength()));
}

// Loads from a copy of the bytes; the archive error cause, or 0 when none.
int loaded(const QByteArray& bytes, const std::function<void(CArchive&)>& read)
{
    // CMemFile attaches to the buffer it is given, so a private copy keeps the caller's const
    // bytes untouched.
    QByteArray copy = bytes;
    CMemFile file(reinterpret_cast<quint8*>(copy.data()), size_t(copy.size()));
    CArchive ar(&file, CArchive::load);
    try {
        read(ar);
    } catch (CArchiveException* e) {
        // The cause is copied out before Delete frees the exception that the archive threw by
        // pointer.
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return 0;
}

class Row : public CObject
{
    // Row's value goes through `Serialize`, so each object writes exactly four little-endian bytes
    // after its tag.
    DECLARE_SERIAL(Row)
public:
    qint32 m_value = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_value;
        else
            ar >> m_value;
    }
};
IMPLEMENT_SERIAL(Row, 1)

class OtherRow : public Row
{
    DECLARE_SERIAL(OtherRow)
};
// Schema 3 differs from Row's 1, so the two classes can be told apart by schema as well as by
// name.
IMPLEMENT_SERIAL(OtherRow, 3)

} // namespace

TEST(CArchive, StringFormsByLength)
{
    struct Case
    {
        int units;
        QByteArray prefix;
    };
    // The prefix is ff, then the fffe marker, then the length. A length up to 254 takes one byte.
    // An ff byte means a word follows, so 255 becomes ff ff00. An ffff word means a dword follows,
    // so 65535 becomes ff ffff ffff0000.
    const Case cases[] = {
        {0, QByteArray::fromHex("fffeff00")},
        {254, QByteArray::fromHex("fffefffe")},
        {255, QByteArray::fromHex("fffeffffff00")},
        {65534, QByteArray::fromHex("fffeffffffff" "feff0000")},
        {65535, QByteArray::fromHex("fffeffffffff" "ffff0000")},
    };
    for (const Case& c : cases) {
        const QString text(c.units, QChar('x'));
        const QByteArray bytes = stored([&](CArchive& ar) { ar << text; });
        // The length check rules out any padding: after the prefix there are exactly two UTF-16
        // bytes per unit.
        ASSERT_EQ(bytes.size(), c.prefix.size() + 2 * c.units) << c.units;
        EXPECT_EQ(bytes.left(c.prefix.size()).toHex(), c.prefix.toHex()) << c.units;
        QString back;
        EXPECT_EQ(loaded(bytes, [&](CArchive& ar) { ar >> back; }), 0);
        EXPECT_EQ(back, text) << c.units;
    }
    // "2010" has 4 units, so its prefix is fffeff04, followed by each character as a little-endian
    // UTF-16 unit.
    EXPECT_EQ(stored([](CArchive& ar) { ar << QString("2010"); }).toHex(), "fffeff043200300031003000");
}

TEST(CArchive, ReadsNarrowStringsInTheAnsiCodePage)
{
    QString text;
    // A bare length byte with no fffe marker means a narrow string. Its byte 0x80 is decoded
    // through the ANSI code page to U+20AC.
    EXPECT_EQ(loaded(QByteArray::fromHex("03" "618041"), [&](CArchive& ar) { ar >> text; }), 0);
    EXPECT_EQ(text, QString::fromUtf16(u"a\u20ACA"));
    // ff escapes to a word length, here 0x0100, which gives 256 narrow bytes.
    EXPECT_EQ(loaded(QByteArray::fromHex("ff0001") + QByteArray(256, 'z'), [&](CArchive& ar) { ar >> text; }), 0);
    EXPECT_EQ(text, QString(256, 'z'));
}

TEST(CArchive, ValuesAreLittleEndianWithTheirWidths)
{
    const QByteArray bytes = stored([](CArchive& ar) {
        ar << quint8(1) << quint16(0x0203) << qint32(-2) << qint64(0x0102030405060708LL) << CTime(86400) << 1.5;
    });
    // CTime(86400) is stored as an 8-byte count, 0x15180. The double 1.5 is stored as its
    // little-endian IEEE bits.
    EXPECT_EQ(bytes.toHex(), "010302feffffff0807060504030201" "8051010000000000" "000000000000f83f");
    quint8 b;
    quint16 w;
    qint32 i;
    qint64 l;
    CTime t;
    double d;
    EXPECT_EQ(loaded(bytes, [&](CArchive& ar) { ar >> b >> w >> i >> l >> t >> d; }), 0);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(t.GetTime(), 86400);
    EXPECT_EQ(d, 1.5);
}

TEST(CArchive, CountsUseTheLongFormFrom0xFFFF)
{
    EXPECT_EQ(stored([](CArchive& ar) { ar.WriteCount(0xFFFE); }).toHex(), "feff");
    // 0xFFFF itself is the escape word, so it has to be followed by the dword ffff0000.
    EXPECT_EQ(stored([](CArchive& ar) { ar.WriteCount(0xFFFF); }).toHex(), "ffffffff0000");
    quint32 count = 0;
    // ffff escapes to the dword 0x00010000.
    EXPECT_EQ(loaded(QByteArray::fromHex("ffff00000100"), [&](CArchive& ar) { count = ar.ReadCount(); }), 0);
    EXPECT_EQ(count, 0x10000u);
}

TEST(CArchive, ShortStreamsAreArchiveErrors)
{
    const QByteArray cases[] = {
        QByteArray::fromHex("010203"),               // an int cut short
        QByteArray::fromHex("fffeff05410042"),       // a string shorter than its length
        QByteArray::fromHex("ffff"),                 // a count cut short
    };
    for (const QByteArray& bytes : cases) {
        qint32 i;
        QString s;
        const int cause = loaded(bytes, [&](CArchive& ar) {
            // The three cases have different sizes, so the byte count picks which read to try.
            if (bytes.size() == 3)
                ar >> i;
            else if (bytes.size() == 2)
                ar.ReadCount();
            else
                ar >> s;
        });
        EXPECT_EQ(cause, CArchiveException::endOfFile) << bytes.toHex().constData();
    }
}

// Forged lengths and counts that no budget holds are refused before a byte
// is allocated for them; what fits is decoded, and what follows it stops at
// the budget.
TEST(CArchive, ForgedLengthsAndCountsStopAtTheBudget)
{
    // Every case runs under a 4096 limit, and each one counts as refused only if the archive
    // reports endOfFile.
    ReplyBudget::SetLimit(4096);
    const struct
    {
        const char* name;
        bool list;
        QByteArray bytes;
        bool refused;
    } cases[] = {
        {"a wide length of 2 GiB units", false, QByteArray::fromHex("fffeffffffffffffff7f"), true},
        {"a narrow length past the budget", false, QByteArray::fromHex("ffffff00100000"), true},
        {"a string list of 0x7FFFFFFF", true, QByteArray::fromHex("ffffffffff7f"), true},
        {"a list that fits", true, QByteArray::fromHex("0200" "00" "00"), false},
        // A hundred texts fit the count, but not at 40 units each.
        {"texts that outgrow the budget", true,
         QByteArray::fromHex("6400") + QByteArray::fromHex("28" + QByteArray(80, '6')).repeated(100), true},
    };
    // Each case gets a new archive and a new CStringArray, so no budget use is carried between
    // cases.
    for (const auto& c : cases) {
        QByteArray copy = c.bytes;
        CMemFile file(reinterpret_cast<quint8*>(copy.data()), size_t(copy.size()));
        CArchive ar(&file, CArchive::load);
        bool refused = false;
        try {
            if (c.list)
                CStringArray().Serialize(ar);
            else
                ar.ReadString();
        } catch (CArchiveException* e) {
            refused = e->m_cause == CArchiveException::endOfFile;
            e->Delete();
        }
        EXPECT_EQ(refused, c.refused) << c.name;
    }
    ReplyBudget::SetLimit(0);
}

TEST(CArchive, LoadingDoesNotReadAhead)
{
    QByteArray bytes = QByteArray::fromHex("2a000000") + "tail";
    CMemFile file(reinterpret_cast<quint8*>(bytes.data()), size_t(bytes.size()));
    qint32 v;
    {
        CArchive ar(&file, CArchive::load);
        ar >> v;
    }
    EXPECT_EQ(v, 42);
    // After one 4-byte read the file stays at position 4, so destroying the archive leaves "tail"
    // unread for whoever reads next.
    EXPECT_EQ(file.GetPosition(), 4);
}

TEST(CArchive, ObjectTagsNameTheClassOnceThenByIndex)
{
    CRuntimeClass::Register(RUNTIME_CLASS(Row));
    Row first, second;
    first.m_value = 7;
    second.m_value = 9;
    const QByteArray bytes = stored([&](CArchive& ar) {
        ar.WriteObject(&first);
        ar.WriteObject(&second);
        ar.WriteObject(&first);
        ar.WriteObject(nullptr);
    });
    // A new class is written as ffff, then schema 1, then the name length and "Row". It takes
    // index 1, and the object takes index 2. The second object carries 0x8001, which is class
    // index 1 with the high bit set. The repeat of first is just its index, 0200. Null is written
    // as 0000.
    EXPECT_EQ(bytes.toHex(), "ffff0100" "0300526f77" "07000000" "0180" "09000000" "0200" "0000");

    std::unique_ptr<CObject> a, b;
    CObject* again = nullptr;
    // Starting from a non-null value shows that ReadObject really returns nullptr for a 0000 tag.
    CObject* null = reinterpret_cast<CObject*>(1);
    EXPECT_EQ(loaded(bytes, [&](CArchive& ar) {
        a.reset(ar.ReadObject(RUNTIME_CLASS(Row)));
        b.reset(ar.ReadObject(RUNTIME_CLASS(Row)));
        again = ar.ReadObject(RUNTIME_CLASS(Row));
        null = ar.ReadObject();
    }), 0);
    EXPECT_EQ(static_cast<Row*>(a.get())->m_value, 7);
    EXPECT_EQ(static_cast<Row*>(b.get())->m_value, 9);
    // A back-reference returns the object already read, not a new one, so `again` is not owned
    // separately.
    EXPECT_EQ(again, a.get());
    EXPECT_EQ(null, nullptr);
}

TEST(CArchive, IndexesFrom0x7FFFUseTheBigTagForm)
{
    CRuntimeClass::Register(RUNTIME_CLASS(Row));
    CRuntimeClass::Register(RUNTIME_CLASS(OtherRow));
    // The class takes index 1, the rows 2 to 32767; then the second class
    // takes 32768 and its first object 32769.
    const int count = 32766;
    std::vector<Row> rows(count);
    for (int i = 0; i < count; ++i)
        rows[size_t(i)].m_value = i;
    OtherRow x, y;
    x.m_value = -1;
    y.m_value = -2;
    const QByteArray bytes = stored([&](CArchive& ar) {
        for (const Row& r : rows)
            ar.WriteObject(&r);
        ar.WriteObject(&x);
        ar.WriteObject(&y);
        ar.WriteObject(&rows.back());
        ar.WriteObject(&rows.front());
    });
    // The first row takes 13 bytes: tag, schema, name length, "Row" and its value. Each later row
    // takes 6 bytes: class tag and value. OtherRow's first object takes 18 bytes: tag, schema,
    // length, 8-byte name and value.
    const qsizetype tail = 13 + qsizetype(count - 1) * 6 + 18;
    // Index 0x7FFF or higher is written as ff7f and then a dword. The class reference 0x8000 with
    // the high bit becomes 00800080, and the object index 32767 becomes ff7f0000. Index 2 still
    // fits the short form, 0200.
    EXPECT_EQ(bytes.mid(tail).toHex(), "ff7f00800080" "feffffff" "ff7fff7f0000" "0200");

    std::vector<std::unique_ptr<CObject>> owned;
    EXPECT_EQ(loaded(bytes, [&](CArchive& ar) {
        for (int i = 0; i < count + 2; ++i)
            owned.emplace_back(ar.ReadObject());
        // The last two tags are back-references, so they resolve to objects already in `owned`.
        EXPECT_EQ(ar.ReadObject(), owned[size_t(count - 1)].get());
        EXPECT_EQ(ar.ReadObject(), owned[0].get());
    }), 0);
    EXPECT_EQ(static_cast<Row*>(owned[size_t(count + 1)].get())->m_value, -2);
    EXPECT_EQ(owned[size_t(count + 1)]->GetRuntimeClass(), RUNTIME_CLASS(OtherRow));
}

TEST(CArchive, RejectsUnknownClassesSchemasAndIndexes)
{
    CRuntimeClass::Register(RUNTIME_CLASS(Row));
    CRuntimeClass::Register(RUNTIME_CLASS(OtherRow));
    struct Case
    {
        const char* hex;
        int cause;
    };
    // The "0500" and "0580" cases point at object and class indexes that no earlier tag has
    // defined. The last case is a well-formed OtherRow, which is refused because Row was asked
    // for.
    const Case cases[] = {
        {"ffff01000400526f777a", CArchiveException::badClass},   // unknown name
        {"ffff02000300526f77", CArchiveException::badSchema},    // wrong schema
        {"0500", CArchiveException::badIndex},                   // object never read
        {"0580", CArchiveException::badIndex},                   // class never read
        {"ffff03000800", CArchiveException::endOfFile},          // name cut short
        {"ffff030008004f74686572526f7701000000", CArchiveException::badClass}, // not the class asked for
    };
    for (const Case& c : cases) {
        const int cause = loaded(QByteArray::fromHex(c.hex), [&](CArchive& ar) {
            std::unique_ptr<CObject> o(ar.ReadObject(RUNTIME_CLASS(Row)));
        });
        EXPECT_EQ(cause, c.cause) << c.hex;
    }
}
