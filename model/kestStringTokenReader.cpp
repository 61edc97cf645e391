/*
 * Splits text lazily, one piece per call: each call scans from the current position to the nearest
 * of the one or two separators and moves past it.
 */
#include "model/kestStringTokenReader.h"

kestStringTokenReader::kestStringTokenReader(const QString& text, QChar separator, QChar secondSeparator)
    : m_text(text), m_position(text.isEmpty() ? -1 : 0), m_separator(separator),
      m_secondSeparator(secondSeparator), m_lastPending(!text.isEmpty())
{
}

bool kestStringTokenReader::GetNextToken(QString& token)
{
    if (m_position < 0)
        return false;
    token.clear();
    qsizetype found = -1;
    for (qsizetype i = m_position; i < m_text.size(); ++i) {
        const QChar c = m_text[i];
        if (c == m_separator || (!m_secondSeparator.isNull() && c == m_secondSeparator)) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        token = m_text.mid(m_position, found - m_position);
        m_position = found + 1;
        return true;
    }
    // The tail after the last separator is handed out once, even when empty: "a,b," with ',' gives
    // "a", "b", "", then false.
    if (!m_lastPending) {
        m_position = -1;
        return false;
    }
    token = m_text.mid(m_position);
    m_lastPending = false;
    m_position = -1;
    return true;
}
