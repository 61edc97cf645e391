/*
 * Checks that ANSI code page bytes decode to the expected Unicode and encode back to the same
 * bytes, and that a character outside the page encodes as a question mark.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(AnsiCodePage, RoundTripsWindows1252)
{
    const QByteArray bytes = QByteArray::fromHex("41e980859f");
    const QString text = AnsiCodePage::toUnicode(bytes);
    EXPECT_EQ(text, QString::fromUtf16(u"A\u00e9\u20ac\u2026\u0178"));
    EXPECT_EQ(AnsiCodePage::fromUnicode(text), bytes);
    EXPECT_EQ(AnsiCodePage::fromUnicode(QString::fromUtf16(u"\u4e2d")), QByteArray("?"));
}
