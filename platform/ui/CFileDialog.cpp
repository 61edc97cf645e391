#include "platform/ui/CFileDialog.h"

#include "platform/MessageBox.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

kestFilePicker& filePicker()
{
    static kestFilePicker installed;
    return installed;
}

// "Log Files (*.log)|*.log|All Files (*.*)|*.*||" as the toolkit's name filters.
QString toolkitFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        if (!parts[i].isEmpty())
            filters.append(QStringLiteral("%1 (%2)").arg(
                parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '))));
    return filters.join(QStringLiteral(";;"));
}

QString toolkitPicker(const kestFileDialogRequest& request)
{
    QFileDialog dialog(request.Parent, request.Title, QString(), toolkitFilter(request.Filter));
    dialog.setAcceptMode(request.Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.Open && (request.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                           : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.DefaultExtension);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.Flags & OFN_OVERWRITEPROMPT));
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void SetFilePicker(kestFilePicker installed)
{
    filePicker() = std::move(installed);
}

CFileDialog::CFileDialog(bool open, const QString& defaultExtension, const QString& fileName,
                         unsigned int flags, const QString& filter, QWidget* parent)
{
    m_ofn.Open = open;
    m_ofn.DefaultExtension =
        defaultExtension.startsWith(QLatin1Char('.')) ? defaultExtension.mid(1) : defaultExtension;
    m_ofn.FileName = fileName;
    m_ofn.Flags = flags;
    m_ofn.Filter = filter;
    m_ofn.Parent = parent;
}

int CFileDialog::DoModal()
{
    const kestFilePicker& chosen = filePicker();
    QString path = chosen ? chosen(m_ofn) : toolkitPicker(m_ofn);
    if (path.isEmpty())
        return IDCANCEL;
    if (!m_ofn.DefaultExtension.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + m_ofn.DefaultExtension;
    m_path = path;
    return IDOK;
}
