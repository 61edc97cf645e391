/*
 * Carries values between a dialog's controls and its members, in both directions, and checks them
 * on the way in. Each DDX_ function asks PrepareCtrl for the control of an id, which also records
 * it as the last control. It then reads that control into the member when m_bSaveAndValidate is
 * set, or writes the member into it otherwise; a missing control leaves the member as it was. The
 * DDV_ functions run after their DDX_ and, on a bad value, show a message box and call Fail, which
 * refocuses that last control and throws, so the exchange stops at the first failure.
 */
#include "platform/ui/CDataExchange.h"

#include "platform/MessageBox.h"
#include "platform/ui/CDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextEdit>

CDataExchange::CDataExchange(CDialog* dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

QWidget* CDataExchange::PrepareCtrl(int id)
{
    // GetDlgItem looks the id up as an object name; without a dialog the null is still recorded,
    // so a later Fail focuses nothing.
    m_lastControl = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    return m_lastControl;
}

void CDataExchange::Fail()
{
    // Focus and selection only matter when reading the controls back, but loading still throws so
    // that the caller's catch ends the exchange.
    if (m_bSaveAndValidate && m_lastControl) {
        m_lastControl->setFocus();
        if (auto* edit = qobject_cast<QLineEdit*>(m_lastControl))
            edit->selectAll();
    }
    // UpdateData catches this and returns false, so every later DDX_ and DDV_ of the same
    // DoDataExchange is skipped.
    throw CDataExchangeFailure{};
}

namespace {

// The casts are tried in order, so check boxes and radio buttons give their label; a spin box
// gives its value as bare digits, which the int exchange parses; any other widget falls back to
// its window title.
QString textOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        return e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(w))
        return e->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* s = qobject_cast<QSpinBox*>(w))
        return QString::number(s->value());
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    return w->windowTitle();
}

void setTextOf(QWidget* w, const QString& text)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setPlainText(text);
    else if (auto* e = qobject_cast<QTextEdit*>(w))
        e->setPlainText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A non-editable combo can only show one of its items: findText gives -1 for a text it
        // lacks, which leaves the combo with no current item.
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text));
    } else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(text.toInt());
    else if (auto* l = qobject_cast<QLabel*>(w)) {
        // Plain text format keeps a value that looks like rich text from being rendered as markup.
        l->setTextFormat(Qt::PlainText);
        l->setText(text);
    }
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else
        w->setWindowTitle(text);
}

