#pragma once
// The framework's string array as a serialisable object: tables that travel
// "as objects of their class" write each row as one of these, under the class
// name "CStringArray" with the framework collections' schema 0.

#include "platform/CObject.h"

#include <QStringList>

class CStringArray : public CObject
{
    DECLARE_SERIAL(CStringArray)
public:
    CStringArray() = default;
    explicit CStringArray(const QStringList& strings) : m_strings(strings) {}

    qsizetype GetSize() const { return m_strings.size(); }
    QString GetAt(qsizetype index) const { return m_strings.at(index); }
    void SetAt(qsizetype index, const QString& text) { m_strings[index] = text; }
    void Add(const QString& text) { m_strings.append(text); }
    void RemoveAt(qsizetype index) { m_strings.removeAt(index); }
    // Grows with empty strings or cuts the end.
    void SetSize(qsizetype size) { m_strings.resize(size); }

    // The count, then each string in the Unicode form. Loading reads string
    // by string, so a forged count costs only what the stream really holds.
    void Serialize(CArchive& ar) override;

    QStringList m_strings;
};
