#pragma once
// The about dialog: this client's version and the vault server's, and, when
// the program is older than the server wants or the server is newer, the
// offer of a client update. The client update sets the application's
// update mode and the open-for-update flag before it runs the dialog, and
// reads the update-requested flag and the chosen kind afterwards.

#include "platform/ui/CDialog.h"

#include <QColor>

class QLabel;
class QPushButton;

class kestAboutDialog : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 104;
    static constexpr int kHelpId = 700;
    static constexpr unsigned int kPictureBitmap = 129;
    // The kinds of update the dialog offers.
    static constexpr int kNoUpdate = -1;
    static constexpr int kMinorUpdate = 0;
    static constexpr int kMajorUpdate = 1;
    // What the vault server's version is asked as.
    static constexpr int kClientKind = 3;

    explicit kestAboutDialog(QWidget* parent);

    bool OnInitDialog() override;
    bool OnHelpInfo() override;
    void OnUpdate();

    QLabel* m_pServerVersion = nullptr;
    QLabel* m_pServerBuild = nullptr;
    QLabel* m_pUpdateLabel = nullptr;
    QPushButton* m_pUpdateButton = nullptr;
    QString m_strClientVersion;
    QString m_strClientBuild;
    QString m_strText1010;
    QString m_strUpdateStatus;
    int m_bOpenForUpdate = 0;
    int m_bUpdateRequested = 0;
    int m_nUpdateKind = kNoUpdate;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showUpdateControls();
    void hideUpdateControls();
    void fillVersions();
};

// Draws a bitmap of the current resource set at (x, y) of the window's
// client area, leaving its pixels of the transparent colour unpainted. Call
// it from the window's paint event.
void DrawTransparentBitmap(QWidget* window, unsigned int bitmapId, const QColor& transparent, int x, int y);
