/*
 * Fills the dialog's two combo boxes and its column list from string resources, moves the
 * settings' check boxes, texts and combo indexes in and out through DoDataExchange, and enables
 * the replacement text and OK only when some action was chosen. On OK the selected list rows
 * become column ids counted from kFirstColumn before the dialog ends. Matches and ReplaceNoCase
 * test and change a cell's text by those settings.
 */
#include "operations/kestSelectReplaceDialog.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestHelpOpener.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QListWidget>

namespace {

// The list's entries: new name, new number, new description.
constexpr unsigned int kColumnStrings[] = {581, 582, 584};
// The actions by index: none, replace, add in front, add at the end.
constexpr unsigned int kActionStrings[] = {642, 639, 638, 637};
// The check actions by index: none, check, uncheck.
constexpr unsigned int kCheckStrings[] = {642, 640, 641};

} // namespace

bool kestSelectReplaceSettings::Matches(const QString& cell) const
{
    const Qt::CaseSensitivity cs = IgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A whole-cell search must equal the cell; otherwise an empty search matches every cell. E.g.
    // search "ab" with IgnoreCase: cell "xAbY" matches, but not once WholeCell is set.
    if (WholeCell)
        return cell.compare(SearchText, cs) == 0;
    return SearchText.isEmpty() || cell.contains(SearchText, cs);
}

kestSelectReplaceDialog::kestSelectReplaceDialog(QWidget* parent) : CDialog(IDD, parent)
{
    OnCommand(kOk, [this] { OnOK(); });
    OnCommand(kHelp, [this] { OnHelpInfo(); });
}

kestSelectReplaceDialog::~kestSelectReplaceDialog() = default;

QString kestSelectReplaceDialog::ReplaceNoCase(const QString& text, const QString& what, const QString& with)
{
    // QString would put the replacement between every two characters.
    if (what.isEmpty())
        return text;
    // E.g. text "Foo foo", what "FOO", with "x" gives "x x".
    return QString(text).replace(what, with, Qt::CaseInsensitive);
}

bool kestSelectReplaceDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Entries go in index order, so the index DDX_CBIndex stores is the Action or CheckAction
    // value.
    auto fill = [this](int id, const auto& strings) {
        if (auto* combo = GetDlgItemAs<QComboBox>(id)) {
            combo->clear();
            for (unsigned int stringId : strings)
                combo->addItem(CKestServerAdminApp::LoadString(stringId));
        }
    };
    fill(kAction, kActionStrings);
    fill(kCheckAction, kCheckStrings);
    if (auto* list = GetDlgItemAs<QListWidget>(kColumns)) {
        list->clear();
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        for (unsigned int stringId : kColumnStrings)
            list->addItem(CKestServerAdminApp::LoadString(stringId));
        // Rows are preselected from the settings: column 15 selects row 1. Ids outside the list's
        // range are skipped.
        for (ROWCOL id : m_settings.Columns)
            if (id >= kFirstColumn && int(id - kFirstColumn) < list->count())
                list->item(int(id - kFirstColumn))->setSelected(true);
    }
    // Settings go into the controls first, so updateControls sees the given actions.
    UpdateData(false);
    updateControls();
    // Connected only after the controls hold their values, so filling them saves nothing. Each
    // change pulls every control back into m_settings before the enabling is judged.
    for (int id : {int(kAction), int(kCheckAction)})
        if (auto* combo = GetDlgItemAs<QComboBox>(id))
            connect(combo, &QComboBox::currentIndexChanged, this, [this] {
                UpdateData(true);
                updateControls();
            });
    return true;
}

void kestSelectReplaceDialog::DoDataExchange(CDataExchange* pDX)
{
    // On load the int members take the settings' bools. On save they keep what DDX_Check writes,
    // and the last two lines copy them back either way.
    m_bIgnoreCase = pDX->m_bSaveAndValidate ? m_bIgnoreCase : (m_settings.IgnoreCase ? 1 : 0);
    m_bWholeCell = pDX->m_bSaveAndValidate ? m_bWholeCell : (m_settings.WholeCell ? 1 : 0);
    DDX_Check(pDX, kIgnoreCase, m_bIgnoreCase);
    DDX_Check(pDX, kWholeCell, m_bWholeCell);
    DDX_Text(pDX, kReplacement, m_settings.ReplaceText);
    DDX_Text(pDX, kSearch, m_settings.SearchText);
    DDX_CBIndex(pDX, kAction, m_settings.Action);
    DDX_CBIndex(pDX, kCheckAction, m_settings.CheckAction);
    m_settings.IgnoreCase = m_bIgnoreCase != 0;
    m_settings.WholeCell = m_bWholeCell != 0;
}

void kestSelectReplaceDialog::updateControls()
{
    // Replace and both adds (1 to 3) use the replacement text. OK needs some change to make,
    // either to the text or to the check.
    const bool replacing = m_settings.Action >= 1;
    for (int id : {int(kReplacementLabel), int(kReplacement)})
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(replacing);
    if (QWidget* ok = GetDlgItem(kOk))
        ok->setEnabled(replacing || m_settings.CheckAction >= 1);
}

void kestSelectReplaceDialog::OnOK()
{
    // A failed exchange leaves the dialog open.
    if (!UpdateData(true))
        return;
    // Rebuilt from the selection: selected rows 0 and 2 give ids 14 and 16.
    m_settings.Columns.clear();
    if (auto* list = GetDlgItemAs<QListWidget>(kColumns))
        for (int row = 0; row < list->count(); ++row)
            if (list->item(row)->isSelected())
                m_settings.Columns.append(kFirstColumn + ROWCOL(row));
    EndDialog(IDOK);
}

bool kestSelectReplaceDialog::OnHelpInfo()
{
    if (CKestServerAdminApp* app = KestApp())
        app->ShowHelp(int(IDD), HELP_CONTEXT, false);
    return true;
}
