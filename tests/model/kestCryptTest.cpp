/*
 * Checks kestCrypt: with method 1, output stays within printable ASCII 32 to 126 and decrypts back
 * to the input. Other method numbers pass text through unchanged, and the stored form depends on
 * the shift the object was built with.
 */
#include "model/kestCrypt.h"

#include <gtest/gtest.h>

TEST(kestCrypt, ObscuresIntoPrintableTextAndBack)
{
    const kestCrypt crypt;
    const QString texts[] = {"", "a", "ab", "abc", QString::fromUtf16(u"p\u00e4ssw\u00f6rd \u20ac"), QString(300, QChar('z'))};
    for (const QString& text : texts) {
        const QString obscured = crypt.Encrypt(text, 1);
        for (QChar c : obscured)
            EXPECT_TRUE(c.unicode() >= 32 && c.unicode() <= 126) << obscured.toStdString();
        EXPECT_EQ(crypt.Decrypt(obscured, 1), text);
        if (!text.isEmpty()) {
            EXPECT_NE(obscured, text);
        }
    }
    // Lengths of 4 and 8 match Base64 over two bytes per character: 2 bytes give 4 characters and
    // 4 bytes give 8.
    EXPECT_EQ(crypt.Encrypt("a", 1).size(), 4);
    EXPECT_EQ(crypt.Encrypt("ab", 1).size(), 8);
}

TEST(kestCrypt, OtherMethodsAndBadInput)
{
    const kestCrypt crypt;
    EXPECT_EQ(crypt.Encrypt("secret", 0), "secret");
    EXPECT_EQ(crypt.Decrypt("secret", 2), "secret");
    // Text that cannot be decoded gives an empty QString.
    EXPECT_EQ(crypt.Decrypt("abcde", 1), QString());
    // Another shift cannot read it: the shift is part of the stored form.
    EXPECT_NE(kestCrypt(3).Decrypt(crypt.Encrypt("secret", 1), 1), "secret");
    EXPECT_EQ(kestCrypt(3).Decrypt(kestCrypt(3).Encrypt("secret", 1), 1), "secret");
}

TEST(kestCrypt, MatchesTheShiftedBase64Form)
{
    // "A" is 41 00, Base64 "QQA="; each character moves up by the shift and
    // wraps inside 32..126.
    const kestCrypt crypt(47);
    QString expected;
    for (char c : QByteArray("QQA=")) {
        int code = c + 47;
        if (code > 126)
            code -= 95;
        expected.append(QChar(code));
    }
    EXPECT_EQ(crypt.Encrypt("A", 1), expected);
}
