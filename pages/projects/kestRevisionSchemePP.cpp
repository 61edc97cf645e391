/*
 * Loads the server's revision info into three levels of range or list controls, keeps each level's
 * in-use state and field highlighting in step with edits, and validates the whole scheme before
 * sending it. ReadPage fills the controls while m_bLoading is set, so the change handlers ignore
 * those edits. Later edits go through onLevelChanged to updateLevel, which also re-evaluates every
 * lower level, because a level counts only when the one above it is in use. SaveRevisionScheme
 * checks the primary level first, then the secondary and tertiary levels only when they are in
 * use. It stops at the first failure, after showing a message and focusing the field at fault.
 */
#include "pages/projects/kestRevisionSchemePP.h"

#include "app/CKestServerAdminApp.h"
#include "model/kestRevisionInfo.h"
#include "platform/ui/CWaitCursor.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Characters the server cannot keep in a revision's texts.
const QString kSchemeForbiddenInText = QStringLiteral("*?<:>\\/~");
// Characters refused in any single list value; checkList tests each trimmed, uppercased line
// against this set.
const QString kSchemeForbiddenInValue = QStringLiteral("\\/:*?\"<>|\t\n");
// A range's start and end may hold only these; checkRange uppercases first, so typed "a1" passes
// as "A1".
const QString kSchemeRangeCharacters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

// Splits a packed 0xRRGGBB value; kHighlightRgb 0xFF8080 gives red 255, green 128, blue 128.
QColor schemeColour(unsigned int rgb)
{
    return QColor(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
}

// Also true for an empty value, since the loop never runs; checkRange refuses blank ends before it
// calls this.
bool onlyRangeCharacters(const QString& value)
{
    for (const QChar c : value) {
        if (!kSchemeRangeCharacters.contains(c))
            return false;
    }
    return true;
}

// A null QChar means no character of set occurs in value; callers test isNull for that.
QChar firstSchemeCharacterOf(const QString& value, const QString& set)
{
    for (const QChar c : value) {
        if (set.contains(c))
            return c;
    }
    return QChar();
}

} // namespace

// Indexed by Level, each row in LevelControls order. The primary's dependent text is the
// working-copy field, the secondary's is the primary separator and the tertiary's is the secondary
// separator.
const kestRevisionSchemePP::LevelControls kestRevisionSchemePP::kLevels[3] = {
    {1009, 1010, 1030, 1031, 1039, 165, 168, 164, kWorkingCopy},
    {1011, 1012, 1033, 1034, 1040, 169, 170, 171, kPrimarySeparator},
    {1013, 1014, 1036, 1037, 1041, 172, 173, 174, kSecondarySeparator},
};

kestRevisionSchemePP::kestRevisionSchemePP() : kestAdminPageBase(IDD, kSave, {1043, 1045}, 1044)
{
    SetReloadOnActivate();
    // Save sends the three schemes whole.
    DeclareReads({{1005, 176, ReadNeed::Required, {}}});
    for (int level = Primary; level <= Tertiary; ++level) {
        // level is captured by value, so each handler acts on its own row.
        OnCommand(unsigned(kLevels[level].range), [this, level] { onOption(level, true); });
        OnCommand(unsigned(kLevels[level].list), [this, level] { onOption(level, false); });
    }
    // The two options exclude each other: checking one clears the other.
    OnCommand(kTrailingOptional, [this] { onExclusiveOption(kTrailingOptional, kSequential); });
    OnCommand(kSequential, [this] { onExclusiveOption(kSequential, kTrailingOptional); });
}

bool kestRevisionSchemePP::OnInitDialog()
{
    CKestServerAdminApp* app = KestApp();
    // Without an application object the name shown is empty.
    m_strAdminName = app ? app->m_strAdminUser : QString();
    CPropertyPage::OnInitDialog();
    SetDlgItemText(kAdminName, m_strAdminName);
    // Every field reports its changes; the handlers ignore them while loading.
    for (int level = Primary; level <= Tertiary; ++level) {
        const LevelControls& c = kLevels[level];
        // Start and end both feed updateLevel, so the in-use state follows typing.
        for (int id : {c.start, c.end}) {
            if (auto* edit = GetDlgItemAs<QLineEdit>(id))
                connect(edit, &QLineEdit::textChanged, this, [this, level] { onLevelChanged(level); });
        }
        if (auto* values = GetDlgItemAs<QPlainTextEdit>(c.values))
            connect(values, &QPlainTextEdit::textChanged, this, [this, level] { onLevelChanged(level); });
        if (auto* dependent = GetDlgItemAs<QLineEdit>(c.dependentText)) {
            connect(dependent, &QLineEdit::textChanged, this, [this, level] {
                // A dependent text only changes its own colour; it has no bearing on whether any
                // level is in use.
                if (m_bLoading)
                    return;
                SetPageModified(true);
                recolourText(level);
            });
        }
    }
    // Tab leaves the values box rather than typing a tab, which checkList would refuse as a
    // forbidden character.
    for (int id : {kLevels[0].values, kLevels[1].values, kLevels[2].values}) {
        if (auto* values = GetDlgItemAs<QPlainTextEdit>(id))
            values->setTabChangesFocus(true);
    }
    // Clears any modified flag raised while the page was being set up.
    SetPageModified(false);
    return true;
}

