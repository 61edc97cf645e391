/*
 * Implements the shared text, list, path and name helpers. The printf-style path runs as follows:
 * FormatString wraps each argument in a kestFormatArg; FormatStringArgs walks the format and
 * parses each directive into a FormatDirective (flags, width, precision and the bit count from its
 * size mark); formatOne then turns that directive and the next argument into text. Numbers go back
 * through QString::asprintf with a rebuilt C directive that always matches the long long or double
 * actually passed, and texts go through padded. The per-thread collators in StringsEqual and the
 * lookup tables, which are built once and never changed, are the only state kept between calls.
 */
#include "protocol/kestStringUtils.h"

#include "platform/CArchive.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

// ---- Text -------------------------------------------------------------------

bool StringsEqual(const QString& text, const QString& other, bool caseSensitive)
{
    // One collator per thread and kind: building one is not cheap.
    thread_local QCollator sensitive = [] {
        // Each thread builds its two collators on first use, from the default locale at that
        // moment, so a later change of the default locale does not reach them.
        QCollator c;
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local QCollator insensitive = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    // Equality here is the collator's verdict, not code-unit equality, so the locale decides which
    // texts count as equal.
    return (caseSensitive ? sensitive : insensitive).compare(text, other) == 0;
}

QString& TrimString(QString& text)
{
    text = text.trimmed();
    return text;
}

bool TrimAllNonEmpty(std::initializer_list<QString*> texts)
{
    bool none = true;
    for (QString* text : texts)
        none = !TrimString(*text).isEmpty() && none;
    return none;
}

QString IntToString(int value)
{
    return QString::number(value);
}

qint64 kestFormatArg::GetSigned() const
{
    switch (m_kind) {
    case Signed:
        return m_signed;
    case Unsigned:
        // A value above the qint64 range wraps to a negative number, so 2^64-1 gives -1; %d of
        // such an argument prints it signed.
        return qint64(m_unsigned);
    case Real:
        // NaN gives 0, and values from about ±9.2e18 outward clamp to the qint64 limits, so the
        // cast below never meets a double outside qint64's range.
        if (std::isnan(m_real))
            return 0;
        if (m_real >= 9.2e18)
            return std::numeric_limits<qint64>::max();
        if (m_real <= -9.2e18)
            return std::numeric_limits<qint64>::min();
        return qint64(m_real);
    case Text:
        break;
    }
    return 0;
}

quint64 kestFormatArg::GetUnsigned() const
{
    // A non-Unsigned argument goes through its signed value, so -1 becomes 0xFFFFFFFFFFFFFFFF
    // before narrowUnsigned cuts it to the directive's bits.
    return m_kind == Unsigned ? m_unsigned : quint64(GetSigned());
}

double kestFormatArg::GetReal() const
{
    switch (m_kind) {
    case Signed:
        return double(m_signed);
    case Unsigned:
        return double(m_unsigned);
    case Real:
        return m_real;
    case Text:
        break;
    }
    return 0;
}

QString kestFormatArg::GetText() const
{
    switch (m_kind) {
    case Signed:
        return QString::number(m_signed);
    case Unsigned:
        return QString::number(m_unsigned);
    case Real:
        // Gives six significant digits in %g's shortest form, so 3.14159265 gives "3.14159".
        return QString::number(m_real, 'g', 6);
    case Text:
        break;
    }
    return m_text;
}

namespace {

// No field is ever meant to be wider; the bound keeps a hostile width from
// overflowing or exhausting memory.
constexpr int kMaxField = 1 << 20;

// Width and precision stay -1 when the format gives none, and cDirective then leaves them out.
struct FormatDirective
{
    QString flags;
    int width = -1;
    int precision = -1;
    int bits = 0; // 0: the argument's own width; else 8, 16, 32 or 64
    QChar conversion;
};

// Pads with blanks to the width, on the right only with the '-' flag; a '0' flag has no effect
// here. For example, width 5 and "ab" give "   ab".
QString padded(const QString& text, const FormatDirective& directive)
{
    if (directive.width <= text.size())
        return text;
    const QString fill(directive.width - text.size(), QLatin1Char(' '));
    return directive.flags.contains(QLatin1Char('-')) ? text + fill : fill + text;
}

// Rebuilds a C directive from the parsed parts plus the given length mark, and drops the format's
// own size mark. For example, flags "-", width 8, "ll" and 'x' give "%-8llx".
QString cDirective(const FormatDirective& directive, const char* length)
{
    QString s = QStringLiteral("%") + directive.flags;
    if (directive.width >= 0)
        s += QString::number(directive.width);
    if (directive.precision >= 0)
        s += QLatin1Char('.') + QString::number(directive.precision);
    return s + QLatin1String(length) + directive.conversion;
}

// Cuts to the bit count and sign-extends back, so %hhd of 300 prints 44; a bit count of 0 or 64
// keeps the value.
qint64 narrowSigned(qint64 v, int bits)
{
    switch (bits) {
    case 8:
        return qint8(v);
    case 16:
        return qint16(v);
    case 32:
        return qint32(v);
    }
    return v;
}

// Keeps only the low bits, so %hx of -1 prints ffff.
quint64 narrowUnsigned(quint64 v, int bits)
{
    switch (bits) {
    case 8:
        return quint8(v);
    case 16:
        return quint16(v);
    case 32:
        return quint32(v);
    }
    return v;
}

QString formatOne(const FormatDirective& directive, const kestFormatArg* arg)
{
    const char conv = char(directive.conversion.toLatin1());
    // %n prints nothing, but FormatStringArgs has already taken an argument for it, so each later
    // conversion gets the argument one further along.
    if (conv == 'n')
        return QString();
    // A missing argument prints nothing, not even the padding for the width.
    if (!arg)
        return QString();
    // With no size mark (or "l", "L" or "w", which set 0), a 64-bit argument keeps 64 bits and any
    // other is cut to 32. So %x of int -1 shows ffffffff.
    const int bits = directive.bits ? directive.bits : (arg->IsWide() ? 64 : 32);
    const bool isText = arg->GetKind() == kestFormatArg::Text;
    switch (conv) {
    case 'd':
    case 'i':
        if (isText)
            return padded(arg->GetText(), directive);
        // The value always travels as long long under an "ll" mark, so the variadic call matches
        // its argument type whatever mark the format wrote.
        return QString::asprintf(qPrintable(cDirective(directive, "ll")), (long long)narrowSigned(arg->GetSigned(), bits));
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        if (isText)
            return padded(arg->GetText(), directive);
        return QString::asprintf(qPrintable(cDirective(directive, "ll")),
                                 (unsigned long long)narrowUnsigned(arg->GetUnsigned(), bits));
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (isText)
            return padded(arg->GetText(), directive);
        // Doubles need no length mark; integer arguments arrive converted by GetReal.
        return QString::asprintf(qPrintable(cDirective(directive, "")), arg->GetReal());
    case 'p': {
        if (isText)
            return padded(arg->GetText(), directive);
        // Prints sixteen upper-case hex digits, zero-filled, so 255 gives "00000000000000FF";
        // precision and every flag but '-' are ignored.
        return padded(QStringLiteral("%1").arg(arg->GetUnsigned(), 16, 16, QLatin1Char('0')).toUpper(), directive);
    }
    case 'c':
    case 'C': {
        if (isText)
            return padded(arg->GetText().left(1), directive);
        const quint64 code = arg->GetUnsigned();
        // Code 0 gives padding only, not a NUL character.
        if (code == 0)
            return padded(QString(), directive);
        // Codes above U+10FFFF become U+FFFD.
        const char32_t unit = code <= 0x10FFFF ? char32_t(code) : char32_t(0xFFFD);
        return padded(QString::fromUcs4(&unit, 1), directive);
    }
    case 's':
    case 'S': {
        QString text = arg->GetText();
        // Precision cuts the text to that many UTF-16 units before padding; numbers shown by %s
        // come from GetText.
        if (directive.precision >= 0)
            text.truncate(directive.precision);
        return padded(text, directive);
    }
    }
    return QString();
}

bool isConversion(QChar c)
{
    // The code unit is checked to be below 128 before char() narrows it, so a wider character
    // cannot be cut down into a match.
    return c.unicode() < 128 && std::strchr("diuoxXeEfFgGaAcCsSpn", char(c.unicode())) != nullptr;
}

// Reads decimal digits; stays within kMaxField.
int readNumber(const QString& format, qsizetype& i)
{
    int value = 0;
    // Only ASCII digits are read. The value saturates at kMaxField, so "99999999" yields 1048576,
    // and value*10 never overflows an int.
    while (i < format.size() && format[i].isDigit() && format[i].unicode() < 128) {
        value = std::min(kMaxField, value * 10 + (format[i].unicode() - '0'));
        ++i;
    }
    return value;
}

} // namespace

QString FormatStringArgs(const QString& format, const QList<kestFormatArg>& args)
{
    QString out;
    out.reserve(format.size());
    qsizetype next = 0;
    // Arguments are used in order: one for each '*' and one for each conversion. Past the end,
    // take yields null.
    auto take = [&]() -> const kestFormatArg* { return next < args.size() ? &args[next++] : nullptr; };
    auto takeInt = [&]() -> int {
        const kestFormatArg* a = take();
        // A text argument or a missing one gives 0 for a '*' width or precision, and other values
        // are clamped to ±kMaxField.
        if (!a || a->GetKind() == kestFormatArg::Text)
            return 0;
        return int(std::clamp<qint64>(a->GetSigned(), -kMaxField, kMaxField));
    };

    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype start = i++;
        // "%%" prints one '%' and takes no argument.
        if (i < format.size() && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        FormatDirective directive;
        // Flags are collected in any order and with repeats, and cDirective hands them on as
        // written.
        while (i < format.size() && QStringLiteral("-+ #0").contains(format[i]))
            directive.flags += format[i++];
        if (i < format.size() && format[i] == QLatin1Char('*')) {
            ++i;
            directive.width = takeInt();
            // A negative '*' width means left-justify by its magnitude, as in printf: -5 becomes
            // the '-' flag and width 5.
            if (directive.width < 0) {
                directive.flags += QLatin1Char('-');
                directive.width = -directive.width;
            }
        } else if (i < format.size() && format[i].isDigit()) {
            directive.width = readNumber(format, i);
        }
        if (i < format.size() && format[i] == QLatin1Char('.')) {
            ++i;
            if (i < format.size() && format[i] == QLatin1Char('*')) {
                ++i;
                directive.precision = takeInt();
                // A negative '*' precision counts as none given.
                if (directive.precision < 0)
                    directive.precision = -1;
            } else {
                // A '.' with no digits after it gives precision 0.
                directive.precision = readNumber(format, i);
            }
        }
        const QStringView rest = QStringView(format).mid(i);
        struct Size
        {
            const char* mark;
            int bits;
        };
        // Longer marks come before their prefixes ("I64" and "I32" before "I", "hh" before "h",
        // "ll" before "l"), because the first match wins.
        static const Size sizes[] = {{"I64", 64}, {"I32", 32}, {"hh", 8}, {"ll", 64}, {"h", 16}, {"l", 0},
                                     {"L", 0},    {"I", 64},   {"j", 64}, {"z", 64},  {"t", 64}, {"q", 64},
                                     {"w", 0}};
        for (const Size& s : sizes) {
            if (rest.startsWith(QLatin1String(s.mark))) {
                directive.bits = s.bits;
                i += qsizetype(std::strlen(s.mark));
                break;
            }
        }
        // A directive cut off at the end, or ending in an unknown letter, is copied out from its
        // '%' and takes no argument of its own (a '*' has already used one). Scanning resumes at
        // the character that stopped it, which then prints as ordinary text.
        if (i >= format.size() || !isConversion(format[i])) {
            // Not a conversion: the text stands as written.
            out += QStringView(format).mid(start, i - start);
            continue;
        }
        directive.conversion = format[i++];
        out += formatOne(directive, take());
    }
    return out;
}

QString FormatErrorMessage(int systemError)
{
    // glibc's untranslated description; it is null for an unknown code, which yields an empty
    // text.
    const char* text = strerrordesc_np(systemError);
    return text ? QString::fromLocal8Bit(text) : QString();
}

QString EscapePercent(const QString& text)
{
    QString copy = text;
    return copy.replace(QLatin1Char('%'), QLatin1String("%%"));
}

QString MakeIndent(int count)
{
    // For example, 3 gives six blanks, and zero or a negative count gives an empty text.
    return count > 0 ? QString(qsizetype(count) * 2, QLatin1Char(' ')) : QString();
}

QString ToLowerCopy(const QString& text)
{
    return text.toLower();
}

QString CapitalizeFirst(const QString& text)
{
    if (text.isEmpty())
        return text;
    // Only the first UTF-16 unit is upper-cased.
    return text.left(1).toUpper() + text.mid(1);
}

QString GetKindName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("Standard");
    case 2:
        return QStringLiteral("Forward");
    case 3:
        return QStringLiteral("Deleted");
    }
    return QStringLiteral("Unknown");
}

