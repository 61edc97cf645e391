/*
 * Turns a dotted build text into one unsigned version code, caches the client's own code, and cuts
 * the service pack, release name and build number back out of the decimal text of the code's
 * offset from kVersionBase. FormatVersionText joins the first two of those texts and, when either
 * is missing, leaves the code's plain split in its out text. FindPreviousVersionKey walks a table
 * of older settings keys for the newest one present before the current key.
 */
#include "protocol/ClientVersion.h"

#include "model/kestStringTokenReader.h"

#include <atomic>

namespace {

// Codes at or below this carry no display texts.
constexpr quint32 kNoTextLimit = 3001200u;
// Codes below this (majors below 13) put the service pack two places later.
constexpr quint32 kOlderLayoutLimit = 2131832801u;

// One row per known major; GetReleaseName walks the rows until the row whose major is -1.
struct ReleaseRow
{
    int major;
    const char* name;
};

constexpr ReleaseRow kReleaseNames[] = {
    {12, "Morvane 2004"},
    {13, "Morvane 2005"},
    {14, "Morvane 2006"},
    {15, "Morvane Workgroup 2007"},
    {16, "Morvane Workgroup 2008"},
    {17, "Tavrin Morvane Vault 2009"},
    {18, "Tavrin Morvane Vault 2010"},
    {19, "Tavrin Morvane Vault 2011"},
    {20, "Tavrin Morvane Vault 2012"},
    {-1, nullptr},
};

// Oldest first; the empty entry ends the walk.
constexpr const char* kOlderSettingsKeys[] = {
    "Software\\Pellwick\\Morvane",
    "Software\\Tavrin\\Tavrin 2007\\Morvane Workgroup",
    "Software\\Tavrin\\Tavrin 2008\\Morvane Workgroup",
    "Software\\Tavrin\\Tavrin 2009\\Morvane Workgroup",
    "Software\\Tavrin\\Tavrin 2010\\Morvane Workgroup",
    "Software\\Tavrin\\Tavrin 2011\\Morvane Workgroup",
    "Software\\Tavrin\\Tavrin 2012\\Morvane Workgroup",
    "",
};

// Zero stands for not yet computed; two threads that race both compute the same value and store
// it.
std::atomic<quint32> g_clientVersion{0};

QString offsetText(quint32 code)
{
    // Every text routine cuts its fields from this decimal text, so a field's place depends on how
    // many digits the major has.
    return QString::number(code - kVersionBase);
}

// The number in characters [from, from + count) of the text, or -1 when the
// text does not reach that far.
int digitsAt(const QString& text, qsizetype from, qsizetype count)
{
    // A field reaching past the end gives -1, which the callers treat as no text.
    if (from < 0 || from + count > text.size())
        return -1;
    bool ok = false;
    const int value = text.mid(from, count).toInt(&ok);
    return ok ? value : -1;
}

// A decimal conversion that stops at the first non-digit, as "0066" gives 66.
quint32 leadingNumber(const QString& token)
{
    quint32 value = 0;
    for (const QChar c : token) {
        // isDigit also accepts digits of other scripts; the check against '9' keeps only the ASCII
        // digits.
        if (!c.isDigit() || c.unicode() > '9')
            break;
        value = value * 10 + quint32(c.unicode() - '0');
    }
    return value;
}

} // namespace

quint32 VersionCodeFromBuildText(const QString& buildText)
{
    kestStringTokenReader reader(buildText, QLatin1Char('.'));
    quint32 fields[4] = {0, 0, 0, 0};
    QString token;
    for (quint32& field : fields) {
        if (!reader.GetNextToken(token))
            break;
        field = leadingNumber(token);
    }
    // For "20.3.0.0066": 20 x 10,000,000 + 3 x 100,000 + 0 + 66 = 200,300,066, and adding the base
    // gives 2,202,132,867.
    return fields[0] * 10000000u + fields[1] * 100000u + fields[2] * 10000u + fields[3] + kVersionBase;
}

quint32 GetClientVersion()
{
    quint32 cached = g_clientVersion.load();
    if (cached != 0)
        return cached;
    cached = VersionCodeFromBuildText(QString::fromLatin1(kClientBuildText));
    g_clientVersion.store(cached);
    return cached;
}

quint32 GetMajorVersion(quint32 code)
{
    if (code == 0)
        return 0;
    // For 2,202,132,867 the offset 200,300,066 divided by 10,000,000 gives 20.
    return (code - kVersionBase) / 10000000u;
}

quint32 GetClientMajorVersion()
{
    return GetMajorVersion(GetClientVersion());
}

bool GetServicePackText(quint32 code, QString& text)
{
    if (code <= kNoTextLimit)
        return false;
    const QString digits = offsetText(code);
    const bool older = code < kOlderLayoutLimit;
    // The client's offset text is "200300066". It is not in the older layout, so characters 2 and
    // 3 give 3 and character 4 gives 0, making "SP3.0". An older code reads one place later and
    // puts a space after "SP".
    const int servicePack = digitsAt(digits, older ? 3 : 2, 2);
    const int minor = digitsAt(digits, older ? 5 : 4, 1);
    if (servicePack < 0 || minor < 0)
        return false;
    text = QStringLiteral("%1%2.%3").arg(older ? QStringLiteral("SP ") : QStringLiteral("SP")).arg(servicePack).arg(minor);
    return true;
}

bool GetReleaseName(quint32 code, QString& text)
{
    if (code <= kNoTextLimit)
        return false;
    // "200300066" starts with "20", which finds the row of major 20.
    const int major = digitsAt(offsetText(code), 0, 2);
    if (major < 0)
        return false;
    for (const ReleaseRow* row = kReleaseNames; row->major != -1; ++row) {
        if (row->major == major) {
            text = QString::fromLatin1(row->name);
            return true;
        }
    }
    return false;
}

bool GetBuildNumberText(quint32 code, QString& text)
{
    text = QStringLiteral("0");
    if (code <= kNoTextLimit)
        return false;
    const QString digits = offsetText(code);
    if (digits.size() < 4)
        return false;
    // The last four digits, "0066" for the client's code, with the leading zeros kept.
    text = digits.right(4);
    return true;
}

bool FindPreviousVersionKey(RegHive root, const QString& currentKeyPath, QString& previousKeyPath)
{
    previousKeyPath.clear();
    bool found = false;
    // The last key found before the current one wins, so the result is the newest existing older
    // key. A current key not in the table lets the walk run to the end.
    for (const char* const* entry = kOlderSettingsKeys; **entry != '\0'; ++entry) {
        const QString key = QString::fromLatin1(*entry);
        if (key.compare(currentKeyPath, Qt::CaseInsensitive) == 0)
            break;
        if (RegistryStore::KeyExists(root, key)) {
            previousKeyPath = key;
            found = true;
        }
    }
    return found;
}

bool FormatVersionText(quint32 code, QString& text, const QString& servicePack)
{
    // The fallback is the code split at its last three digits: 2,202,132,867 shows as
    // "2202132/867".
    text = QString::asprintf("%4u/%03u", code / 1000u, code % 1000u);
    QString own;
    QString release;
    if (!GetServicePackText(code, own) || !GetReleaseName(code, release))
        return false;
    if (own.isEmpty() || release.isEmpty())
        return false;
    text = QStringLiteral("%1 %2").arg(release, servicePack.isEmpty() ? own : servicePack);
    return true;
}

bool FormatClientVersionText(QString& text)
{
    // The label passed here replaces the service pack cut from the code.
    return FormatVersionText(GetClientVersion(), text, QStringLiteral("SP3.0"));
}