// --- controls ------------------------------------------------------------------

QString kestRevisionSchemePP::text(int id) const
{
    // The plain-text edit is tried first, then the line edit; an id that is neither yields an
    // empty string.
    if (auto* values = GetDlgItemAs<QPlainTextEdit>(id))
        return values->toPlainText();
    if (auto* edit = GetDlgItemAs<QLineEdit>(id))
        return edit->text();
    return QString();
}

void kestRevisionSchemePP::setText(int id, const QString& value)
{
    if (auto* values = GetDlgItemAs<QPlainTextEdit>(id))
        values->setPlainText(value);
    else if (auto* edit = GetDlgItemAs<QLineEdit>(id))
        edit->setText(value);
}

void kestRevisionSchemePP::setHighlighted(int id, bool on)
{
    QWidget* field = GetDlgItem(id);
    if (!field)
        return;
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, schemeColour(on ? kHighlightRgb : kPlainRgb));
    field->setPalette(palette);
    // The colour marks what is in effect, not an error; the tooltip says so.
    // A refused value's tooltip goes with the next edit.
    field->setToolTip(on ? CKestServerAdminApp::LoadString(kInEffectText) : QString());
}

bool kestRevisionSchemePP::IsHighlighted(int id) const
{
    const QWidget* field = GetDlgItem(id);
    // The state is read back from the Base colour, so it reflects only what setHighlighted last
    // set.
    return field && field->palette().color(QPalette::Base) == schemeColour(kHighlightRgb);
}

// --- loading -------------------------------------------------------------------

void kestRevisionSchemePP::ReadPage()
{
    CWaitCursor wait;
    // Reset first, so a failed read leaves no level in use.
    m_bInUse[Primary] = m_bInUse[Secondary] = m_bInUse[Tertiary] = false;
    m_bLoading = true;
    SetPageModified(false);

    CKestServerAdminApp* app = KestApp();
    kestRevisionInfo info;
    // On a true result the read stops with the controls untouched, and loading is cleared so later
    // edits count again.
    if (ReadResult(1005, app->m_adminConnection.GetRevisionInfo(info))) {
        m_bLoading = false;
        return;
    }
    const qint32 types[3] = {info.m_PrimaryType, info.m_SecondaryType, info.m_TertiaryType};
    const QStringList* schemes[3] = {&info.m_PrimaryScheme, &info.m_SecondaryScheme, &info.m_TertiaryScheme};
    for (int level = Primary; level <= Tertiary; ++level) {
        const LevelControls& c = kLevels[level];
        // All three fields are cleared whatever the type, so a level that changed from list to
        // range keeps no stale values.
        for (int id : {c.start, c.end, c.values})
            setText(id, QString());
        const bool range = types[level] == kestRevisionInfo::typeRange;
        const bool list = types[level] == kestRevisionInfo::typeList;
        CheckDlgButton(c.range, range);
        CheckDlgButton(c.list, list);
        setHighlighted(c.start, range);
        setHighlighted(c.end, range);
        setHighlighted(c.values, list);
        // Taken from the server's type alone; the rule that a level needs the one above it is
        // applied only by updateLevel.
        m_bInUse[level] = range || list;
        if (range) {
            // A range the server sends short shows the values it has.
            setText(c.start, schemes[level]->value(0));
            // value() on a short list yields an empty string rather than failing.
            setText(c.end, schemes[level]->value(1));
        } else if (list) {
            // Each value ends with a newline, so {"A","B"} shows as "A\nB\n"; checkList skips the
            // empty last line.
            QString lines;
            for (const QString& value : *schemes[level])
                lines += value + QLatin1Char('\n');
            setText(c.values, lines);
        }
    }
    const std::pair<int, QString> texts[] = {{kPrimarySeparator, info.m_PrimarySeparator},
                                             {kSecondarySeparator, info.m_SecondarySeparator},
                                             {kWorkingCopy, info.m_WorkingCopy}};
    for (const auto& [id, value] : texts) {
        setText(id, value);
        // These texts are lit whenever non-empty at load, whether or not their level is in use.
        setHighlighted(id, !value.isEmpty());
    }
    CheckDlgButton(kTrailingOptional, info.m_TrailingRevOptional != 0);
    CheckDlgButton(kSequential, info.m_UseSequentialRev != 0);
    m_bLoading = false;
}

