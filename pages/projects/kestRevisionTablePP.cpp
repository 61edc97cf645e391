#include "pages/projects/kestRevisionTablePP.h"

#include "app/CKestServerAdminApp.h"
#include "model/kestGlobalSettings.h"
#include "platform/ui/CWaitCursor.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// The parts of the table and their bits in RevisionBlockRevLevel.
constexpr std::pair<int, qint32> kRevisionTableParts[] = {
    {1431, 0x1000}, {1434, 0x100}, {1432, 0x10}, {1433, 0x1}};

// "The vault settings could not be read."
constexpr unsigned int kTableSettingsReadFailed = 185;

} // namespace

kestRevisionTablePP::kestRevisionTablePP() : kestAdminPageBase(IDD, kSave, {1438, 1439}, 1441)
{
    SetReloadOnActivate();
    DeclareReads({{1035, kTableSettingsReadFailed, ReadNeed::Required, {}}});
    for (const auto& [id, bit] : kRevisionTableParts)
        OnCommand(unsigned(id), [this] { onChange(); });
    OnCommand(kNewestFirst, [this] {
        CheckDlgButton(kNewestLast, false);
        onChange();
    });
    OnCommand(kNewestLast, [this] {
        CheckDlgButton(kNewestFirst, false);
        onChange();
    });
    OnCommand(kEnabled, [this] {
        enableSettings(IsDlgButtonChecked(kEnabled));
        onChange();
    });
}

bool kestRevisionTablePP::OnInitDialog()
{
    m_bLoading = true;
    if (CKestServerAdminApp* app = KestApp())
        m_strServerName = app->m_strServer;
    CPropertyPage::OnInitDialog();
    SetDlgItemText(kServerName, m_strServerName);
    if (auto* spin = GetDlgItemAs<QSpinBox>(kRowsSpin)) {
        spin->setRange(kMinRows, kMaxRows);
        // The spin's own edit is the rows edit.
        if (auto* edit = spin->findChild<QLineEdit*>())
            edit->setObjectName(QString::number(kRowsEdit));
        // Arrows and typing alike are changes, so typed rows are not lost.
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            if (!m_bLoading)
                onChange();
        });
        spin->setEnabled(true);
    }
    LoadSettings();
    m_bLoading = false;
    return true;
}

void kestRevisionTablePP::onChange()
{
    SetPageModified(true);
}

void kestRevisionTablePP::enableSettings(bool enabled)
{
    // Disabled controls keep their values, which are saved as they are.
    for (int id : {1431, 1434, 1432, 1433, int(kRowsSpin), int(kNewestFirst), int(kNewestLast)}) {
        if (QWidget* control = GetDlgItem(id))
            control->setEnabled(enabled);
    }
}

void kestRevisionTablePP::ReadPage()
{
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    // The page shows the application's copy of the settings and asks the
    // server nothing; while the server is held for gone that copy is not
    // known to be the vault's, so the page is offline as the others are.
    if (app->IsServerGone()) {
        MarkReadFailed();
        return;
    }
    // Once the hold is lifted (a tab chosen, Read again) the server has not
    // answered since it was lost: the copy is shown only after the server
    // has been asked, and then as the server holds it.
    if (app->TakeServerDoubt()) {
        kestGlobalSettings current;
        if (ReadResult(1035, app->m_adminConnection.GetGlobalSettings(current)))
            return;
        kestGlobalSettings& cache = app->m_globalSettings;
        cache.m_RevisionBlockEnabled = current.m_RevisionBlockEnabled;
        cache.m_RevisionBlockRows = current.m_RevisionBlockRows;
        cache.m_RevisionBlockRevLevel = current.m_RevisionBlockRevLevel;
        cache.m_RevisionBlockOrder = current.m_RevisionBlockOrder;
    }
    const bool wasLoading = m_bLoading;
    m_bLoading = true;
    const kestGlobalSettings& settings = app->m_globalSettings;
    CheckDlgButton(kEnabled, settings.m_RevisionBlockEnabled != 0);
    for (const auto& [id, bit] : kRevisionTableParts)
        CheckDlgButton(id, (settings.m_RevisionBlockRevLevel & bit) != 0);
    int rows = settings.m_RevisionBlockRows;
    if (rows <= 0) {
        // An unset table shows its defaults without saving them.
        CheckDlgButton(1431, true);
        CheckDlgButton(1434, true);
        rows = kDefaultRows;
    }
    if (auto* spin = GetDlgItemAs<QSpinBox>(kRowsSpin))
        spin->setValue(qint16(rows & 0xFFFF));
    const bool newestLast = settings.m_RevisionBlockOrder != 0;
    CheckDlgButton(kNewestLast, newestLast);
    CheckDlgButton(kNewestFirst, !newestLast);
    enableSettings(settings.m_RevisionBlockEnabled != 0);
    m_bLoading = wasLoading;
    SetPageModified(false);
}

bool kestRevisionTablePP::SaveSettings()
{
    CWaitCursor wait;
    CKestServerAdminApp* app = KestApp();
    qint32 level = 0;
    for (const auto& [id, bit] : kRevisionTableParts) {
        if (IsDlgButtonChecked(id))
            level |= bit;
    }
    const auto* spin = GetDlgItemAs<QSpinBox>(kRowsSpin);

    kestGlobalSettings current;
    if (const int reply = app->m_adminConnection.GetGlobalSettings(current)) {
        app->MsgServerError(this, reply, CKestServerAdminApp::LoadString(kTableSettingsReadFailed));
        return false;
    }
    current.m_RevisionBlockEnabled = IsDlgButtonChecked(kEnabled) ? 1 : 0;
    current.m_RevisionBlockRows = spin ? spin->value() : kDefaultRows;
    current.m_RevisionBlockRevLevel = level;
    current.m_RevisionBlockOrder = IsDlgButtonChecked(kNewestFirst) ? 0 : 1;
    if (const int reply = app->m_adminConnection.SetGlobalSettings(current)) {
        app->MsgServerError(this, reply, CKestServerAdminApp::LoadString(189));
        return false;
    }
    // The cache follows only what the server now holds.
    kestGlobalSettings& cache = app->m_globalSettings;
    cache.m_RevisionBlockEnabled = current.m_RevisionBlockEnabled;
    cache.m_RevisionBlockRows = current.m_RevisionBlockRows;
    cache.m_RevisionBlockRevLevel = current.m_RevisionBlockRevLevel;
    cache.m_RevisionBlockOrder = current.m_RevisionBlockOrder;
    SetPageModified(false);
    return true;
}
