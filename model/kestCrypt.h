#pragma once
// Keeps a remembered text from being readable at a glance: Base64 of its
// UTF-16LE bytes with every character shifted inside the printable range.
// It is no protection; secrets that matter go to the desktop secret store.

#include <QHash>
#include <QString>

class kestCrypt
{
public:
    // The shift of every printable character. Texts obscured with one shift
    // can only be read with the same one, so callers that let a setting choose
    // it must default to this value.
    static constexpr int kDefaultShift = 47;

    explicit kestCrypt(int shift = kDefaultShift);
    virtual ~kestCrypt() = default;

    // Method 1 obscures; any other method hands the text back unchanged.
    QString Encrypt(const QString& text, int method) const;
    QString Decrypt(const QString& text, int method) const;

private:
    QHash<QChar, int> m_AlphabetIndex;
    int m_shift;
};
