/*
 * Edits the add-in values of the global settings held by the application. ReadPage shows the
 * stored mode through showMode, and each click marks the page modified. SaveSettings writes the
 * page back into the application's copy, then into the server's settings. Mode 0 clears every
 * value, mode 1 writes fixed values, and mode 2 takes them from the checkboxes.
 */
#include "pages/server/kestQVAddInPP.h"

#include "app/CKestServerAdminApp.h"
#include "app/kestWaitCursor.h"
#include "model/kestGlobalSettings.h"

namespace {

// The two value groups (5 and 6) are kept mutually exclusive by checkOne, not by the buttons
// themselves.
enum : int
{
    ADD_MODE_0 = 1421,
    ADD_MODE_1 = 1422,
    ADD_MODE_2 = 1423,
    ADD_VALUE2 = 1413,
    ADD_VALUE3 = 1414,
    ADD_VALUE4 = 1415,
    ADD_VALUE5_ONE = 1416,
    ADD_VALUE5_OTHER = 1417,
    ADD_VALUE6_0 = 1418,
    ADD_VALUE6_1 = 1419,
    ADD_VALUE6_OTHER = 1420,
    ADD_LOGGED_IN = 1412,
    ADD_SAVE = 1410,
    ADD_CLOSE = 1408,
    ADD_CLOSE2 = 1409,
    ADD_HELP = 1411,
};

const QList<int> kValue5 = {ADD_VALUE5_ONE, ADD_VALUE5_OTHER};
const QList<int> kValue6 = {ADD_VALUE6_0, ADD_VALUE6_1, ADD_VALUE6_OTHER};
const QList<int> kChoices = {ADD_VALUE5_ONE, ADD_VALUE5_OTHER, ADD_VALUE6_0, ADD_VALUE6_1, ADD_VALUE6_OTHER};

} // namespace

kestQVAddInPP::kestQVAddInPP() : kestAdminPageBase(kTemplateId, ADD_SAVE, {ADD_CLOSE, ADD_CLOSE2}, ADD_HELP)
{
    SetSettingsPage(ADD_LOGGED_IN);
    // A mode button redraws the page as a click (fromClick true), which in mode 2 opens every
    // choice.
    for (const auto& [id, mode] :
         {std::pair{ADD_MODE_0, 0}, std::pair{ADD_MODE_1, 1}, std::pair{ADD_MODE_2, 2}})
        OnCommand(unsigned(id), [this, mode = mode] {
            showMode(mode, true);
            SetPageModified(true);
        });
    for (int id : {ADD_VALUE2, ADD_VALUE3})
        OnCommand(unsigned(id), [this] { SetPageModified(true); });
    // The five choice buttons follow ADD_VALUE4's own checked state.
    OnCommand(ADD_VALUE4, [this] {
        for (int id : kChoices)
            EnableItem(id, IsChecked(ADD_VALUE4));
        SetPageModified(true);
    });
    for (const QList<int>& group : {kValue5, kValue6})
        for (int id : group)
            OnCommand(unsigned(id), [this, group, id] {
                checkOne(group, id);
                SetPageModified(true);
            });
}

bool kestQVAddInPP::OnInitDialog()
{
    kestAdminPageBase::OnInitDialog();
    LoadSettings();
    return true;
}

// An id outside the group leaves every member unchecked.
void kestQVAddInPP::checkOne(const QList<int>& group, int id)
{
    for (int member : group)
        SetChecked(member, member == id);
}

