#pragma once
// What the administration pages that edit and save share: the modified flag
// mirrored by the Save button, the leave question before the page is left,
// the sheet cancelled or closed (also by Escape), help by the page's
// template id, Save that loads again on success, filling a list control with
// one row per name, and small control helpers by id. A settings page also
// loads its settings each time it comes to the front and shows the
// logged-in name.

#include "platform/ui/CPropertyPage.h"

#include <QIcon>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <initializer_list>

class CMenu;
class QAbstractItemView;
class kestCListCtrl;

class kestAdminPageBase : public CPropertyPage
{
    Q_OBJECT
public:
    // Stores the flag and enables the Save button by it.
    virtual void SetPageModified(bool modified);
    bool IsPageModified() const { return m_bPageModified; }

    // The leave question first; a refused question keeps the page.
    bool OnKillActive() override;
    bool OnQueryCancel() override;
    // The leave question, then the sheet ends.
    void OnClose();
    void OnHelp();
    bool OnHelpInfo() override;
    // A settings page: its radio buttons grouped by the page, the logged-in
    // name shown and Save by the flag; other pages get the plain page's.
    bool OnInitDialog() override;
    // A settings page loads its settings again; other pages as the plain page.
    bool OnSetActive() override;

    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    void EnableItem(int id, bool enable);
    void ShowItem(int id, bool show);

    // Shows a popup menu; tests replace it to look at the menu and choose.
    using MenuTracker = std::function<unsigned int(CMenu& menu, const QPoint& globalPos)>;
    void SetMenuTracker(MenuTracker tracker) { m_menuTracker = std::move(tracker); }

protected:
    kestAdminPageBase(unsigned int templateId, int saveButtonId, std::initializer_list<unsigned int> closeIds,
                      unsigned int helpButtonId);

    // The page's save: true when everything was stored.
    virtual bool SavePage() = 0;
    // After a save by the Save button: show what the server now holds.
    virtual void ReloadAfterSave() = 0;
    // Asks whether to save the edits (only while modified); true when the
    // page may be left. No drops the edits.
    bool AskLeave();

    // Makes this a settings page (see OnInitDialog and OnSetActive); the
    // logged-in name goes to the text control of that id.
    void SetSettingsPage(int loggedInNameId);

    void keyPressEvent(QKeyEvent* event) override;
    // Puts a list control where the template holds the placeholder of id.
    kestCListCtrl* AttachListCtrl(int id);
    QString LoggedInName() const;

    // The first popup of the menu at a point of the view's rows; the chosen
    // command comes to this page.
    void TrackContextMenu(CMenu& menu, QAbstractItemView* view, const QPoint& point);

private:
    int m_nSaveButtonId;
    MenuTracker m_menuTracker;
    bool m_bPageModified = false;
    bool m_bSettingsPage = false;
    int m_nLoggedInNameId = 0;
};

// Empties the list and appends one row per name, with the icon when it has one.
void FillListRows(kestCListCtrl* list, const QStringList& names, const QIcon& icon = QIcon());
