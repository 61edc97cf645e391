/*
 * Tests that DxfGroupReader turns text and binary DXF data into the same code/value pairs, and
 * that it stops with a readable error on bad, cut or failing input. Each test goes through
 * ReadPairs, which calls Next until it returns false and then collects Error. An empty error
 * therefore means the reader found the closing EOF group. TrickleDevice feeds the same bytes in
 * small pieces so that lines and binary groups cross read boundaries. BinaryDxfBytes builds the
 * binary form of a list of pairs.
 */
#include "platform/DxfGroupReader.h"

#include "support/BinaryDxfBytes.h"

#include <QBuffer>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// Hands out at most a few bytes per read and can fail after a number of
// bytes, so every boundary of the reader's pieces is crossed.
class TrickleDevice : public QIODevice
{
public:
    // Opens itself read-only straight away, so a reader can use it without further setup; a
    // negative failAt means reads never fail.
    TrickleDevice(QByteArray data, qint64 step, qint64 failAt = -1)
        : m_data(std::move(data)), m_step(step), m_failAt(failAt)
    {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        // The failure fires on the first read that starts at or past failAt, so up to step-1 bytes
        // beyond it can still be delivered. With step 4 and failAt 9, reads start at 0, 4 and 8,
        // and the read at 12 fails.
        if (m_failAt >= 0 && m_at >= m_failAt) {
            setErrorString(QStringLiteral("device gone"));
            return -1;
        }
        // m_at never passes m_data.size(), so count is never negative; once the data is used up it
        // is 0, which the device treats as end of input.
        const qint64 count = std::min({max, m_step, qint64(m_data.size()) - m_at});
        std::memcpy(out, m_data.constData() + m_at, size_t(count));
        m_at += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_step;
    qint64 m_failAt;
    qint64 m_at = 0;
};

// Value is read only after Next has returned true. The error is collected after the loop, so it
// describes why reading stopped.
DxfPairs ReadPairs(QIODevice& device, QString* error = nullptr)
{
    DxfGroupReader reader(device);
    DxfPairs pairs;
    while (reader.Next())
        pairs.append({reader.Code(), reader.Value().toByteArray()});
    if (error)
        *error = reader.Error();
    return pairs;
}

// Wraps the bytes in a QBuffer so that whole-input reads take the same QIODevice path as
// TrickleDevice.
DxfPairs ReadPairs(const QByteArray& bytes, QString* error = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadPairs(buffer, error);
}

} // namespace

