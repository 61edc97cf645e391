#pragma once
// The popup preview: the picture of the item selected in one of the program's
// trees, beside its name or path and a revision and a configuration combo.
// A vault document's preview is drawn by the server for the chosen revision
// and configuration; a local file's is read from the file itself. The
// application makes one, hidden, on first use and keeps it for the run.

#include "app/controls/CResizingDialog.h"
#include "model/kestDocumentInfo2.h"
#include "pages/projects/kestInfoHash.h"
#include "protocol/kestPreviewInfo.h"
#include "readers/kestPreviewRenderer.h"

#include <QPixmap>
#include <QString>

#include <memory>

class QComboBox;
class kestConnection;
class QLabel;

class kestPopupPreviewDialog : public CResizingDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplateId = 114;
    enum : int
    {
        kRevisionCombo = 1068,
        kItemText = 1070,
        kConfigurationCombo = 1081,
        kPicture = 1084,
    };
    // The picture control's styles: a bitmap or an enhanced metafile.
    enum : int
    {
        SS_BITMAP = 0x0E,
        SS_ENHMETAFILE = 0x0F,
    };

    explicit kestPopupPreviewDialog(QWidget* parent = nullptr);
    ~kestPopupPreviewDialog() override;

    // Shows the preview of the application's current selection; an empty
    // revision or configuration asks for the server's default.
    void ShowPreview(const QString& revision, const QString& configuration);
    Q_INVOKABLE void RefreshPreview() { ShowPreview(QString(), QString()); }

    // The chosen entries without the markers the lists append; empty without
    // a choice (and for the configuration list's first entry).
    QString GetSelectedRevision() const;
    QString GetSelectedConfiguration() const;

    // What the picture shows now, and in which style.
    int GetPictureStyle() const { return m_nPictureStyle; }
    QPixmap GetPicture() const;
    const kestPreviewInfo* GetPreviewInfo() const { return m_pPreview.get(); }

    bool OnInitDialog() override;
    void OnCancel() override;
    bool OnHelpInfo() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void onRevisionChosen();
    void onConfigurationChosen();
    // Fills the revision list from the server; false when a read failed (its
    // box was shown).
    bool fillRevisions(const QString& name, const QString& revision);
    void fillConfigurations();
    void setItemText(const QString& text);
    void setPicture(const QPixmap& pixmap, int style);
    void showHolder();
    void showDefault();
    QComboBox* combo(int id) const;

    QString m_strItemText;
    kestDocumentInfo2 m_docInfo;
    kestInfoHash m_names;
    std::unique_ptr<kestPreviewInfo> m_pPreview;
    // What draws the server's previews into the picture's size.
    kestPreviewRenderer m_renderer;
    kestConnection* m_pDrawingConnection = nullptr;
    QLabel* m_pPicture = nullptr;
    int m_nPictureStyle = SS_BITMAP;
};

// Makes the application's popup preview from this dialog.
void RegisterPopupPreview();