// ---- Lists ------------------------------------------------------------------

int SplitString(const QString& text, QStringList& list, QChar separator)
{
    list.clear();
    if (text.isEmpty())
        return 0;
    // With KeepEmptyParts, "a,,b" gives three entries, the middle one empty; a text with no
    // separator gives one entry.
    list = text.split(separator, Qt::KeepEmptyParts);
    return int(list.size());
}

QString JoinStrings(const QStringList& list, const QString& separator)
{
    return list.join(separator);
}

int RemoveEmptyStrings(QStringList& list)
{
    // Walks backwards, so a removal never shifts an entry that is still to be checked.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list[i].isEmpty())
            list.removeAt(i);
    }
    return int(list.size());
}

bool IsNotInList(const QStringList& list, const QString& text)
{
    // Uses Qt's case-insensitive comparison, not the collator that StringsEqual uses.
    return !list.contains(text, Qt::CaseInsensitive);
}

void SerializeStringArray(QStringList& list, CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint32(list.size());
        for (const QString& s : list)
            ar << s;
        return;
    }
    quint32 count = 0;
    ar >> count;
    // A count no budget could hold is refused at once. Below that no room is
    // reserved from the count: each string must arrive before it is kept, so
    // a false count ends in an archive error at the stream's end.
    ar.Budget().RequireRoom(count, sizeof(QString));
    for (quint32 n = 0; n < count; ++n) {
        QString s;
        ar >> s;
        list.append(s);
    }
}