TEST(DxfGroupReaderTest, PairsWhateverTheLineEndsAndPadding)
{
    // The code lines may be padded and the value lines are not trimmed: " AC1015 " keeps its
    // blanks. The EOF group itself never appears among the pairs.
    const DxfPairs expected{{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, " AC1015 "}, {0, "ENDSEC"}};
    // The forms are bare LF, CRLF with blank-padded codes, leading bytes with padded codes and no
    // final line end, and data after the EOF group.
    const QByteArray forms[] = {
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n AC1015 \n0\nENDSEC\n0\nEOF\n",
        "  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\n AC1015 \r\n  0\r\nENDSEC\r\n  "
        "0\r\nEOF\r\n",
        "\xEF\xBB\xBF"
        "0 \nSECTION\n\t2\nHEADER\n9\n$ACADVER\n1\n AC1015 \n0\nENDSEC\n0\nEOF", // no last line end
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n AC1015 \n0\nENDSEC\n0\nEOF\nanything after the end",
    };
    for (const QByteArray& form : forms) {
        QString error;
        EXPECT_EQ(ReadPairs(form, &error), expected) << form.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

TEST(DxfGroupReaderTest, BadInputStopsWithAClearError)
{
    // Each expected error is matched as a substring, so a case only pins the part of the message
    // that names its fault. The cases cover out-of-range codes such as 2000 and -6, a value line
    // where a code belongs, a cut inside a group, a missing or misspelt EOF group, and lines
    // longer than kMaxLine whether ended or not.
    const struct
    {
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {QByteArray("Drawing Binary DXF\r\n\x1a\0", 22) + QByteArray(40, '\1'), "binary DXF"},
        {"AC1018\0\0\0", "DWG drawing"},
        {"this is no drawing", "holds no group code"},
        {"0\nSECTION\nSECTION\n", "Line 3 of the drawing holds no group code"},
        {"2000\nvalue\n", "holds no group code"},
        {"-6\nvalue\n", "holds no group code"},
        {"0\nSECTION\n2", "ends inside a group"},
        {"", "The file is empty"},
        {"0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n",
         "The drawing's last group, ending at line 6, is not its closing EOF group."},
        {"0\nSECTION\n2\nBLOCKS\n0\nENDSEC",
         "The drawing's last group, ending at line 6, is not its closing EOF group."},
        {"0\nSECTION\n2\nBLOCKS\n0\nEO\n",
         "The drawing's last group, ending at line 6, is not its closing EOF group."},
        {"1\n" + QByteArray(DxfGroupReader::kMaxLine + 1, 'x') + "\n", "longer than"},
        {"1\n" + QByteArray(3 * DxfGroupReader::kMaxLine, 'x'), "longer than"},
    };
    for (const auto& c : cases) {
        QString error;
        ReadPairs(c.bytes, &error);
        EXPECT_TRUE(error.contains(c.error)) << c.error << " got: " << error.toStdString();
    }
    // The failure hits before the 28 bytes are all read, so the device's error string must reach
    // Error rather than being reported as a missing EOF group.
    TrickleDevice failing("0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n", 4, 9);
    QString error;
    ReadPairs(failing, &error);
    EXPECT_TRUE(error.contains("device gone")) << error.toStdString();
}

TEST(DxfGroupReaderTest, ReadsInPiecesAsAWhole)
{
    // Values of every length up to well past the buffer, so lines straddle
    // each piece boundary; read whole and through devices that trickle.
    QByteArray text;
    DxfPairs expected;
    // There are 1500 pairs, with codes cycling through 0 to 999 and line ends alternating between
    // LF and CRLF by parity.
    for (int i = 0; i < 1500; ++i) {
        // Lengths step by 37 modulo 1500, so they scatter over 0 to 1499. For example, i = 41
        // gives 1517 % 1500 = 17 characters.
        const QByteArray value(i * 37 % 1500, char('a' + i % 26));
        text += QByteArray::number(i % 1000) + (i % 2 ? "\r\n" : "\n") + value + "\n";
        expected.append({i % 1000, value});
    }
    text += "0\nEOF\n";
    // This guarantees that the text is longer than two maximal lines, so whole-input reading also
    // spans more than one piece.
    ASSERT_GT(text.size(), 2 * DxfGroupReader::kMaxLine);
    EXPECT_EQ(ReadPairs(text), expected);
    // One device uses a small step and the other a large one, so piece boundaries land at many
    // different offsets within lines and line ends.
    for (const qint64 step : {13, 4093}) {
        TrickleDevice device(text, step);
        QString error;
        EXPECT_EQ(ReadPairs(device, &error), expected) << step;
        EXPECT_TRUE(error.isEmpty());
    }
}

TEST(DxfGroupReaderTest, ATextDrawingCutAnywhereStopsWithAClearError)
{
    // Only the EOF group ends a drawing: cut before it, between two pairs as
    // inside one, the drawing is refused after handing out what came before.
    const DxfPairs pairs{{0, "SECTION"}, {2, "ENTITIES"}, {70, "4"}, {1, "value"}, {0, "ENDSEC"}};
    for (const QByteArray& lineEnd : {QByteArray("\n"), QByteArray("\r\n")}) {
        SCOPED_TRACE(lineEnd.size() == 1 ? "LF" : "CRLF");
        QByteArray text;
        // ends holds the byte offset just after each pair, which is where a cut leaves only whole
        // pairs.
        QList<qsizetype> ends;
        for (const auto& [code, value] : pairs) {
            text += QByteArray::number(code) + lineEnd + value + lineEnd;
            ends.append(text.size());
        }
        text += "0" + lineEnd + "EOF" + lineEnd;
        // Its last line end may go: the EOF group stands whole without it.
        const qsizetype complete = text.size() - lineEnd.size();
        // A cut of 0 gives empty input. The reader still reports an error for it, and since 0 is
        // not in ends, only its non-emptiness is checked.
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            SCOPED_TRACE(cut);
            QString error;
            const DxfPairs read = ReadPairs(text.first(cut), &error);
            // Cutting only the final line end still leaves "EOF" whole, so every cut from complete
            // up to the full size must read cleanly.
            if (cut >= complete) {
                EXPECT_EQ(read, pairs);
                EXPECT_TRUE(error.isEmpty()) << error.toStdString();
                continue;
            }
            // whole counts the pairs that end at or before the cut. For example, a cut just after
            // "2\nENTITIES\n" gives whole = 2.
            const qsizetype whole =
                std::count_if(ends.begin(), ends.end(), [cut](qsizetype end) { return end <= cut; });
            ASSERT_GE(read.size(), whole);
            EXPECT_EQ(read.first(whole), pairs.first(whole));
            // A cut through a value line, such as "0\nSECT", may still hand out that shortened
            // pair before the error.
            EXPECT_LE(read.size(), whole + 1); // and perhaps the pair the cut went through
            EXPECT_FALSE(error.isEmpty());
            if (ends.contains(cut)) {
                EXPECT_EQ(error,
                          QStringLiteral(
                              "The drawing's last group, ending at line %1, is not its closing EOF group.")
                              .arg(2 * whole));
            }
        }
    }
}

// The closing group's value is compared without the blanks a writer padded
// it with, in the text form and the binary form alike; a last group that is
// anything else is refused as not the closing one, the pairs before it read.
TEST(DxfGroupReaderTest, TheClosingGroupIsEOFWhateverItsPadding)
{
    // Each case appends one more group with code 0. Only a value equal to EOF after trimming
    // blanks and tabs ends the drawing; case and inner blanks still matter.
    const DxfPairs pairs{{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}};
    const struct
    {
        QByteArray value;
        bool closes;
    } cases[] = {
        {"EOF", true},   {"EOF  ", true}, {"EOF\t", true}, {"  EOF", true}, {"\tEOF \t", true},
        {"EOFX", false}, {"EO", false},   {"E OF", false}, {"eof", false},  {"SECTION", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const DxfPairs last{{0, c.value}};
        // A closing group is never returned as a pair, while a refused last group is returned
        // before the error.
        const DxfPairs expected = c.closes ? pairs : pairs + last;
        for (const QByteArray& lineEnd : {QByteArray("\n"), QByteArray("\r\n")}) {
            SCOPED_TRACE(lineEnd.size() == 1 ? "LF" : "CRLF");
            QByteArray text;
            for (const auto& [code, value] : pairs + last)
                text += QByteArray::number(code) + lineEnd + value + lineEnd;
            QString error;
            EXPECT_EQ(ReadPairs(text, &error), expected);
            EXPECT_EQ(error, c.closes
                                 ? QString()
                                 : QStringLiteral("The drawing's last group, ending at line 8, is not its "
                                                  "closing EOF group."));
            // Whatever follows the closing group is not read.
            if (c.closes) {
                // error is reused here; ReadPairs overwrites it, so the check sees only this read.
                EXPECT_EQ(ReadPairs(text + "anything after the end", &error), expected);
                EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            }
        }
        // The same cases run through the binary form, with both two-byte and one-byte group codes.
        for (const bool wide : {true, false}) {
            SCOPED_TRACE(wide ? "two-byte codes" : "one-byte codes");
            const QByteArray bytes = BinaryDxfBytes(pairs + last, wide);
            QString error;
            EXPECT_EQ(ReadPairs(bytes, &error), expected);
            // The refused group is the last in the data, so its end is the byte count of the whole
            // input.
            EXPECT_EQ(error, c.closes
                                 ? QString()
                                 : QStringLiteral("The binary DXF drawing's last group, ending at byte %1, "
                                                  "is not its closing EOF group.")
                                       .arg(bytes.size()));
        }
    }
}

TEST(DxfGroupReaderTest, BinaryPairsReadAsTheTextFormSpellsThem)
{
    // One value of every kind, and codes past 255 that the oldest form escapes.
    const DxfPairs pairs{
        {0, "SECTION"},     {2, "HEADER"},  {9, "$ACADVER"},  {1, "AC1015"},        {0, "ENDSEC"},
        {999, "a comment"}, {0, "SECTION"}, {2, "BLOCKS"},    {0, "BLOCK"},         {2, ""},
        {70, "-3"},         {40, "1.5"},    {90, "70000"},    {160, "-5000000000"}, {290, "1"},
        {310, "0A1BFF"},    {330, "1F"},    {1071, "123456"}, {1004, ""},           {1040, "-0.25"},
        {0, "ENDSEC"},
    };
    // The binary form must yield values spelled as the text form would: numbers in decimal, binary
    // chunks and handles as upper-case hex, and empty strings left empty.
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "two-byte codes" : "one-byte codes");
        const QByteArray bytes = BinaryDxfBytes(pairs + DxfPairs{{0, "EOF"}}, wide);
        QString error;
        EXPECT_EQ(ReadPairs(bytes + "anything after the end", &error), pairs);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // Reading three bytes at a time splits both the codes and the values of the groups.
        TrickleDevice device(bytes, 3);
        EXPECT_EQ(ReadPairs(device, &error), pairs);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

TEST(DxfGroupReaderTest, ABinaryDrawingCutAnywhereStopsWithAClearError)
{
    // Cut inside a pair or between two, the drawing lacks its EOF and is
    // refused; the pairs before the cut are handed out first.
    constexpr qsizetype kSentinelSize = sizeof(DxfGroupReader::kBinarySentinel);
    // The pairs mix strings, integers, a double, a binary chunk and a code past 1000, so cuts fall
    // inside values of every encoded size.
    const DxfPairs pairs{{0, "SECTION"}, {2, "ENTITIES"}, {70, "4"},    {40, "2.5"},
                         {310, "ABCD"},  {1001, "APP"},   {0, "ENDSEC"}};
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "two-byte codes" : "one-byte codes");
        QList<qsizetype> ends;
        // ends[i - 1] is the byte count of the first i pairs, which includes the sentinel because
        // BinaryDxfBytes writes it.
        for (qsizetype i = 1; i <= pairs.size(); ++i)
            ends.append(BinaryDxfBytes(pairs.first(i), wide).size());
        const QByteArray bytes = BinaryDxfBytes(pairs + DxfPairs{{0, "EOF"}}, wide);
        QString error;
        EXPECT_EQ(ReadPairs(bytes, &error), pairs);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // Cuts start at the sentinel's size, since shorter input is not recognised as binary at
        // all.
        for (qsizetype cut = kSentinelSize; cut < bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            const DxfPairs read = ReadPairs(bytes.first(cut), &error);
            const qsizetype whole =
                std::count_if(ends.begin(), ends.end(), [cut](qsizetype end) { return end <= cut; });
            EXPECT_EQ(read, pairs.first(whole));
            // groupStart is the end of the last whole pair, or the end of the sentinel when there
            // is none (QList::value falls back to its default).
            const qsizetype groupStart = ends.value(whole - 1, kSentinelSize);
            // There are three outcomes: only the sentinel is present; the cut falls between
            // groups, so the last whole group is not EOF; or the cut falls inside a group, which
            // is reported at the byte where that group starts.
            const QString expected =
                cut == kSentinelSize
                    ? QStringLiteral("The binary DXF drawing ends at byte %1 without its closing EOF group.")
                          .arg(cut)
                : cut == groupStart
                    ? QStringLiteral(
                          "The binary DXF drawing's last group, ending at byte %1, is not its closing "
                          "EOF group.")
                          .arg(cut)
                    : QStringLiteral("The binary DXF drawing ends inside the group at byte %1.")
                          .arg(groupStart);
            EXPECT_EQ(error, expected);
        }
    }
    // The first pair, in two-byte codes, then what goes wrong at byte 32.
    const QByteArray start = BinaryDxfBytes({{0, "SECTION"}});
    // Byte offsets in these messages point at the start of the faulty group, just after start,
    // except where only the sentinel is kept. In the third case the bytes after the sentinel hold
    // no valid one-byte-form code. In the last case the 310 group's value stops short of being
    // whole.
    const struct
    {
        QByteArray bytes;
        const char* error;
    } cases[] = {
        {start + BinaryDxfLittleEndian(qint16(2000)) + "x" + '\0',
         "Byte 32 of the binary DXF drawing holds no group code."},
        {start + BinaryDxfLittleEndian(qint16(-6)) + "x" + '\0',
         "Byte 32 of the binary DXF drawing holds no group code."},
        {start.first(kSentinelSize) + "\xFF\x10\x27" + "x" + '\0',
         "Byte 22 of the binary DXF drawing holds no group code."},
        {start + BinaryDxfLittleEndian(qint16(1)) + QByteArray(DxfGroupReader::kMaxLine + 1, 'x') + '\0',
         "The string at byte 32 of the binary DXF drawing is longer than"},
        {start + BinaryDxfLittleEndian(qint16(310)) + "\xFF" + QByteArray(200, 'x'),
         "The binary DXF drawing ends inside the group at byte 32."},
    };
    // As in the text cases, only the distinguishing part of each message is required.
    for (const auto& c : cases) {
        QString error;
        ReadPairs(c.bytes, &error);
        EXPECT_TRUE(error.contains(c.error)) << c.error << " got: " << error.toStdString();
    }
}
