#pragma once
// What the sheet's settings pages share: the modified flag that also enables
// the page's Save button, the question before edits are left behind (leaving
// the page, cancelling, the Close buttons and Escape), Save that loads again
// on success, help for the page's template, the logged-in name in its text
// control, and small control helpers by id.

#include "platform/ui/CPropertyPage.h"

#include <QList>

class kestCListCtrl;

class kestSettingsPage : public CPropertyPage
{
    Q_OBJECT
public:
    struct ControlIds
    {
        int Save = 0;
        QList<int> Close;
        int Help = 0;
        int LoggedInName = 0;
    };

    kestSettingsPage(unsigned int templateId, ControlIds ids);

    virtual void LoadSettings() = 0;
    virtual bool SaveSettings() = 0;

    // The modified flag; the Save button follows it.
    virtual void SetModified(bool changed = true);

    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnQueryCancel() override;
    bool OnHelpInfo() override;

    // The save question: true when the page may be left (its edits saved or
    // dropped), false when it stays.
    bool AskSaveQuestion();
    // The Close buttons and Escape: the save question, then the sheet ends.
    void OnClose();
    void OnSave();

    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    void EnableItem(int id, bool enable);
    void ShowItem(int id, bool show);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Puts a list control where the template holds the placeholder of id.
    kestCListCtrl* AttachListCtrl(int id);
    QString LoggedInName() const;

private:
    ControlIds m_ids;
};

// The wait cursor while a page talks to the server.
class kestWaitCursor
{
public:
    kestWaitCursor();
    ~kestWaitCursor();
    kestWaitCursor(const kestWaitCursor&) = delete;
    kestWaitCursor& operator=(const kestWaitCursor&) = delete;
};
