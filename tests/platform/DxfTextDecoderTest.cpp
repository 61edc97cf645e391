/*
 * Tests that DxfTextDecoder turns the raw string bytes of a drawing into text according to the
 * version and code page set by Configure. Each case configures a fresh decoder and calls Decode,
 * which returns false and leaves a message in Error when the bytes cannot be decoded. The cases
 * cover UTF-8 drawings, single-byte and multi-byte code pages, Johab, \U+ and \M+ escapes (which
 * decode the same whatever the drawing's code page), backslashes that do not form an escape, and
 * unknown code pages.
 */
#include "platform/DxfTextDecoder.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase
{
    // A label shown through SCOPED_TRACE, so a failing case names itself.
    const char* what;
    // An empty version makes the decoder treat strings as UTF-8, as the "UTF-8 without a header"
    // case shows.
    const char* version;
    const char* codePage;
    QByteArray raw;
    QString text; // expected when decodable
    // When false, text is not compared; only Error must mention "cannot be decoded". An unknown
    // code page fails only on non-ASCII bytes.
    bool decodable = true;
};

} // namespace

TEST(DxfTextDecoderTest, StringsFollowTheVersionAndCodePageOfTheirDrawing)
{
    const DecodeCase cases[] = {
        {"western code page", "AC1018", "ANSI_1252", "\xC4nderung", QStringLiteral("Änderung")},
        {"code page names are not case-sensitive", "AC1015", "ansi_1251", "\xC6", QStringLiteral("Ж")},
        {"old drawing without a code page reads as the western one", "AC1009", "", "\xC4",
         QStringLiteral("Ä")},
        {"East Asian code page", "AC1018", "ANSI_932", "\x93\xfa\x96\x7b", QStringLiteral("日本")},
        {"DOS code page", "AC1009", "DOS850", "\x8E", QStringLiteral("Ä")},
        {"UTF-8 from AC1021 on, whatever the code page", "AC1024", "ANSI_1252", "\xC3\xA9",
         QStringLiteral("é")},
        {"UTF-8 without a header", "", "", "\xC3\xA9", QStringLiteral("é")},
        {"unicode escape", "AC1018", "ANSI_1252", "\\U+03A9 3", QStringLiteral("Ω 3")},
        {"unicode escape in lower case hex, also in UTF-8 drawings", "AC1032", "", "x\\U+03a9",
         QStringLiteral("xΩ")},
        {"escaped surrogate pair", "AC1018", "ANSI_1252", "\\U+D83D\\U+DE00", QStringLiteral("\U0001F600")},
        {"multi-byte escape in Shift-JIS", "AC1015", "ANSI_1252", "a\\M+18C61b", QStringLiteral("a径b")},
        {"backslashes that are no escape stay", "AC1018", "ANSI_1252", "C:\\Users\\U+12\\M+9",
         QStringLiteral("C:\\Users\\U+12\\M+9")},
        {"the Korean Johab code page", "AC1018", "ANSI_1361", "\x88\x61\x8B\x61 A", QStringLiteral("가그 A")},
        {"Johab under its own name", "AC1015", "johab", "\x88\x61", QStringLiteral("가")},
        {"a byte Johab does not hold is replaced, the rest read", "AC1018", "ANSI_1361", "\x88\x61\xFF",
         QStringLiteral("가\uFFFD")},
        {"a multi-byte escape in Johab", "AC1018", "ANSI_1252", "a\\M+48861b", QStringLiteral("a가b")},
        {"an unknown code page does not matter for ASCII", "AC1018", "NOSUCH_77", "TITLE",
         QStringLiteral("TITLE")},
        {"an unknown code page", "AC1018", "NOSUCH_77", "\xC4", {}, false},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own decoder, so no configuration carries over from one case to the
        // next.
        DxfTextDecoder decoder;
        decoder.Configure(c.version, c.codePage);
        QString text;
        EXPECT_EQ(decoder.Decode(c.raw, text), c.decodable);
        if (c.decodable)
            EXPECT_EQ(text, c.text);
        else
            EXPECT_TRUE(decoder.Error().contains("cannot be decoded")) << decoder.Error().toStdString();
    }
}
