#pragma once
// The property mapping dialog: which property inside a document feeds each
// vault property, for CAD documents, OLE documents and drawing title
// blocks, one tab each. OK saves the three pages.

#include "platform/ui/CDialog.h"

class QTabWidget;
class kestMapPropertiesAutoCAD;
class kestMapPropertiesQvOle;

class kestMapProperties : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 141;
    static constexpr int kTabs = 1242;
    static constexpr int kHelpButton = 1382;

    explicit kestMapProperties(QWidget* parent = nullptr);
    ~kestMapProperties() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnHelpInfo() override;

    // 0 the CAD page, 1 the OLE page, 2 the title-block page.
    int m_nInitialPage = 0;

    kestMapPropertiesQvOle* GetCadPage() const { return m_pCadPage; }
    kestMapPropertiesQvOle* GetOlePage() const { return m_pOlePage; }
    kestMapPropertiesAutoCAD* GetTitleBlockPage() const { return m_pTitleBlockPage; }
    QTabWidget* GetTabs() const;

private:
    kestMapPropertiesAutoCAD* m_pTitleBlockPage = nullptr;
    kestMapPropertiesQvOle* m_pOlePage = nullptr;
    kestMapPropertiesQvOle* m_pCadPage = nullptr;
    // Once a page sent its part, the vault changed: the dialog answers IDOK
    // however it ends.
    bool m_bAnySent = false;
};

// Registers the dialog behind the custom properties page's mapping button.
void RegisterMapPropertiesDialog();
