#pragma once
// The title-block page of the property mapping dialog: the vault's list of
// title-block definitions, in the order the drawing reader tries them, and
// the two title-block search options. The list is read when the page is
// built and sent back only by SaveDefinitions (the mapping dialog's OK).

#include "app/controls/CGridModel.h"
#include "model/kestAcadDrawingData.h"
#include "platform/ui/CDialog.h"

class kestCurrentAttributeMapsGridWnd;

class kestMapPropertiesAutoCAD : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 724;
    enum : int
    {
        kMoveUp = 1011,
        kAdd = 1012,
        kOptions = 1013,
        kDelete = 1014,
        kMoveDown = 1016,
        kGrid = 1260,
        kEdit = 1261,
    };

    // Reads the definitions and options from the vault.
    explicit kestMapPropertiesAutoCAD(QWidget* parent = nullptr);
    ~kestMapPropertiesAutoCAD() override;

    bool OnInitDialog() override;

    // Sorts, renumbers from 0 and sends the list with the options; 1 when
    // sent, 0 when not: the send failed (already shown) or the list was
    // never read.
    int SaveDefinitions();
    // The last SaveDefinitions sent the list and the vault took it.
    bool HasSent() const { return m_bSent; }
    // The list was read when the page was made.
    bool WasRead() const { return !m_bReadFailed; }
    // No definition has this block name, ignoring case.
    bool IsBlockNameUnique(const QString& name) const;

    void AddDefinition();
    void EditSelected();
    void EditDefinition(ROWCOL row);
    void DeleteDefinition();
    void MoveUp();
    void MoveDown();
    void EditOptions();
    // The grid's word on whether a row is selected.
    void OnEnableButtons(qint64 enable);

    kestCurrentAttributeMapsGridWnd* GetGrid() const { return m_pGrid; }
    kestAcadDrawingDataMap& GetDefinitions() { return m_definitions; }
    kestAcadTitleBlockOptions& GetOptions() { return m_options; }

    // Runs the title-block mapping dialog on the record; tests put their
    // own in place of it.
    using MappingDialogRunner =
        std::function<int(bool editing, kestAcadDrawingData* record, QWidget* parent)>;
    static void SetMappingDialogRunner(MappingDialogRunner runner);
    // Runs the option dialog on the options; tests put their own in place of it.
    using OptionDialogRunner = std::function<int(kestAcadTitleBlockOptions* options)>;
    static void SetOptionDialogRunner(OptionDialogRunner runner);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateButtons();
    void enableRowButtons(bool enable);
    static QString loadedCaption(const kestAcadDrawingData* record);
    void showError(int code);

    kestCurrentAttributeMapsGridWnd* m_pGrid = nullptr;
    kestAcadDrawingDataMap m_definitions;
    kestAcadTitleBlockOptions m_options;
    // The definitions could not be read: the page sends nothing over them.
    bool m_bReadFailed = false;
    bool m_bSent = false;
};
