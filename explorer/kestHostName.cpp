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

// A mark drawn across its letter (a stroke or a slash through it) makes a
// letter that looks like another one, or like a path's separator.
bool isOverlay(QChar c)
{
    return c.isMark() && c.combiningClass() == 1;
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
        } else if ((!c.isLetterOrNumber() && !c.isMark() && !c.isSurrogate()) || isOverlay(c)) {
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

QStringList kestHostName::FromAnnouncements(const QStringList& announced, qsizetype limit, int* refused,
                                            int* leftOut)
{
    QStringList listed;
    QSet<QString> seen; // case folded, listed or not
    int notNames = 0;
    int beyond = 0;
    for (const QString& name : announced) {
        const QString host = name.section(QStringLiteral(" ["), 0, 0).trimmed();
        // Check refuses a name longer than this at once, so a longer one is
        // kept (once) by its beginning alone.
        const QString folded = host.left(4 * kMaxLength + 1).toCaseFolded();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        // The user picks from the list what the name check then takes: a name
        // it refuses would be listed only to be refused when chosen.
        if (!IsValid(host))
            ++notNames;
        else if (listed.size() >= limit)
            ++beyond;
        else
            listed << host;
    }
    if (refused)
        *refused = notNames;
    if (leftOut)
        *leftOut = beyond;
    return listed;
}
