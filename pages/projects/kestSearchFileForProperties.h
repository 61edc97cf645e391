#pragma once
// Asks for a sample file and reads from it the names the mapping pages
// offer: the custom property names of a CAD (mode 0) or OLE (mode 1)
// document, or the title blocks of a drawing with their attribute names
// (mode 2). The instance outlives its runs, so it shows the last path.

#include "platform/ui/CDialog.h"

#include <QStringList>

class kestAcadAttributeArray;

class kestSearchFileForProperties : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 143;
    enum : int
    {
        kPath = 1005,
        kBrowse = 1006,
        kPrompt = 1200,
    };

    kestSearchFileForProperties(int mode, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnBrowse();

    int GetMode() const { return m_nMode; }
    // The name of a drawing's own title block: the file name without its
    // last extension, unless its only dot leads the name.
    static QString DrawingTitleName(const QString& path);

    QString m_strPrompt;
    QString m_strPath;
    // The result of modes 0 and 1.
    QStringList m_propertyNames;
    // The caller's array, the result of mode 2; set before the dialog runs.
    kestAcadAttributeArray* m_pAttributes = nullptr;
    int m_nBlockFlag = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    bool searchProperties();
    bool searchTitleBlocks();

    int m_nMode;
};

// Registers the search behind the mapping pages' sample buttons.
void RegisterSampleFileSearch();
