#include "pages/projects/kestPropertiesPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestServerAdminPS.h"
#include "model/kestCustPropDefsInfo.h"
#include "pages/projects/kestMapPropertiesOpener.h"
#include "pages/server/kestAddPropertyDialog.h"
#include "pages/server/kestChgPropertyDialog.h"
#include "platform/MessageBox.h"
#include "platform/ui/CWaitCursor.h"

#include <QHash>
#include <QListWidget>

namespace {

// Where a line keeps the position, in the list as read, of the definition it
// came from; a new name has none.
constexpr int kPropertyEntryRole = Qt::UserRole;

} // namespace

kestPropertiesPP::kestPropertiesPP()
    : kestAdminPageBase(IDD, kSave, {1054, 1058}, 1057), m_loaded(std::make_unique<kestCustPropDefsInfo>())
{
    SetReloadOnActivate();
    // Save sends the whole definition list: one that did not arrive leaves
    // the page offline.
    DeclareReads({{1044, 163, ReadNeed::Required, {}}});
    OnCommand(kAdd, [this] { OnAdd(); });
    OnCommand(kRename, [this] { OnRename(); });
    OnCommand(kDelete, [this] { OnDelete(); });
    OnCommand(kMapping, [this] { OnMapping(); });
}

kestPropertiesPP::~kestPropertiesPP() = default;

bool kestPropertiesPP::OnInitDialog()
{
    CKestServerAdminApp* app = KestApp();
    m_strAdminName = app ? app->m_strAdminUser : QString();
    CPropertyPage::OnInitDialog();
    SetDlgItemText(kAdminName, m_strAdminName);
    m_pList = GetDlgItemAs<QListWidget>(kList);
    if (m_pList)
        connect(m_pList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    SetPageModified(false);
    UpdateButtons();
    return true;
}

QStringList kestPropertiesPP::Names() const
{
    QStringList names;
    for (int row = 0; m_pList && row < m_pList->count(); ++row)
        names.append(m_pList->item(row)->text());
    return names;
}

void kestPropertiesPP::UpdateButtons()
{
    const bool selected = m_pList && m_pList->currentRow() >= 0 && !m_pList->selectedItems().isEmpty();
    for (int id : {kRename, kDelete}) {
        if (QWidget* button = GetDlgItem(id))
            button->setEnabled(selected);
    }
    // The mapping dialog comes with the mapping pages; without them there is nothing to open.
    if (QWidget* mapping = GetDlgItem(kMapping))
        mapping->setEnabled(HasMapPropertiesOpener());
}

QString kestPropertiesPP::findLine(const QString& name) const
{
    for (int row = 0; m_pList && row < m_pList->count(); ++row) {
        const QString line = m_pList->item(row)->text();
        if (line.compare(name, Qt::CaseInsensitive) == 0)
            return line;
    }
    return QString();
}

void kestPropertiesPP::addLine(const QString& name, const QVariant& entry)
{
    auto* item = new QListWidgetItem(name);
    item->setData(kPropertyEntryRole, entry);
    m_pList->addItem(item);
}

void kestPropertiesPP::ReadPage()
{
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    auto defs = std::make_unique<kestCustPropDefsInfo>();
    if (ReadResult(1044, app->m_adminConnection.GetCustPropInfo(*defs)))
        return;
    m_loaded = std::move(defs);
    if (m_pList) {
        m_pList->setUpdatesEnabled(false);
        m_pList->clear();
        kestCustPropDefsInfo::Cursor cursor = 0;
        m_loaded->ResetIterator(&cursor);
        for (kestCustPropDefsInfo::Cursor at = cursor; const kestCustPropDefEntry* entry = m_loaded->GetNext(&cursor);
             at = cursor) {
            if (entry->GetSystem() == 0)
                addLine(entry->GetName(), QVariant::fromValue(at));
        }
        m_pList->setUpdatesEnabled(true);
    }
    UpdateButtons();
    SetPageModified(false);
}

bool kestPropertiesPP::SaveProperties()
{
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    // A new name that is the name of a definition as read (in any case; the
    // first of a name wins) takes that definition, so the definitions are
    // indexed by name, once, only when a new name is listed.
    QHash<QString, const kestCustPropDefEntry*> known;
    auto byName = [this, &known](const QString& name) -> const kestCustPropDefEntry* {
        if (known.isEmpty()) {
            kestCustPropDefsInfo::Cursor cursor = 0;
            while (const kestCustPropDefEntry* entry = m_loaded->GetNext(&cursor)) {
                const QString key = entry->GetName().toCaseFolded();
                if (!known.contains(key))
                    known.insert(key, entry);
            }
        }
        return known.value(name.toCaseFolded());
    };
    kestCustPropDefsInfo defs;
    for (int row = 0; m_pList && row < m_pList->count(); ++row) {
        const QListWidgetItem* item = m_pList->item(row);
        const QVariant origin = item->data(kPropertyEntryRole);
        kestCustPropDefEntry* entry = defs.AddEntry();
        kestCustPropDefsInfo::Cursor at = origin.value<kestCustPropDefsInfo::Cursor>();
        // An existing definition keeps its type, required flag and allowed
        // values; a renamed line keeps those of the definition it replaced.
        if (const kestCustPropDefEntry* same = origin.isValid() ? m_loaded->GetNext(&at) : byName(item->text())) {
            *entry = *same;
        } else {
            entry->SetType(0);
            entry->SetRequired(false);
        }
        entry->SetName(item->text());
    }
    if (const int reply = app->m_adminConnection.SetCustPropInfo(defs)) {
        app->MsgServerError(this, reply, CKestServerAdminApp::LoadString(162));
        return false;
    }
    SetPageModified(false);
    return true;
}

void kestPropertiesPP::OnAdd()
{
    kestAddPropertyDialog dialog;
    // A name the list has brings the dialog back with it, after the reason.
    while (dialog.DoModal() == IDOK && !AddName(dialog.m_strName)) {
    }
}

bool kestPropertiesPP::AddName(const QString& name)
{
    if (const QString same = findLine(name); !same.isNull()) {
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(158).arg(same));
        return false;
    }
    addLine(name, QVariant());
    SetPageModified(true);
    return true;
}