// ---- Paths and names --------------------------------------------------------

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

} // namespace

QString StripTrailingSlash(const QString& path)
{
    // A lone "/" or "\" is kept, so a root stays a root; only one separator goes, so "a//" gives
    // "a/".
    if (path.size() >= 2 && isSeparator(path.back()))
        return path.left(path.size() - 1);
    return path;
}

bool SplitExtension(const QString& name, QString& base, QString& extension)
{
    // "a.b.c" gives "a.b" and "c", and ".x" gives an empty base.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        base = name;
        extension.clear();
    } else {
        base = name.left(dot);
        extension = name.mid(dot + 1);
    }
    return true;
}

QString GetFileExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString RemoveExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString RemovePathExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot counts only after the last separator of either kind, so "dir.x/file" is unchanged
    // while "dir.x/file.txt" loses ".txt"; with no separator, slash is -1.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return dot > slash ? path.left(dot) : path;
}

namespace {

// Swaps the roles of two marks: when the last `other` follows the last
// `mark`, every `other` from that mark on becomes `mark`; then the mark's
// own place becomes `other`.
QString swapLastMark(const QString& name, QChar mark, QChar other)
{
    QString s = name;
    const qsizetype markAt = s.lastIndexOf(mark);
    // Worked example for HideExtensionDot("a_b.c_d"): the last '.' is at 3 and a '_' lies at 5, so
    // the 5 becomes '.' and then the 3 becomes '_', giving "a_b_c.d". RestoreExtensionDot traces
    // the same steps back to "a_b.c_d".
    if (s.lastIndexOf(other) > markAt) {
        for (qsizetype i = std::max<qsizetype>(markAt, 0); i < s.size(); ++i) {
            if (s[i] == other)
                s[i] = mark;
        }
    }
    if (markAt >= 0)
        s[markAt] = other;
    return s;
}

} // namespace

