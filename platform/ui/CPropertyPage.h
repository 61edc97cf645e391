#pragma once
// One page of a property sheet, built on its own template.
//
// The sheet builds a page when it first shows it, asks OnSetActive each time
// it comes to the front and OnKillActive before it leaves (a page that says
// no keeps the front), and OnQueryCancel before the sheet is cancelled.

#include "platform/ui/CDialog.h"

class CPropertySheet;

// Page flags the callers clear or set.
enum : unsigned int
{
    PSP_HASHELP = 0x0020,
};

struct PROPSHEETPAGE
{
    unsigned int dwFlags = PSP_HASHELP;
};

class CPropertyPage : public CDialog
{
    Q_OBJECT
public:
    explicit CPropertyPage(unsigned int templateId, unsigned int captionId = 0);

    virtual bool OnSetActive();
    // The default saves the controls into the members; false keeps the page.
    virtual bool OnKillActive();
    virtual bool OnQueryCancel();
    // The sheet ended with OK or with Cancel.
    void OnOK() override;
    void OnCancel() override;
    virtual bool OnApply();

    void SetModified(bool changed = true);
    bool IsModified() const { return m_bModified; }

    CPropertySheet* GetParentSheet() const { return m_sheet; }
    // The tab text: the template's title unless a caption string was given.
    QString GetCaption() const;

    PROPSHEETPAGE m_psp;

    // A page ends nothing itself.
    void accept() override {}
    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class CPropertySheet;
    bool CreatePage(CPropertySheet* sheet, QWidget* parent);

    CPropertySheet* m_sheet = nullptr;
    unsigned int m_captionId;
    bool m_bModified = false;
};
