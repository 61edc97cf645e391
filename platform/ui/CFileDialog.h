#pragma once
// The open and save-as file dialogs, in the framework's shape. What the user
// chooses comes from an installable picker, so tests script the choice; the
// default picker is the toolkit's file dialog.

#include <QString>

#include <functional>

class QWidget;

enum : unsigned int
{
    OFN_READONLY = 0x00000001,
    OFN_OVERWRITEPROMPT = 0x00000002,
    OFN_HIDEREADONLY = 0x00000004,
    OFN_FILEMUSTEXIST = 0x00001000,
};

struct kestFileDialogRequest
{
    bool Open = false;
    QString DefaultExtension; // without the dot
    QString FileName;
    unsigned int Flags = 0;
    // The framework's filter: pairs of text and pattern, each ended by "|".
    QString Filter;
    QString Title;
    QWidget* Parent = nullptr;
};

// The chosen path, or empty when the user cancelled.
using kestFilePicker = std::function<QString(const kestFileDialogRequest& request)>;

// Replaces the picker; an empty function restores the toolkit's dialog.
void SetFilePicker(kestFilePicker picker);

// The framework's filter as the toolkit's name filters ("text (patterns)"
// joined by ";;"). A text that already ends with its patterns in brackets,
// as the framework's filters usually do, shows them once.
QString ToolkitNameFilters(const QString& filter);

class CFileDialog
{
public:
    CFileDialog(bool open, const QString& defaultExtension = QString(), const QString& fileName = QString(),
                unsigned int flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                const QString& filter = QString(), QWidget* parent = nullptr);

    // IDOK with a chosen path, IDCANCEL otherwise: also, after a box that
    // says why, for a path whose name the program cannot hold.
    int DoModal();
    QString GetPathName() const { return m_path; }

    kestFileDialogRequest m_ofn;

private:
    QString m_path;
};