void kestQVAddInPP::showMode(int mode, bool fromClick)
{
    const CKestServerAdminApp* app = KestApp();
    // value[0] holds the mode, value[1] maps to ADD_VALUE2, value[3] to ADD_VALUE4, value[4] to
    // group 5 and value[5] to group 6. For example, value[5] == 2 shows ADD_VALUE6_OTHER, and
    // value[4] == 0 shows ADD_VALUE5_OTHER.
    const qint32* value = app->m_globalSettings.m_AddIn;
    checkOne({ADD_MODE_0, ADD_MODE_1, ADD_MODE_2}, mode == 0   ? ADD_MODE_0
                                                   : mode == 1 ? ADD_MODE_1
                                                               : ADD_MODE_2);
    const int value6 = value[5] == 0 ? ADD_VALUE6_0 : value[5] == 1 ? ADD_VALUE6_1 : ADD_VALUE6_OTHER;
    const int value5 = value[4] == 1 ? ADD_VALUE5_ONE : ADD_VALUE5_OTHER;
    bool choicesEnabled = false;
    // Mode 0 unchecks and locks the three boxes, and the stored choices show disabled.
    if (mode == 0) {
        for (int id : {ADD_VALUE2, ADD_VALUE3, ADD_VALUE4}) {
            SetChecked(id, false);
            EnableItem(id, false);
        }
        checkOne(kValue5, value5);
        checkOne(kValue6, value6);
    } else if (mode == 1) {
        for (int id : {ADD_VALUE2, ADD_VALUE3, ADD_VALUE4}) {
            SetChecked(id, true);
            EnableItem(id, false);
        }
        // These fixed choices match what SaveSettings writes for mode 1 (value[4] = 0, value[5] =
        // 0).
        checkOne(kValue5, ADD_VALUE5_OTHER);
        checkOne(kValue6, ADD_VALUE6_0);
    } else {
        SetChecked(ADD_VALUE2, value[1] != 0);
        // ADD_VALUE3 matches the value[2] = 1 that mode 2 always saves.
        SetChecked(ADD_VALUE3, true);
        // A click on the mode opens every choice; a load shows the stored one.
        SetChecked(ADD_VALUE4, fromClick || value[3] != 0);
        for (int id : {ADD_VALUE2, ADD_VALUE3, ADD_VALUE4})
            EnableItem(id, true);
        checkOne(kValue5, value5);
        checkOne(kValue6, value6);
        choicesEnabled = fromClick || value[3] != 0;
    }
    for (int id : kChoices)
        EnableItem(id, choicesEnabled);
}

void kestQVAddInPP::ReadPage()
{
    if (!KestApp() || !IsCreated())
        return;
    kestWaitCursor wait;
    // Any stored mode other than 0 or 1 shows as mode 2; for example, 5 shows as mode 2 and is
    // saved back as 2.
    const int mode = KestApp()->m_globalSettings.m_AddIn[0];
    showMode(mode == 0 || mode == 1 ? mode : 2, false);
    SetPageModified(false);
}

bool kestQVAddInPP::SaveSettings()
{
    CKestServerAdminApp* app = KestApp();
    if (!app || !IsCreated())
        return false;
    kestWaitCursor wait;
    qint32* value = app->m_globalSettings.m_AddIn;
    // The application's copy is written before the server is asked, so it holds the page's values
    // even when a later call fails.
    if (IsChecked(ADD_MODE_0)) {
        std::fill(value, value + kestGlobalSettings::kAddInValues, 0);
    } else if (IsChecked(ADD_MODE_1)) {
        value[0] = value[1] = value[2] = value[3] = 1;
        value[4] = value[5] = 0;
    } else {
        value[0] = 2;
        value[1] = value[2] = 1;
        value[3] = IsChecked(ADD_VALUE4) ? 1 : 0;
        // Group 5 saves as 0 for OTHER and 1 otherwise; group 6 saves as 0, 1, or 2 for anything
        // else.
        value[4] = IsChecked(ADD_VALUE5_OTHER) ? 0 : 1;
        value[5] = IsChecked(ADD_VALUE6_0) ? 0 : IsChecked(ADD_VALUE6_1) ? 1 : 2;
    }
    // Fresh server settings are read and only their add-in values are replaced, so every other
    // setting sent back is the server's own. A nonzero rc is an error.
    kestGlobalSettings settings;
    if (const int rc = app->m_adminConnection.GetGlobalSettings(settings)) {
        app->MsgServerError(this, rc, CKestServerAdminApp::LoadString(185));
        return false;
    }
    std::copy(value, value + kestGlobalSettings::kAddInValues, settings.m_AddIn);
    if (const int rc = app->m_adminConnection.SetGlobalSettings(settings)) {
        app->MsgServerError(this, rc, CKestServerAdminApp::LoadString(189));
        return false;
    }
    // The flag is cleared only after both calls succeed, so a failed save leaves the page
    // modified.
    SetPageModified(false);
    return true;
}
