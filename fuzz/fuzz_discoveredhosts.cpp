// The names the network browse takes from service discovery, which anyone on
// the local network may announce, and the check of a computer's name. The
// input is the announced names, one a line (UTF-8). Whatever they hold, a
// listed name is one the name check takes, shown as itself, trimmed, each
// once, at most the limit; every distinct name is listed, refused or left
// out; and the check answers for every name.

#include "explorer/kestHostName.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

constexpr qsizetype kLimit = 64;

bool shownAsItself(const QString& name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isSurrogate()) {
            if (!c.isHighSurrogate() || i + 1 >= name.size() || !name[i + 1].isLowSurrogate())
                return false;
            const char32_t pair = QChar::surrogateToUcs4(c, name[i + 1]);
            ++i;
            if (QChar::category(pair) == QChar::Other_Format || QChar::category(pair) == QChar::Other_PrivateUse ||
                QChar::category(pair) == QChar::Other_NotAssigned)
                return false;
            continue;
        }
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList announced =
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)).split(QLatin1Char('\n'));
    int refused = -1;
    int leftOut = -1;
    const QStringList listed = kestHostName::FromAnnouncements(announced, kLimit, &refused, &leftOut);
    if (listed.size() > kLimit || listed.size() + refused + leftOut > announced.size() || refused < 0 ||
        leftOut < 0 || (leftOut > 0 && listed.size() != kLimit))
        __builtin_trap();
    QSet<QString> seen;
    for (const QString& host : listed) {
        if (!kestHostName::IsValid(host) || host.trimmed() != host || host.contains(QLatin1Char('/')) ||
            host.contains(QLatin1Char('\\')) || !shownAsItself(host))
            __builtin_trap();
        if (seen.contains(host.toCaseFolded()))
            __builtin_trap();
        seen.insert(host.toCaseFolded());
    }
    for (const QString& name : announced) {
        QChar offending;
        const kestHostName::Verdict verdict = kestHostName::Check(name, &offending);
        if (verdict == kestHostName::Verdict::Valid &&
            (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char(' ')) ||
             name.size() > 4 * kestHostName::kMaxLength))
            __builtin_trap();
        if (verdict == kestHostName::Verdict::BadCharacter && offending.isNull() && !name.contains(QChar(0)))
            __builtin_trap();
        if (kestHostName::Shown(name).size() > 65)
            __builtin_trap();
    }
    return 0;
}
