#pragma once
// What the small add and change dialogs share: help by their template id
// (the help viewer answers the application, which hears it whatever window
// is up), and the check of one edited name that must not be empty and, in
// the change dialogs, must differ from the name it replaces.

#include "platform/ui/CDialog.h"

#include <QList>
#include <QString>

#include <climits>
#include <initializer_list>
#include <optional>

class kestNameDialogBase : public CDialog
{
    Q_OBJECT
public:
    // The Help button's command.
    static constexpr unsigned int kHelpCommand = 9;
    // The message of an unchanged name in the change dialogs.
    static constexpr unsigned int kUnchangedStringId = 109;
    // The longest folder path the system takes, in bytes, without the
    // terminating null, and the message of a longer one.
    static constexpr int kMaxPathBytes = PATH_MAX - 1;
    static constexpr unsigned int kPathTooLongStringId = 9560;
    // The message of a local folder with a name holding a backslash.
    static constexpr unsigned int kBackslashNameStringId = 9741;
    static constexpr unsigned int kLookingAtFolderStringId = 9420;

    // The folder whose name holds a backslash on a local folder text's way,
    // as the text names it or, when the text holds none, where it really
    // lies; empty when none does. The vault's forms separate names by
    // backslashes, so such a folder has no form there. A text in the
    // server's own form ("D:\Lib") is no local path: its backslashes
    // separate.
    static QString BackslashFolderName(const QString& folder);

    // The name field takes no more than a name may hold (a longer name the
    // caller gives is shown whole), and the dialog opens with the focus on it.
    bool OnInitDialog() override;
    // F1 and Help: the help topic of the template id.
    bool OnHelpInfo() override;

    // The edited name, and (change dialogs) the name it replaces.
    QString m_strName;
    QString m_strOldName;

protected:
    // nameId is the edited field, emptyStringId its message when empty;
    // referenceId (0 for none) holds the current name of a change dialog.
    kestNameDialogBase(unsigned int templateId, int nameId, unsigned int emptyStringId, int referenceId,
                       QWidget* parent);

    void DoDataExchange(CDataExchange* pDX) override;
    // The name checks, then the framework's end.
    void OnOK() override;

    // Fields that hold a whole folder path: bounded by what the system takes,
    // not by a name's length, and never cut; a longer path is refused on OK
    // with a message.
    void SetPathFields(std::initializer_list<int> ids) { m_pathFields = ids; }
    // False, after the message with the focus on the field, when the path
    // field's text is longer than the system takes.
    bool CheckPathLength(int id);
    // False, after the message with the focus on the field, when the path
    // field's folder has a name holding a backslash (BackslashFolderName);
    // false as well where the user gave up the look that follows its links.
    bool CheckFolderNames(int id);
    // BackslashFolderName, found off the window's thread (a folder's links
    // are followed, which a volume that does not answer would hold) while
    // the window waits with its Cancel: nothing where the user gave it up.
    // The wait runs the window's events: the caller holds the dialog.
    std::optional<QString> BackslashFolderNameWaiting(const QString& folder);
    // The message for such a folder, naming the folder whose name holds it.
    void RefuseBackslashFolder(const QString& named);

    // The focus on the edited name; the field of referenceId (0 for none),
    // which shows the current name, is passed over. False when the focus was
    // placed, as OnInitDialog answers.
    bool StartOnName(int referenceId);

    // The field's text without surrounding white space, written back so the
    // bound string carries it too.
    QString TrimField(int id);
    // Shows the message, puts the focus on the field; always false.
    bool FailField(unsigned int stringId, int id);

private:
    int m_nNameId;
    unsigned int m_nEmptyStringId;
    int m_nReferenceId;
    QList<int> m_pathFields;
};
