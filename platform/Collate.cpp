#include "platform/Collate.h"

#include <QCollator>
#include <QLocale>

#include <optional>

namespace {

// Building a collator is costly; each thread keeps one per case rule and
// builds it again only when the default locale has changed.
QCollator& collatorFor(Qt::CaseSensitivity sensitivity)
{
    struct Cached
    {
        std::optional<QCollator> collator;
        QLocale locale;
    };
    thread_local Cached cached[2];
    Cached& slot = cached[sensitivity == Qt::CaseSensitive ? 1 : 0];
    const QLocale current;
    if (!slot.collator || slot.locale != current) {
        slot.collator.emplace(current);
        slot.collator->setCaseSensitivity(sensitivity);
        slot.locale = current;
    }
    return *slot.collator;
}

} // namespace

int Collate(QStringView first, QStringView second)
{
    return collatorFor(Qt::CaseSensitive).compare(first, second);
}

int CollateNoCase(QStringView first, QStringView second)
{
    return collatorFor(Qt::CaseInsensitive).compare(first, second);
}
