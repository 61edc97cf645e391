#pragma once
// Text, list, path and name helpers shared by the whole program. Every
// function is stateless. Lists are QStringList; comparisons that ignore case
// do so by the locale's rules.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <concepts>
#include <initializer_list>
#include <type_traits>

class CArchive;

// Document type codes, the same code space as a revision's document type.
enum : int
{
    DocTypeUnknown = -1,
    DocTypeAssembly = 2,
    DocTypePart = 3,
    DocTypeDrawing = 4,
};

// ---- Text -------------------------------------------------------------------

// Equal by the locale's collation, with or without regard to case.
bool StringsEqual(const QString& text, const QString& other, bool caseSensitive);
// Removes leading and trailing white space in place; returns the text.
QString& TrimString(QString& text);
// Trims each text in place; true when none of them is left empty.
bool TrimAllNonEmpty(std::initializer_list<QString*> texts);
QString IntToString(int value);

// One argument of FormatString: a number, a text or a character, kept with
// the width it came in so that %x of a negative int shows 32 bits, as printf.
class kestFormatArg
{
public:
    enum Kind
    {
        Signed,
        Unsigned,
        Real,
        Text,
    };

    template <std::integral T>
    kestFormatArg(T value) : m_wide(sizeof(T) > 4)
    {
        if constexpr (std::is_same_v<T, bool>) {
            m_kind = Signed;
            m_signed = value ? 1 : 0;
        } else if constexpr (std::is_signed_v<T>) {
            m_kind = Signed;
            m_signed = qint64(value);
        } else {
            m_kind = Unsigned;
            m_unsigned = quint64(value);
        }
    }
    template <std::floating_point T>
    kestFormatArg(T value) : m_kind(Real), m_real(double(value))
    {
    }
    kestFormatArg(const QString& text) : m_kind(Text), m_text(text) {}
    kestFormatArg(const char* text) : m_kind(Text), m_text(QString::fromUtf8(text)) {}
    kestFormatArg(const char16_t* text) : m_kind(Text), m_text(QString::fromUtf16(text)) {}
    kestFormatArg(QChar c) : m_kind(Unsigned), m_unsigned(c.unicode()) {}

    Kind GetKind() const { return m_kind; }
    bool IsWide() const { return m_wide; }
    qint64 GetSigned() const;
    quint64 GetUnsigned() const;
    double GetReal() const;
    QString GetText() const;

private:
    Kind m_kind = Signed;
    bool m_wide = false;
    qint64 m_signed = 0;
    quint64 m_unsigned = 0;
    double m_real = 0;
    QString m_text;
};

// printf-style formatting (%d %i %u %o %x %X %c %s %S %e %f %g %p %%, with
// flags, width, precision and the h, l, ll, I64, I32 size marks). The
// arguments carry their own types, so a format can never read past them: a
// missing argument prints nothing, a surplus one is ignored, a mismatched
// one prints as its own kind, and %n writes nothing. A text that did not
// come from the program goes in as an argument, or through EscapePercent.
QString FormatStringArgs(const QString& format, const QList<kestFormatArg>& args);
template <typename... Args>
QString FormatString(const QString& format, const Args&... args)
{
    return FormatStringArgs(format, QList<kestFormatArg>{kestFormatArg(args)...});
}

// The system's text for an error code (errno here); empty when it has none.
QString FormatErrorMessage(int systemError);
// Every "%" doubled, so the text can serve as a format.
QString EscapePercent(const QString& text);
// count times two blanks.
QString MakeIndent(int count);
QString ToLowerCopy(const QString& text);
QString CapitalizeFirst(const QString& text);
// "Standard" 1, "Forward" 2, "Deleted" 3, else "Unknown".
QString GetKindName(int kind);

// ---- Lists ------------------------------------------------------------------

// Empties the list and appends every piece, empty ones included; an empty
// text gives no pieces. Returns the count.
int SplitString(const QString& text, QStringList& list, QChar separator);
QString JoinStrings(const QStringList& list, const QString& separator);
// Removes the empty entries in place; returns the new count.
int RemoveEmptyStrings(QStringList& list);
// False when an entry equals the text without regard to case.
bool IsNotInList(const QStringList& list, const QString& text);
// The archive form: a 32-bit count, then each string in the archive's string
// form. Loading appends to the list. Archive exceptions reach the caller.
void SerializeStringArray(QStringList& list, CArchive& ar);

// Deletes every object held as a value of the map. The entries stay, their
// values set to null so that none is left pointing at a deleted object.
template <typename Map>
void DeleteMapObjects(Map* map)
{
    if (!map)
        return;
    for (auto it = map->begin(); it != map->end(); ++it) {
        delete it.value();
        it.value() = nullptr;
    }
}

// ---- Paths and names --------------------------------------------------------
// These work on the whole text: a '.' in a folder name counts like any other.

// Removes one trailing '\' or '/' from a text of two or more characters.
QString StripTrailingSlash(const QString& path);
// Splits at the last '.'; always true.
bool SplitExtension(const QString& name, QString& base, QString& extension);
QString GetFileExtension(const QString& name);
QString RemoveExtension(const QString& name);
// The text before the last '.' when it follows the last separator ('\' or '/').
QString RemovePathExtension(const QString& path);
// The extension's '.' turned into '_' (and '_' after it into '.'), so the
// name can travel where a '.' would be taken as an extension; RestoreExtensionDot
// is its inverse.
QString HideExtensionDot(const QString& name);
QString RestoreExtensionDot(const QString& name);
// Sorts by extension, then by name; names without one come first.
QString MakeExtensionSortKey(const QString& name);
// Ends in ".kest" in any case (".kest" alone counts too).
bool IsKestFileName(const QString& name);
// The document type code of the path's extension; the three-letter CAD
// extensions count only with acceptShortExtensions.
int GetFileTypeFromExtension(const QString& path, bool acceptShortExtensions);
int TranslateDocumentType(int docType, bool flag);
bool IsDirectory(const QString& path);
bool FileExists(const QString& path);

// ---- Other ------------------------------------------------------------------

// Appends the server-side folder names of a client kind.
void GetClientFolderNames(int clientKind, int platformCode, QStringList& list);
// 0 for 0, 5 for a full disk, 1 for any other error.
int MapSystemError(int systemError);
quint32 GrowCapacity(int count);
// 12 + 12 + 8 random bits.
quint32 MakeRandomId();
// A 32-bit process on 64-bit Windows; never here.
bool IsWow64();
// Re-reads the time-zone settings before local-time conversions.
int RefreshTimeZone();
