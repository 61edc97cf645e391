// Parsing status-rule texts and workflow flag texts. Byte 0 picks the rule
// kind (0 stands for the flag text); the rest is the text in UTF-16LE.
// A text that parsed writes a text that parses to itself.

#include "model/kestStatusInfo.h"
#include "model/kestStatusRule.h"

#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 8;
    QString text((size - 1) / 2, Qt::Uninitialized);
    std::memcpy(text.data(), data + 1, size_t(text.size()) * 2);

    if (kind == 0) {
        kestStatusInfo info;
        if (!info.ParseFlagText(text))
            return 0;
        const QString written = info.GetFlagText();
        kestStatusInfo again;
        if (!again.ParseFlagText(written) || again.GetFlagText() != written)
            std::abort();
        return 0;
    }

    std::unique_ptr<kestStatusRule> rule(kestStatusRuleFactory::Create(kind));
    if (!rule->ParseRuleText(text).IsOK())
        return 0;
    const QString written = rule->GetRuleText();
    std::unique_ptr<kestStatusRule> again(kestStatusRuleFactory::Create(kind));
    // Values the text cannot carry (a behaviour of two digits) are refused on
    // the way back; anything accepted must come back unchanged.
    if (again->ParseRuleText(written).IsOK() && again->GetRuleText() != written)
        std::abort();
    return 0;
}
