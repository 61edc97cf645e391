#pragma once
// The application's general status window for long page operations; the
// progress operations fill its texts, range and position and choose
// between the progress bar and the animation.

#include "app/kestWaitDialog.h"

class QPushButton;

class kestStatusDialog : public kestWaitDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int IDD = 146;

    explicit kestStatusDialog(QWidget* parent);

    bool OnInitDialog() override;
    void ShowCancelButton(bool show);

    // Set before showing for an open-ended wait: the animation replaces the bar.
    int m_bAnimationMode = 0;
    QString m_strText;
    QString m_strDetail;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* m_pCancel = nullptr;
    QLabel* m_pDetail = nullptr;
    QLabel* m_pText = nullptr;
};