void kestPropertiesPP::OnRename()
{
    QListWidgetItem* selected = m_pList ? m_pList->currentItem() : nullptr;
    if (!selected || !selected->isSelected()) {
        KestApp()->MsgWarning(this, CKestServerAdminApp::LoadString(159));
        return;
    }
    kestChgPropertyDialog dialog;
    dialog.m_strName = selected->text();
    dialog.m_strOldName = selected->text();
    // The selected line counts too: a change of letter case alone is
    // refused, and the dialog comes back with the name typed.
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return;
        const QString same = findLine(dialog.m_strName);
        if (same.isNull())
            break;
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(160).arg(same));
    }
    const QVariant origin = selected->data(kPropertyEntryRole);
    removeLine(selected);
    addLine(dialog.m_strName, origin);
    UpdateButtons();
    SetPageModified(true);
}

void kestPropertiesPP::OnDelete()
{
    QListWidgetItem* selected = m_pList ? m_pList->currentItem() : nullptr;
    if (!selected || !selected->isSelected()) {
        KestApp()->MsgWarning(this, CKestServerAdminApp::LoadString(159));
        return;
    }
    if (KestApp()->MsgOkCancel(this, CKestServerAdminApp::LoadString(161).arg(selected->text())) != IDOK)
        return;
    removeLine(selected);
    UpdateButtons();
    SetPageModified(true);
}

void kestPropertiesPP::removeLine(QListWidgetItem* item)
{
    delete m_pList->takeItem(m_pList->row(item));
    // As in a list box, no other line takes the selection.
    m_pList->setCurrentItem(nullptr);
    m_pList->clearSelection();
}

void kestPropertiesPP::OnMapping()
{
    if (IsPageModified()) {
        if (!AskLeave())
            return;
        SetPageModified(false);
        LoadProperties();
    }
    OpenMapProperties(this);
}