// --- editing -------------------------------------------------------------------

void kestRevisionSchemePP::onLevelChanged(int level)
{
    if (m_bLoading)
        return;
    SetPageModified(true);
    updateLevel(level);
}

void kestRevisionSchemePP::onOption(int level, bool range)
{
    // The two options of a level act as radio buttons.
    const LevelControls& c = kLevels[level];
    // Sets the chosen option and clears its partner, even when the clicked one was already
    // checked.
    CheckDlgButton(range ? c.range : c.list, true);
    CheckDlgButton(range ? c.list : c.range, false);
    onLevelChanged(level);
}

void kestRevisionSchemePP::onExclusiveOption(int clicked, int other)
{
    if (m_bLoading)
        return;
    // Only a click that leaves both checked clears the other; unchecking the clicked box leaves
    // the other alone.
    if (IsDlgButtonChecked(clicked) && IsDlgButtonChecked(other))
        CheckDlgButton(other, false);
    SetPageModified(true);
}

void kestRevisionSchemePP::updateLevel(int level)
{
    const LevelControls& c = kLevels[level];
    bool inUse = false;
    bool rangeLit = false;
    bool listLit = false;
    // A level below one that is not in use is never in use.
    if (level == Primary || m_bInUse[level - 1]) {
        if (IsDlgButtonChecked(c.range)) {
            // Both ends must be non-blank; a half-filled range is not in use.
            inUse = !text(c.start).trimmed().isEmpty() && !text(c.end).trimmed().isEmpty();
            rangeLit = inUse;
        } else if (IsDlgButtonChecked(c.list)) {
            inUse = !text(c.values).trimmed().isEmpty();
            listLit = inUse;
        }
    }
    m_bInUse[level] = inUse;
    setHighlighted(c.start, rangeLit);
    setHighlighted(c.end, rangeLit);
    setHighlighted(c.values, listLit);
    // A lower level's state depends on this one, so each change re-evaluates every level below
    // before this level's text is recoloured.
    if (level < Tertiary)
        updateLevel(level + 1);
    recolourText(level);
}

void kestRevisionSchemePP::recolourText(int level)
{
    const int id = kLevels[level].dependentText;
    // A dependent text is lit only when it is non-empty and its level is in use.
    setHighlighted(id, !text(id).isEmpty() && m_bInUse[level]);
}

// --- saving --------------------------------------------------------------------

bool kestRevisionSchemePP::fail(unsigned int stringId, int focusId)
{
    KestApp()->MsgError(this, CKestServerAdminApp::LoadString(stringId));
    // A focusId of 0 means no field takes the focus.
    if (focusId)
        if (QWidget* field = GetDlgItem(focusId))
            field->setFocus();
    return false;
}

bool kestRevisionSchemePP::refuse(int level, unsigned int ruleId, int focusId, const QString& value)
{
    // The refusal text is filled with the level's name, the value and the rule's text, in that
    // order.
    const QString text = CKestServerAdminApp::LoadString(kRefusedText)
                             .arg(CKestServerAdminApp::LoadString(kLevelNames[level]), value,
                                  CKestServerAdminApp::LoadString(ruleId));
    // The tooltip stays on the field after the message closes, until setHighlighted next sets or
    // clears it.
    if (QWidget* field = GetDlgItem(focusId))
        field->setToolTip(text);
    KestApp()->MsgError(this, text);
    if (QWidget* field = GetDlgItem(focusId))
        field->setFocus();
    return false;
}

bool kestRevisionSchemePP::checkText(int id, const QString& value)
{
    if (firstSchemeCharacterOf(value, kSchemeForbiddenInText).isNull())
        return true;
    KestApp()->MsgError(this, CKestServerAdminApp::LoadString(274).arg(kSchemeForbiddenInText));
    if (QWidget* field = GetDlgItem(id))
        field->setFocus();
    return false;
}

bool kestRevisionSchemePP::checkRange(int level, QStringList& scheme)
{
    const LevelControls& c = kLevels[level];
    QString start = text(c.start).trimmed();
    QString end = text(c.end).trimmed();
    if (start.isEmpty() || end.isEmpty())
        return fail(c.emptyRange);
    // Ends are checked and stored uppercase.
    start = start.toUpper();
    end = end.toUpper();
    if (!onlyRangeCharacters(start))
        return refuse(level, 166, c.start, start);
    if (!onlyRangeCharacters(end))
        return refuse(level, 166, c.end, end);
    const QString range = CKestServerAdminApp::LoadString(kRangeText).arg(start, end);
    // "A1" to "Z99" is refused here for differing lengths.
    if (start.size() != end.size())
        return refuse(level, 167, c.start, range);
    if (start == end)
        return refuse(level, 670, c.start, range);
    for (qsizetype i = 0; i < start.size(); ++i) {
        // Each position must be a letter in both ends or in neither: "A1" to "Z9" passes, while
        // "A1" to "9Z" fails at the first character.
        if (start[i].isLetter() != end[i].isLetter())
            return refuse(level, 669, c.start, range);
    }
    scheme = {start, end};
    return true;
}

