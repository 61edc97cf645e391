/*
 * Turns a file-path request into a chosen path. DoModal hands m_ofn to the installed picker, or to
 * a QFileDialog built from it when none is installed. It then refuses paths the program cannot
 * hold and appends the default extension to a name without one. The picker is one function-local
 * static that SetFilePicker replaces for every later dialog.
 */
#include "platform/ui/CFileDialog.h"

#include "platform/MessageBox.h"
#include "platform/SystemFileName.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

kestFilePicker& filePicker()
{
    static kestFilePicker installed;
    return installed;
}

QString toolkitPicker(const kestFileDialogRequest& request)
{
    QFileDialog dialog(request.Parent, request.Title, QString(), ToolkitNameFilters(request.Filter));
    dialog.setAcceptMode(request.Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Only an open with OFN_FILEMUSTEXIST restricts the choice to existing files; saves and other
    // opens accept any name.
    dialog.setFileMode(request.Open && (request.Flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                                           : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.DefaultExtension);
    // The overwrite question is asked only when OFN_OVERWRITEPROMPT is set.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.Flags & OFN_OVERWRITEPROMPT));
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    // Cancel, or an accept that yields no file, gives an empty path, which DoModal treats as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString ToolkitNameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts go in text and pattern pairs, so a text without a pattern after it, and the empty
    // piece after the final "|", are dropped; "Text (*.txt)|*.txt|" gives three parts and runs
    // only for i = 0.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        if (text.isEmpty())
            continue;
        // Semicolons become blanks: "*.a;*.b" turns into "*.a *.b", shown as "(*.a *.b)".
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')).simplified();
        // The toolkit reads the patterns from the last brackets of the text,
        // separated by blanks, so brackets that name them as given are
        // rewritten rather than shown a second time.
        const QString shown = QStringLiteral("(%1)").arg(patterns);
        // This covers texts that repeat the semicolon form: "Both (*.a;*.b)" is chopped to "Both"
        // and rebuilt as "Both (*.a *.b)".
        const QString given = QStringLiteral("(%1)").arg(parts[i + 1].trimmed());
        QString name = text;
        if (name.endsWith(shown))
            name.chop(shown.size());
        else if (name.endsWith(given))
            name.chop(given.size());
        filters.append(QStringLiteral("%1 %2").arg(name.trimmed(), shown));
    }
    return filters.join(QStringLiteral(";;"));
}

void SetFilePicker(kestFilePicker installed)
{
    filePicker() = std::move(installed);
}

CFileDialog::CFileDialog(bool open, const QString& defaultExtension, const QString& fileName,
                         unsigned int flags, const QString& filter, QWidget* parent)
{
    m_ofn.Open = open;
    // Stored without a leading dot, so both "txt" and ".txt" later append ".txt".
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
    // An empty installed function counts as none, which falls back to the toolkit dialog.
    QString path = chosen ? chosen(m_ofn) : toolkitPicker(m_ofn);
    if (path.isEmpty())
        return IDCANCEL;
    // A chosen file or folder whose name the program cannot hold would be
    // read or written under another name: the user hears why it is refused.
    if (!SystemFileName::PathIsHeld(path)) {
        SystemFileName::TellRefused(m_ofn.Parent, {path});
        return IDCANCEL;
    }
    // The extension is added only when the chosen name has none: "notes" becomes "notes.txt",
    // while "notes.md" stays.
    if (!m_ofn.DefaultExtension.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + m_ofn.DefaultExtension;
    m_path = path;
    return IDOK;
}
