#include "explorer/BrowseForNetworkPath.h"

#include "app/ResourceLibrary.h"
#include "explorer/CNetDlg.h"
#include "platform/MessageBox.h"

#include <QRegularExpression>

namespace {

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
    // A computer name only: no separators or spaces that would change the
    // queue's address.
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.-]*$"));
    if (!chosen || !path || !hostName.match(*chosen).hasMatch())
        return E_FAIL;
    *path = *chosen;
    return S_OK;
}
