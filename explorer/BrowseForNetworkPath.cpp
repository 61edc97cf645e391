#include "explorer/BrowseForNetworkPath.h"

#include <QInputDialog>
#include <QRegularExpression>

namespace {

kestNetworkPicker& networkPicker()
{
    static kestNetworkPicker installed;
    return installed;
}

std::optional<QString> hostNameEntry(QWidget* parent)
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(parent, QStringLiteral("Browse for Computer"), QStringLiteral("Computer name:"),
                              QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return name.trimmed();
}

} // namespace

void SetNetworkPicker(kestNetworkPicker installed)
{
    networkPicker() = std::move(installed);
}

HRESULT BrowseForNetworkPath(QWidget* parent, QString* path, int /*flags*/)
{
    const std::optional<QString> chosen = networkPicker() ? networkPicker()(parent) : hostNameEntry(parent);
    // A computer name only: no separators or spaces that would change the
    // queue's address.
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.-]*$"));
    if (!chosen || !path || !hostName.match(*chosen).hasMatch())
        return E_FAIL;
    *path = *chosen;
    return S_OK;
}
