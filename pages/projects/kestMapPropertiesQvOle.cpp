/*
 * The CAD and OLE mapping page: on init it reads the mappable property names into the grid, then
 * the vault's mapping for the mode, where mode 0 uses the connection's Qv calls and any other mode
 * the Ole calls. Column 2 of each row shows the mapped document property, or a built-in name's own
 * name. If either read fails, the page is marked unread: the grid, sample and reset buttons are
 * greyed and SaveMappings sends nothing. The sample-file button goes through the registered search
 * to fill the grid's choice list.
 */
#include "pages/projects/kestMapPropertiesQvOle.h"

#include "app/CKestServerAdminApp.h"
#include "model/kestQvOleMappingInfo.h"
#include "pages/projects/kestAttributeMappingGridWnd.h"
#include "pages/projects/kestGridStandIn.h"
#include "pages/projects/kestTitleBlockStrings.h"
#include "platform/MessageBox.h"

namespace {

constexpr unsigned int kCaptions[] = {331, 332, 333};

// One search for the whole process; it stays empty until SetSampleSearch, and OnSampleFile does
// nothing while it is empty.
kestMapPropertiesQvOle::SampleSearch& sampleSearch()
{
    static kestMapPropertiesQvOle::SampleSearch search;
    return search;
}

} // namespace

void kestMapPropertiesQvOle::SetSampleSearch(SampleSearch search)
{
    sampleSearch() = std::move(search);
}

bool kestMapPropertiesQvOle::IsBuiltInName(const QString& name)
{
    // The match is exact, so "author" is not built-in and gets no default.
    for (const char* builtIn : {"Description", "Number", "Author", "Revision", "Project", "Status"})
        if (name == QLatin1String(builtIn))
            return true;
    return false;
}

kestMapPropertiesQvOle::kestMapPropertiesQvOle(int mode, QWidget* parent)
    : CDialog(kTemplateId, parent), m_nMode(mode)
{
    OnCommand(kSampleButton, [this] { OnSampleFile(); });
    OnCommand(kResetButton, [this] { OnResetMappings(); });
    OnCommand(kTestButton, [this] { OnTestButton(); });
}

void kestMapPropertiesQvOle::OnTestButton()
{
    AfxMessageBox(QStringLiteral("YEA!"), MB_OK);
}

kestMapPropertiesQvOle::~kestMapPropertiesQvOle() = default;

bool kestMapPropertiesQvOle::OnInitDialog()
{
    CDialog::OnInitDialog();
    // A mode outside 0–2, for example 5, takes caption index 0, so the table is never read out of
    // range.
    SetDlgItemText(kCaption,
                   CKestServerAdminApp::LoadString(kCaptions[m_nMode >= 0 && m_nMode <= 2 ? m_nMode : 0]));
    // The grid can be absent; every later use checks m_pGrid.
    if ((m_pGrid = ReplaceGridStandIn<kestAttributeMappingGridWnd>(this, kGrid))) {
        m_pGrid->SetMode(m_nMode);
        m_pGrid->InitializeGrid();
    }
    // The mapping is asked for only after the names were read; a failed name read marks the page
    // without asking for it.
    if (loadPropertyNames())
        loadMappings();
    else
        markReadFailed();
    return true;
}

void kestMapPropertiesQvOle::markReadFailed()
{
    m_bReadFailed = true;
    for (int id : {int(kGrid), int(kSampleButton), int(kResetButton)})
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(false);
}

bool kestMapPropertiesQvOle::loadPropertyNames()
{
    QStringList names;
    if (!ReadMappablePropertyNames(this, false, names))
        return false;
    if (m_pGrid)
        m_pGrid->SetPropertyNames(names);
    return true;
}

void kestMapPropertiesQvOle::loadMappings()
{
    kestQvOleMappingInfo mapping;
    kestAdminConnection& connection = KestApp()->m_adminConnection;
    const int code =
        (m_nMode == 0 ? connection.GetQvMappingInfo(mapping) : connection.GetOleMappingInfo(mapping))
            .GetErrorCode();
    if (code != 0) {
        AfxMessageBox(QStringLiteral("Error: %1 occurred.").arg(code), MB_OK);
        mapping.RemoveAll();
        // The defaults the rows show are not the vault's mapping and are
        // never sent over it.
        markReadFailed();
    }
    if (!m_pGrid)
        return;
    // Rows start at 1. A non-empty mapped value wins; otherwise a built-in name such as "Author"
    // maps to itself. Other rows are left as they are.
    for (ROWCOL row = 1; row <= m_pGrid->GetRowCount(); ++row) {
        const QString name = m_pGrid->GetValueRowCol(row, 1);
        QString value;
        if (mapping.LookupCustomPropName(name, value) && !value.isEmpty())
            m_pGrid->SetValueRange(CGridRange(row, 2), value);
        else if (IsBuiltInName(name))
            m_pGrid->SetValueRange(CGridRange(row, 2), name);
    }
}

void kestMapPropertiesQvOle::OnResetMappings()
{
    if (!m_pGrid)
        return;
    // Reset empties the choice list and puts back only the built-in defaults; this loop leaves
    // column 2 of other rows alone.
    m_pGrid->FillChoiceList({});
    for (ROWCOL row = 1; row <= m_pGrid->GetRowCount(); ++row)
        if (IsBuiltInName(m_pGrid->GetValueRowCol(row, 1)))
            m_pGrid->SetValueRange(CGridRange(row, 2), m_pGrid->GetValueRowCol(row, 1));
}

void kestMapPropertiesQvOle::OnSampleFile()
{
    if (!sampleSearch())
        return;
    const QString before = m_strSamplePath;
    QString path = m_strSamplePath;
    QStringList names;
    // The search may change path. Any answer but IDOK leaves the stored path and the grid
    // untouched.
    if (sampleSearch()(m_nMode, path, names, this) != IDOK)
        return;
    m_strSamplePath = path;
    // Only a change to a different file, compared ignoring case, asks for confirmation, and the
    // first sample asks nothing. The new path is already kept even when the user declines.
    if (!before.isEmpty() && before.compare(path, Qt::CaseInsensitive) != 0 &&
        KestApp()->MsgYesNoCancel(
            this, CKestServerAdminApp::LoadString(kestTitleBlockStrings::kSampleChanged)) != IDYES)
        return;
    if (!names.isEmpty() && m_pGrid) {
        m_pGrid->FillChoiceList(names);
        update();
    }
}

int kestMapPropertiesQvOle::SaveMappings()
{
    // Cleared first, so a save that fails or sends nothing never reports an earlier send.
    m_bSent = false;
    if (!m_pGrid || m_bReadFailed)
        return 0;
    kestQvOleMappingInfo mapping;
    // Rows that all feed nothing send nothing: the vault keeps the mapping
    // it holds, however the rows came to be empty.
    if (!m_pGrid->CollectMappings(mapping))
        return 1;
    kestAdminConnection& connection = KestApp()->m_adminConnection;
    const int code =
        (m_nMode == 0 ? connection.SetQvMappingInfo(mapping) : connection.SetOleMappingInfo(mapping))
            .GetErrorCode();
    if (code != 0) {
        AfxMessageBox(QStringLiteral("Error: %1 occurred.").arg(code), MB_OK);
        return 0;
    }
    m_bSent = true;
    return 1;
}
