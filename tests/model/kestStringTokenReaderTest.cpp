/*
 * Checks kestStringTokenReader, which splits a text at one or two separator characters. Each
 * separator ends a token, so a trailing separator yields an empty last token, and an empty text
 * yields none. Once exhausted, the reader keeps returning false.
 */
#include "model/kestStringTokenReader.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Collects every token until GetNextToken returns false; b defaults to a null QChar when only one
// separator is used.
QStringList tokens(const QString& text, QChar a, QChar b = QChar())
{
    kestStringTokenReader reader(text, a, b);
    QStringList out;
    QString token;
    while (reader.GetNextToken(token))
        out << token;
    return out;
}

} // namespace

TEST(kestStringTokenReader, SplitsTextIntoItsPieces)
{
    struct Case
    {
        QString text;
        QChar first;
        QChar second;
        QStringList expected;
    };
    const Case cases[] = {
        {"20.3.0.0066", '.', QChar(), {"20", "3", "0", "0066"}},
        {"a;b,c", ',', ';', {"a", "b", "c"}},
        {"a.", '.', QChar(), {"a", ""}},
        {".", '.', QChar(), {"", ""}},
        {"", '.', QChar(), {}},
        {"whole", '.', QChar(), {"whole"}},
        {"x\vy", QChar(0x0B), QChar(), {"x", "y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokens(c.text, c.first, c.second), c.expected) << c.text.toStdString();
}

TEST(kestStringTokenReader, StaysExhausted)
{
    kestStringTokenReader reader("a", '.');
    QString token;
    EXPECT_TRUE(reader.GetNextToken(token));
    EXPECT_FALSE(reader.GetNextToken(token));
    EXPECT_FALSE(reader.GetNextToken(token));
}