QString HideExtensionDot(const QString& name)
{
    return swapLastMark(name, QLatin1Char('.'), QLatin1Char('_'));
}

QString RestoreExtensionDot(const QString& name)
{
    return swapLastMark(name, QLatin1Char('_'), QLatin1Char('.'));
}

QString MakeExtensionSortKey(const QString& name)
{
    // An extensionless name takes "aaaaa" in the extension's place, and 21 'z's stand between the
    // extension and the base name.
    static const QString zs(21, QLatin1Char('z'));
    const QString extension = GetFileExtension(name);
    if (extension.isEmpty())
        return QStringLiteral("aaaaa") + zs + RemoveExtension(name);
    return extension + zs + RemoveExtension(name);
}

bool IsKestFileName(const QString& name)
{
    return name.size() > 4 && name.endsWith(QLatin1String(".kest"), Qt::CaseInsensitive);
}

int GetFileTypeFromExtension(const QString& path, bool acceptShortExtensions)
{
    // Each row's extensions are split on blanks, so "doc docx" maps both to 7; the table is built
    // once, on the first call.
    static const QHash<QString, int> types = [] {
        QHash<QString, int> t;
        const struct
        {
            int code;
            const char* extensions;
        } rows[] = {
            {2, "tvrasm"},
            {3, "tvrprt"},
            {4, "tvrdrw"},
            {5, "tvrlfp"},
            {7, "doc docx"},
            {8, "xls xlsx"},
            {9, "ppt pps pot pptx"},
            {10, "dwg"},
            {11, "exe"},
            {12, "bmp jpg jpeg gif tif tiff wmf png"},
            {13, "txt rtf text"},
            {14, "igs iges"},
            {15, "dxf"},
            {16, "pdf"},
            {17, "zip"},
            {18, "pxprt"},
            {19, "pxasm"},
            {20, "pxdrw"},
            {21, "pub"},
            {22, "avi mp3 wma"},
            {23, "prtdot"},
            {24, "asmdot"},
            {25, "drwdot"},
        };
        for (const auto& row : rows) {
            for (const QString& e : QString::fromLatin1(row.extensions).split(QLatin1Char(' ')))
                t.insert(e, row.code);
        }
        return t;
    }();
    static const QHash<QString, int> shortTypes = {
        {QStringLiteral("asm"), 2},
        {QStringLiteral("prt"), 3},
        {QStringLiteral("drw"), 4},
        {QStringLiteral("lfp"), 5},
    };

    // Lower-cased first, so "DOC" matches. When asked, the short CAD extensions are tried before
    // the main table.
    const QString extension = GetFileExtension(path).toLower();
    if (extension.isEmpty())
        return DocTypeUnknown;
    if (acceptShortExtensions && shortTypes.contains(extension))
        return shortTypes.value(extension);
    return types.value(extension, DocTypeUnknown);
}