void failWith(CDataExchange* pDX, const QString& message)
{
    // The box goes up before Fail because Fail throws and never returns.
    MessageBox(static_cast<QWidget*>(pDX->m_pDlgWnd), message, AfxGetAppName(), MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

// The radio buttons of the group that id leads: its button group when it
// has one, else the radio buttons that follow it among its siblings.
QList<QAbstractButton*> radioGroup(QWidget* first)
{
    auto* lead = qobject_cast<QRadioButton*>(first);
    if (!lead)
        return {};
    if (QButtonGroup* group = lead->group())
        return group->buttons();
    QList<QAbstractButton*> buttons;
    // Without a group, the siblings are taken in child order from the lead onward; non-radio
    // siblings are skipped, and a later radio whose objectName is not numeric ends the group. For
    // example, lead 1001 followed by radios 1002, 1003 and an unnamed one gives three buttons,
    // indexes 0 to 2.
    const QObjectList siblings = lead->parent()->children();
    bool inGroup = false;
    for (QObject* o : siblings) {
        if (o == lead)
            inGroup = true;
        if (!inGroup)
            continue;
        auto* radio = qobject_cast<QRadioButton*>(o);
        if (!radio)
            continue;
        bool numbered = false;
        // Only the number check matters here; the lead counts whatever its name.
        radio->objectName().toInt(&numbered);
        if (radio != lead && !numbered)
            break;
        buttons.append(radio);
    }
    return buttons;
}

} // namespace

void DDX_Text(CDataExchange* pDX, int id, QString& value)
{
    QWidget* w = pDX->PrepareCtrl(id);
    if (!w)
        return;
    if (pDX->m_bSaveAndValidate)
        value = textOf(w);
    else
        setTextOf(w, value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value)
{
    QWidget* w = pDX->PrepareCtrl(id);
    if (!w)
        return;
    if (!pDX->m_bSaveAndValidate) {
        setTextOf(w, QString::number(value));
        return;
    }
    bool ok = false;
    // Surrounding blanks are dropped before parsing, so " 42 " reads as 42, while "4x" or an empty
    // field fails.
    const int read = textOf(w).trimmed().toInt(&ok);
    if (!ok)
        failWith(pDX, QStringLiteral("Please enter an integer."));
    // Reached only on success, because failWith throws.
    value = read;
}

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    auto* box = qobject_cast<QCheckBox*>(pDX->PrepareCtrl(id));
    if (!box)
        return;
    if (pDX->m_bSaveAndValidate) {
        // Maps the three states to the header's 0, 1 and 2.
        value = box->checkState() == Qt::Checked ? 1 : box->checkState() == Qt::PartiallyChecked ? 2 : 0;
        return;
    }
    // Tristate is switched on only when needed to show the partial state; any value other than 1
    // or 2 shows unchecked.
    if (value == 2)
        box->setTristate(true);
    box->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

void DDX_Radio(CDataExchange* pDX, int id, int& value)
{
    QWidget* lead = pDX->PrepareCtrl(id);
    if (!lead)
        return;
    const QList<QAbstractButton*> buttons = radioGroup(lead);
    if (pDX->m_bSaveAndValidate) {
        // It stays -1 when nothing is checked, including when id leads no radio group; if several
        // are checked, the last one wins.
        value = -1;
        for (qsizetype i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                value = int(i);
        return;
    }
    // Only the button whose index equals value is checked, so -1 or an index past the group clears
    // every button.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // Exclusive groups refuse to uncheck their checked button directly.
        const bool exclusive = buttons[i]->autoExclusive();
        buttons[i]->setAutoExclusive(false);
        buttons[i]->setChecked(i == value);
        buttons[i]->setAutoExclusive(exclusive);
    }
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index)
{
    auto* combo = qobject_cast<QComboBox*>(pDX->PrepareCtrl(id));
    if (!combo)
        return;
    if (pDX->m_bSaveAndValidate)
        index = combo->currentIndex();
    else
        combo->setCurrentIndex(index);
}

void DDX_CBString(CDataExchange* pDX, int id, QString& value)
{
    // The text path handles combos: editable ones take the text as typed, others select a matching
    // item.
    DDX_Text(pDX, id, value);
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index)
{
    auto* list = qobject_cast<QListWidget*>(pDX->PrepareCtrl(id));
    if (!list)
        return;
    if (pDX->m_bSaveAndValidate)
        index = list->currentRow();
    else
        list->setCurrentRow(index);
}

void DDV_MaxChars(CDataExchange* pDX, const QString& value, int count)
{
    if (!pDX->m_bSaveAndValidate) {
        // The limit goes to the control the preceding DDX_ prepared, so DDV_MaxChars must directly
        // follow its DDX_.
        if (auto* edit = qobject_cast<QLineEdit*>(pDX->LastControl()))
            edit->setMaxLength(count);
        return;
    }
    // Length is counted in UTF-16 units, as QString::size does.
    if (value.size() > count)
        failWith(pDX, QStringLiteral("Enter no more than %1 characters.").arg(count));
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum)
{
    // Bounds are inclusive; loading never checks.
    if (pDX->m_bSaveAndValidate && (value < minimum || value > maximum))
        failWith(pDX, QStringLiteral("Enter an integer between %1 and %2.").arg(minimum).arg(maximum));
}
