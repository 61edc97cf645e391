#include "explorer/kestHostName.h"

#include <QSet>
#include <QUrl>

#include <algorithm>

#include <arpa/inet.h>

namespace {

bool isAddress(QStringView name)
{
    QStringView bare = name;
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.sliced(1, bare.size() - 2);
    // The longest address with a zone is far shorter. The resolver reads an
    // address up to its first NUL, so only printable ASCII is handed over:
    // "fe80::" followed by a NUL and anything else is no address.
    if (bare.size() > 128 ||
        !std::all_of(bare.begin(), bare.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7F; }))
        return false;
    // An IPv6 address may name the link it is on after a "%".
    const qsizetype zone = bare.indexOf(u'%');
    if (zone >= 0) {
        const QStringView link = bare.sliced(zone + 1);
        if (link.isEmpty() || link.size() > 15 ||
            !std::all_of(link.begin(), link.end(), [](QChar c) { return c.unicode() < 0x80 && c.isLetterOrNumber(); }))
            return false;
        bare = bare.first(zone);
    }
    const QByteArray text = bare.toLatin1();
    unsigned char bytes[16];
    return ::inet_pton(AF_INET6, text.constData(), bytes) == 1 ||
           (zone < 0 && ::inet_pton(AF_INET, text.constData(), bytes) == 1);
}

bool isLabelCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'_';
}

} // namespace

kestHostName::Verdict kestHostName::Check(QStringView name, QChar* offending)
{
    if (name.isEmpty())
        return Verdict::Empty;
    // Checked first: nothing longer is worth a closer look.
    if (name.size() > 4 * kMaxLength)
        return Verdict::TooLong;
    if (name.contains(u':') || name.startsWith(u'[')) {
        if (isAddress(name))
            return Verdict::Valid;
        if (offending)
            *offending = name.startsWith(u'[') ? u'[' : u':';
        return Verdict::BadCharacter;
    }
    bool ascii = true;
    for (const QChar c : name) {
        if (c.unicode() < 0x80) {
            if (!isLabelCharacter(c) && c != u'.') {
                if (offending)
                    *offending = c;
                return Verdict::BadCharacter;
            }
        } else if (!c.isLetterOrNumber() && !c.isMark() && !c.isSurrogate()) {
            if (offending)
                *offending = c;
            return Verdict::BadCharacter;
        } else {
            ascii = false;
        }
    }
    QString ace = name.toString();
    if (!ascii) {
        ace = QString::fromLatin1(QUrl::toAce(ace));
        if (ace.isEmpty())
            return Verdict::BadLabel;
    }
    // One final dot names the root and is no part of the length.
    if (ace.endsWith(u'.'))
        ace.chop(1);
    if (ace.size() > kMaxLength)
        return Verdict::TooLong;
    qsizetype start = 0;
    for (;;) {
        const qsizetype dot = ace.indexOf(u'.', start);
        const qsizetype length = (dot < 0 ? ace.size() : dot) - start;
        if (length == 0 || length > kMaxLabel)
            return Verdict::BadLabel;
        if (dot < 0)
            break;
        start = dot + 1;
    }
    return Verdict::Valid;
}

QString kestHostName::Shown(QStringView name)
{
    constexpr qsizetype kShown = 64;
    return name.size() <= kShown ? name.toString() : name.first(kShown).toString() + QChar(0x2026);
}

namespace {

// Characters that are not shown as themselves: controls, formatting marks
// (the direction overrides among them), unpaired halves of a pair, private
// and unassigned code points, and the line and paragraph separators.
bool isHiddenCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool isListableServiceName(const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.toUtf8().size() > kestHostName::kMaxServiceNameBytes)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name[i], name[i + 1]);
            ++i;
        }
        if (isHiddenCharacter(c))
            return false;
    }
    return true;
}

} // namespace

QStringList kestHostName::FromAnnouncements(const QStringList& announced, qsizetype limit)
{
    QStringList listed;
    QSet<QString> seen; // case folded
    for (const QString& name : announced) {
        if (listed.size() >= limit)
            break;
        // A service of any length is cut before it is looked at closer.
        const QString host = name.left(4 * kMaxServiceNameBytes).section(QStringLiteral(" ["), 0, 0).trimmed();
        if (!isListableServiceName(host))
            continue;
        const QString folded = host.toCaseFolded();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            listed << host;
        }
    }
    return listed;
}
