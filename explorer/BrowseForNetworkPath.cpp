#include "explorer/BrowseForNetworkPath.h"

#include "app/CKestServerAdminApp.h"
#include "app/ResourceLibrary.h"
#include "explorer/CNetDlg.h"
#include "explorer/kestHostName.h"
#include "platform/MessageBox.h"

namespace {

enum : unsigned int
{
    kNameTooLong = 9400,
    kNameBadCharacter = 9401,
    kNameBadLabel = 9402,
};

kestNetworkPicker& networkPicker()
{
    static kestNetworkPicker installed;
    return installed;
}

// The network browse dialog from the UI-utility resources; the resource
// module that was current before is current again afterwards.
std::optional<QString> networkDialog(QWidget* parent)
{
    const ResourceModuleScope scope;
    LoadUiUtilResourceLibrary();
    CNetDlg dialog(parent);
    if (dialog.DoModal() != IDOK)
        return std::nullopt;
    return dialog.GetChosenName();
}

} // namespace

void SetNetworkPicker(kestNetworkPicker installed)
{
    networkPicker() = std::move(installed);
}

HRESULT BrowseForNetworkPath(QWidget* parent, QString* path, int /*flags*/)
{
    const std::optional<QString> chosen = networkPicker() ? networkPicker()(parent) : networkDialog(parent);
    if (!chosen || !path || chosen->isEmpty())
        return E_FAIL;
    // A computer's name or address as the resolver takes it: nothing that
    // would change the queue's address, and the user hears why not.
    QChar offending;
    const kestHostName::Verdict verdict = kestHostName::Check(*chosen, &offending);
    if (verdict != kestHostName::Verdict::Valid) {
        QString why;
        switch (verdict) {
        case kestHostName::Verdict::TooLong:
            why = CKestServerAdminApp::LoadString(kNameTooLong).arg(chosen->size());
            break;
        case kestHostName::Verdict::BadCharacter:
            why = CKestServerAdminApp::LoadString(kNameBadCharacter)
                      .arg(kestHostName::Shown(*chosen),
                           offending.isPrint() ? QString(offending)
                                               : QStringLiteral("U+%1").arg(offending.unicode(), 4, 16, QLatin1Char('0')));
            break;
        default:
            why = CKestServerAdminApp::LoadString(kNameBadLabel).arg(kestHostName::Shown(*chosen));
            break;
        }
        if (CKestServerAdminApp* app = KestApp())
            app->MsgError(parent, why);
        return E_FAIL;
    }
    *path = *chosen;
    return S_OK;
}
