/*
 * Keeps two ordered lists of pairs, English to interface text and back, which AddPair fills
 * together, and replaces either a whole text or the first name found inside it.
 */
#include "app/kestHardCodedStringTranslator.h"

void kestHardCodedStringTranslator::put(Map& map, const QString& key, const QString& value)
{
    // A linear search over the list, so a repeated key keeps its first place in the order added,
    // which decides which name wins inside a text.
    for (auto& pair : map) {
        if (pair.first == key) {
            pair.second = value;
            return;
        }
    }
    map.append({key, value});
}

void kestHardCodedStringTranslator::AddPair(const QString& english, const QString& localised)
{
    put(m_forward, english, localised);
    put(m_reverse, localised, english);
}

void kestHardCodedStringTranslator::translate(const Map& map, QString& text)
{
    if (text.isEmpty() || map.isEmpty())
        return;
    for (const auto& pair : map) {
        if (pair.first == text) {
            text = pair.second;
            return;
        }
    }
    // Reached only without a whole-text match; the first name found wins, even where a longer name
    // added later would also fit.
    for (const auto& pair : map) {
        // An empty name would match everywhere and mean nothing.
        if (!pair.first.isEmpty() && text.contains(pair.first)) {
            text.replace(pair.first, pair.second);
            return;
        }
    }
}

void kestHardCodedStringTranslator::Translate(QString& text) const
{
    translate(m_forward, text);
}

void kestHardCodedStringTranslator::TranslateBack(QString& text) const
{
    translate(m_reverse, text);
}