int TranslateDocumentType(int docType, bool flag)
{
    switch (docType) {
    case DocTypeAssembly:
        // Assembly gives 1 with the flag and 2 without; part gives 2 or 3; drawing always gives 0;
        // any other code, DocTypeUnknown included, gives 3 or 1.
        return flag ? 1 : 2;
    case DocTypePart:
        return flag ? 2 : 3;
    case DocTypeDrawing:
        return 0;
    }
    return flag ? 3 : 1;
}

bool IsDirectory(const QString& path)
{
    // An empty path is refused before QFileInfo sees it.
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

// ---- Other ------------------------------------------------------------------

void GetClientFolderNames(int clientKind, int platformCode, QStringList& list)
{
    if (clientKind >= 1 && clientKind <= 3) {
        // Platform code 3 adds "client64" before "client". Kinds outside 1 to 4 add nothing, and
        // the list is only appended to.
        if (platformCode == 3)
            list.append(QStringLiteral("client64"));
        list.append(QStringLiteral("client"));
    } else if (clientKind == 4) {
        list.append(QStringLiteral("updater"));
    }
}

int MapSystemError(int systemError)
{
    // 112 is the disk-full code callers carry over from the server's side;
    // ENOSPC is the same condition met on this system.
    if (systemError == 0)
        return 0;
    if (systemError == 112 || systemError == ENOSPC)
        return 5;
    return 1;
}

quint32 GrowCapacity(int count)
{
    // Reckoned in 64 bits: a 32-bit product would wrap to a capacity smaller
    // than the count for counts above about 330 million.
    const quint64 base = count > 0 ? quint64(count) : 10u;
    // For example, 0 or a negative count starts from 10 and gives 13, 100 gives 130, and the
    // result stops at 0xFFFFFFFF.
    return quint32(std::min<quint64>(base * 13u / 10u, 0xFFFFFFFFu));
}

quint32 MakeRandomId()
{
    // Three draws of the run-time library's 15-bit range, packed as before.
    auto draw = [] { return quint32(QRandomGenerator::global()->bounded(0x8000)); };
    const quint32 a = draw();
    const quint32 b = draw();
    const quint32 c = draw();
    // a << 20 keeps only a's low 12 bits once cut to 32 bits (bits 20-31); b's low 12 bits fill
    // bits 8-19 and c's low 8 fill bits 0-7.
    return (a << 20) | ((b << 8) & 0xFFFFFu) | (c & 0xFFu);
}

bool IsWow64()
{
    return false;
}

int RefreshTimeZone()
{
    // tzset re-reads TZ so that later local-time calls use it; the result is always 0.
    tzset();
    return 0;
}