bool kestRevisionSchemePP::checkList(int level, const QString& workingCopy, QStringList& scheme)
{
    const LevelControls& c = kLevels[level];
    const QString all = text(c.values);
    if (all.trimmed().isEmpty())
        return fail(c.emptyList);
    QStringList values;
    // Lines are taken whole, however long.
    for (const QString& line : all.split(QLatin1Char('\n'))) {
        // Values are trimmed and uppercased; blank lines are skipped rather than refused.
        const QString value = line.trimmed().toUpper();
        if (value.isEmpty())
            continue;
        if (!firstSchemeCharacterOf(value, kSchemeForbiddenInValue).isNull())
            return refuse(level, 491, c.values, value);
        // A value equal to the working-copy text, ignoring case, is refused with its own message.
        if (!workingCopy.isEmpty() && value.compare(workingCopy, Qt::CaseInsensitive) == 0) {
            KestApp()->MsgError(this, CKestServerAdminApp::LoadString(496).arg(value));
            if (QWidget* field = GetDlgItem(c.values))
                field->setFocus();
            return false;
        }
        values.append(value);
    }
    if (values.isEmpty())
        return fail(c.emptyList);
    scheme = values;
    return true;
}

bool kestRevisionSchemePP::checkLevel(int level, QStringList& scheme, qint32& type,
                                      const QString& workingCopy)
{
    const LevelControls& c = kLevels[level];
    // If both options were somehow checked, range wins.
    if (IsDlgButtonChecked(c.range)) {
        if (!checkRange(level, scheme))
            return false;
        type = kestRevisionInfo::typeRange;
        return true;
    }
    if (IsDlgButtonChecked(c.list)) {
        if (!checkList(level, workingCopy, scheme))
            return false;
        type = kestRevisionInfo::typeList;
        return true;
    }
    return fail(c.noChoice);
}

bool kestRevisionSchemePP::SaveRevisionScheme()
{
    CWaitCursor wait;
    kestRevisionInfo info;
    // Unused lower levels are sent as typeNone.
    info.m_SecondaryType = kestRevisionInfo::typeNone;
    info.m_TertiaryType = kestRevisionInfo::typeNone;
    // Uses the in-use state from the last load or updateLevel, not a fresh check of the fields.
    if (!m_bInUse[Primary])
        return fail(164);
    // Trailing-optional is sent set only when the secondary level is in use.
    info.m_TrailingRevOptional = m_bInUse[Secondary] && IsDlgButtonChecked(kTrailingOptional) ? 1 : 0;
    info.m_UseSequentialRev = IsDlgButtonChecked(kSequential) ? 1 : 0;

    const QString workingCopy = text(kWorkingCopy).trimmed();
    // The primary level is checked before the working-copy text, so its errors are reported first.
    if (!checkLevel(Primary, info.m_PrimaryScheme, info.m_PrimaryType, workingCopy))
        return false;
    if (!checkText(kWorkingCopy, workingCopy))
        return false;
    info.m_WorkingCopy = workingCopy;

    if (m_bInUse[Secondary]) {
        if (!checkLevel(Secondary, info.m_SecondaryScheme, info.m_SecondaryType, workingCopy))
            return false;
        // Separators are kept as typed, blanks included.
        const QString separator = text(kPrimarySeparator);
        if (!checkText(kPrimarySeparator, separator))
            return false;
        info.m_PrimarySeparator = separator;
    }
    // The tertiary level is sent only when the secondary level is in use as well.
    if (m_bInUse[Secondary] && m_bInUse[Tertiary]) {
        if (!checkLevel(Tertiary, info.m_TertiaryScheme, info.m_TertiaryType, workingCopy))
            return false;
        const QString separator = text(kSecondarySeparator);
        if (!checkText(kSecondarySeparator, separator))
            return false;
        info.m_SecondarySeparator = separator;
    }
    // Sequential revisions send no separators, even ones that passed their checks.
    if (info.m_UseSequentialRev) {
        info.m_PrimarySeparator.clear();
        info.m_SecondarySeparator.clear();
    }

    CKestServerAdminApp* app = KestApp();
    // A non-zero reply is a server error; the page stays modified so the edits are not lost.
    if (const int reply = app->m_adminConnection.SetRevisionInfo(info)) {
        app->MsgServerError(this, reply, CKestServerAdminApp::LoadString(175));
        return false;
    }
    SetPageModified(false);
    return true;
}
