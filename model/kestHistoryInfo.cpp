/*
 * Holds a document's history as a list of entries of four texts each and moves it to and from the
 * tagged value store. Each entry keeps its date as text with fixed positions. GetLocalDateTime
 * cuts the numbers out of that text and formats them with pictures built from the current locale,
 * widening two-digit years to four and dropping the time zone. The list reads and writes its
 * entries as a counted run, and its iteration calls EnsureLoaded first, while adding and clearing
 * do not.
 */
#include "model/kestHistoryInfo.h"

#include "protocol/XMLStore.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

// The leading decimal number of a text, as the C library reads it (spaces,
// a sign, then digits up to the first other character); below 0 counts as 0.
int leadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    // Examples: "  07" gives 7, "12ab" gives 12, "+5" gives 5 and "-5" gives 0.
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    // Digits stop being taken once the value reaches 100000000, so the largest result is 999999999
    // and the int cast cannot overflow.
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000000)
        value = value * 10 + (text[i++].unicode() - u'0');
    return negative ? 0 : int(value);
}

// Rewrites the unquoted letters of a locale's format picture: every run of
// one letter goes through change, which gives its replacement.
template <typename Change> QString rewritePicture(const QString& picture, Change change)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        // Inside quotes and for non-letters the run stays 1, so those characters are copied one at
        // a time; only an unquoted letter gathers its whole run, so "yy" reaches change as one
        // call with run 2.
        qsizetype run = 1;
        while (!quoted && c.isLetter() && i + run < picture.size() && picture[i + run] == c)
            ++run;
        // change receives the output built so far, so it can edit what was already written, as
        // timePicture does.
        out += quoted || !c.isLetter() ? QString(c) : change(c, run, out);
        i += run;
    }
    // Trimming drops any space left at either end when a removed run sat at the edge of the
    // picture.
    return out.trimmed();
}

// The user's short date as the desktop shows it: four-digit years.
QString shortDatePicture(const QLocale& locale)
{
    return rewritePicture(locale.dateFormat(QLocale::ShortFormat), [](QChar c, qsizetype run, QString&) {
        // Only a run of exactly two y letters is widened: "M/d/yy" becomes "M/d/yyyy", while
        // "yyyy" passes through unchanged.
        return c == u'y' && run == 2 ? QStringLiteral("yyyy") : QString(run, c);
    });
}

// The user's time with seconds and without the time zone.
QString timePicture(const QLocale& locale)
{
    return rewritePicture(locale.timeFormat(QLocale::LongFormat), [](QChar c, qsizetype run, QString& out) {
        // A t run (the time zone) is replaced by nothing, and the spaces written before it are
        // removed, so "HH:mm:ss t" becomes "HH:mm:ss".
        if (c != u't')
            return QString(run, c);
        while (!out.isEmpty() && out.back().isSpace())
            out.chop(1);
        return QString();
    });
}

} // namespace

int kestHistoryEntry::SetValues(const QString& date, const QString& user, const QString& action,
                                const QString& note)
{
    m_Date = date;
    m_User = user;
    m_Action = action;
    m_Note = note;
    return 1;
}

namespace {
int setUnlessEmpty(QString& field, const QString& text)
{
    // Empty text is refused with 0 and the field keeps its value, whereas SetValues accepts empty
    // texts.
    if (text.isEmpty())
        return 0;
    field = text;
    return 1;
}
} // namespace

int kestHistoryEntry::SetDate(const QString& date)
{
    return setUnlessEmpty(m_Date, date);
}

int kestHistoryEntry::SetUser(const QString& user)
{
    return setUnlessEmpty(m_User, user);
}

int kestHistoryEntry::SetAction(const QString& action)
{
    return setUnlessEmpty(m_Action, action);
}

int kestHistoryEntry::SetNote(const QString& note)
{
    return setUnlessEmpty(m_Note, note);
}

QString kestHistoryEntry::GetLocalDateTime() const
{
    if (m_Date.isEmpty())
        return QString();
    // Each number is cut from a fixed column of m_Date: month at 0, day at 3, year at 6 (four
    // wide), hour at 11, minute at 14 and second at 17.
    auto number = [this](qsizetype position, qsizetype length) {
        return leadingNumber(m_Date.mid(position, length));
    };
    const QDate date(number(6, 4), number(0, 2), number(3, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    // A default-constructed QLocale is the application's default locale, which is the system
    // locale unless another default was set.
    const QLocale locale;
    const QString datePart = date.isValid() ? locale.toString(date, shortDatePicture(locale)) : QString();
    const QString timePart = time.isValid() ? locale.toString(time, timePicture(locale)) : QString();
    // The space is added even when a part is empty, so an invalid date gives a result that starts
    // with a space.
    return datePart + u' ' + timePart;
}

int kestHistoryEntry::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    store.WriteString("Date", m_Date);
    store.WriteString("User", m_User);
    store.WriteString("Action", m_Action);
    store.WriteString("Note", m_Note);
    return 1;
}

int kestHistoryEntry::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    m_Date = store.ReadString("Date");
    m_User = store.ReadString("User");
    m_Action = store.ReadString("Action");
    m_Note = store.ReadString("Note");
    return 1;
}

void kestHistoryInfo::ResetIterator()
{
    // Iteration calls EnsureLoaded before it touches the list; AddEntry, Clear and GetCount do
    // not.
    EnsureLoaded();
    m_entries.Reset();
}

kestHistoryEntry* kestHistoryInfo::GetNext()
{
    EnsureLoaded();
    return m_entries.Next();
}

kestHistoryEntry* kestHistoryInfo::AddEntry()
{
    return m_entries.Append(std::make_unique<kestHistoryEntry>());
}

void kestHistoryInfo::Clear()
{
    m_entries.Clear();
}

int kestHistoryInfo::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    m_entries.WriteCounted(store, "Count");
    return 1;
}

int kestHistoryInfo::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    // Passes the least number of bytes one entry takes and a factory, so the list can make a fresh
    // entry for each one it reads.
    m_entries.ReadCounted(store, "Count", kestHistoryEntry::kMinStreamBytes,
                          [] { return std::make_unique<kestHistoryEntry>(); });
    return 1;
}

QString kestHistoryInfo::GetQueryValue(QueryParams params)
{
    // Only answer-mode queries are handled, and each of them is passed up to the parent; other
    // modes get empty text.
    if (params.m_Mode != QueryParams::modeAnswer)
        return QString();
    return PassUp(params);
}
