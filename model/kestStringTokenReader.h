#pragma once
// Hands out the pieces of a text one by one, split at one or two separators.

#include <QString>

class kestStringTokenReader
{
public:
    kestStringTokenReader(const QString& text, QChar separator, QChar secondSeparator = QChar());
    virtual ~kestStringTokenReader() = default;

    // The next piece; false once every piece, the one after the last separator
    // included, has been handed out. An empty text has no pieces.
    bool GetNextToken(QString& token);

private:
    QString m_text;
    qsizetype m_position = -1; // -1: nothing left to read
    QChar m_separator;
    QChar m_secondSeparator;
    bool m_lastPending = false;
};
