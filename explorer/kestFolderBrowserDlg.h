#pragma once
// The folder browser: the desktop's folders as a tree (the local tree with
// files left out, so every level is listed in a look of its own, behind its
// wait, and a volume or folder that does not answer is marked so), an edit
// box that shows the folder selected and takes a typed one, and, where the
// caller allows it, a button that makes a new folder in the one selected.

#include "platform/ui/CDialog.h"

#include <QPointer>
#include <QString>

#include "explorer/kestLocalCTreeCtrl.h"
class QTreeWidgetItem;

class kestFolderBrowserDlg : public CDialog
{
public:
    static constexpr unsigned int IDD = 770;
    enum : int
    {
        kTitleLine = 14146,
        kTree = 1291,
        kFolderEdit = 1292,
        kNewFolder = 1293,
    };

    // `start` is selected once the dialog is up (empty: the desktop);
    // `title`, when not empty, is shown above the tree. The dialog is
    // placed over `owner` but is no child of it: an owner that goes while
    // a look waits takes no dialog along that is still running.
    kestFolderBrowserDlg(QWidget* owner, QString start, QString title, bool newFolder);
    ~kestFolderBrowserDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnHelpInfo() override;

    // After OK: the folder's path, empty for an item outside the file
    // system (Computer, the network).
    const QString& GetChosenPath() const { return m_chosen; }
    kestLocalCTreeCtrl* Tree() const { return m_tree.data(); }
    // Opens the levels that lead to `path`, each through its look, and
    // selects the deepest item reached; false when that is not `path`
    // (a level that did not answer, was given up or does not hold it), and
    // for a dialog ended before or meanwhile, which it leaves as it is.
    bool SelectPath(const QString& path);

    // The file-system path of a tree item; empty where it has none.
    QString ItemPath(QTreeWidgetItem* item) const;

private:
    void OnNewFolder();
    void ShowSelected(QTreeWidgetItem* item);
    QTreeWidgetItem* ChildCovering(QTreeWidgetItem* item, const QString& path) const;
    // Opens an item through the tree, as the user does: false when it
    // stayed closed or went away meanwhile.
    bool Open(QTreeWidgetItem* item);
    void Tell(const QString& text);

    QPointer<QWidget> m_owner;
    QString m_start;
    QString m_title;
    bool m_newFolder;
    QPointer<kestLocalCTreeCtrl> m_tree;
    // What the edit box showed for the item selected: a different text
    // is a folder typed.
    QString m_shown;
    QString m_chosen;
};
