#pragma once
// Defines or edits one title block: its block name and which of its
// attributes feeds which vault property, the attribute names taken from a
// sample drawing. The record is the caller's; its name, drawing and
// property map are written on OK alone.

#include "platform/ui/CDialog.h"

#include "model/kestAcadAttributeArray.h"

#include <QMap>
#include <QString>

#include <functional>

class kestAcadDrawingData;
class kestAttributeMappingGridWnd;

class kestAddTitleBlockAttributeMappingDialog : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 133;
    enum : int
    {
        kBlockNameEdit = 1012,
        kGrid = 1021,
        kBlockCombo = 1210,
        kSampleButton = 1259,
        kClearButton = 1260,
        kHelpButton = 1383,
    };

    kestAddTitleBlockAttributeMappingDialog(bool editing, kestAcadDrawingData* record,
                                            QWidget* parent = nullptr);
    ~kestAddTitleBlockAttributeMappingDialog() override;

    bool OnInitDialog() override;
    void OnOK() override;
    bool OnHelpInfo() override;

    kestAttributeMappingGridWnd* GetGrid() const { return m_pGrid; }

    // The sample-drawing search: fills the blocks of the drawing at path
    // (which it may change) and answers IDOK when it read one. The search
    // dialog registers itself here; tests put their own in place of it.
    using SampleSearch = std::function<int(QString& path, kestAcadAttributeArray& blocks, QWidget* parent)>;
    static void SetSampleSearch(SampleSearch search);

    QString m_strBlockName;
    QString m_strBlockChoice;
    // 0: the name comes from the edit, 1: from the combo.
    int m_nNameSource = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Fills the combo (or the edit) from the blocks and gives the grid the
    // chosen block's attributes; false without a grid.
    bool fillBlockList(const kestAcadAttributeArray& blocks, const QString& select);
    void onBlockChanged();
    void onSample();
    void onClear();
    void loadRecord();
    void loadPropertyNames();

    bool m_bEditing;
    kestAcadDrawingData* m_pRecord;
    QString m_strInitialBlockName;
    QMap<QString, QString> m_mapping;
    kestAttributeMappingGridWnd* m_pGrid = nullptr;
    // Set once a sample drawing was searched: its path becomes the record's drawing.
    bool m_bSampleUsed = false;
    QString m_strSamplePath;
    // The sample's blocks as searched; they reach the record on OK, so a
    // search that fails or a dialog that is cancelled leaves the record's.
    kestAcadAttributeArray m_blocks;
};
