#pragma once
// Two-way translation of the few fixed names the vault server stores in
// English and the interface shows in its own language.

#include "platform/CObject.h"

#include <QList>
#include <QPair>
#include <QString>

class kestHardCodedStringTranslator : public CObject
{
public:
    kestHardCodedStringTranslator() = default;

    // English name and its text in the interface language; a pair already
    // there takes the new text.
    void AddPair(const QString& english, const QString& localised);
    // A whole-text match is replaced; otherwise the first name (in the order
    // added) found inside the text has every occurrence replaced.
    void Translate(QString& text) const;
    void TranslateBack(QString& text) const;

private:
    using Map = QList<QPair<QString, QString>>;
    static void put(Map& map, const QString& key, const QString& value);
    static void translate(const Map& map, QString& text);

    Map m_forward;
    Map m_reverse;
};
