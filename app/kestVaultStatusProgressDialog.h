#pragma once
// The modal progress window of a long server operation. A worker thread
// feeds it through the Post operations, which reach the window as queued
// calls on the UI thread; the start event tells the worker whether the
// window is up.

#include "platform/CEvent.h"
#include "platform/ui/CDialog.h"

class QLabel;
class QProgressBar;
class QPushButton;

class kestVaultStatusProgressDialog : public CDialog
{
    Q_OBJECT
public:
    // A template of the UI-utility resource set.
    static constexpr unsigned int IDD = 104;

    explicit kestVaultStatusProgressDialog(QWidget* parent = nullptr);

    // The window's end takes the start event down with it, as a modal run
    // takes its window down.
    int DoModal() override;
    void DestroyWindow() override;
    bool OnInitDialog() override;
    void OnCancel() override;

    void SetStatusText(const QString& text);
    // A maximum above 0 that differs from the last one becomes the bar's
    // range; the bar moves only for a position below the maximum.
    void SetProgress(int position, int maximum);
    void SetProgressComplete();
    // Cancel becomes Close once the operation is over.
    void ShowCloseCaption();

    // From any thread: queued to the window's thread, in the order posted.
    void PostCaption(const QString& caption) { emit captionPosted(caption); }
    void PostStatusText(const QString& text) { emit statusTextPosted(text); }
    void PostProgress(int position, int maximum) { emit progressPosted(position, maximum); }
    void PostProgressComplete() { emit progressCompletePosted(); }
    void PostCloseCaption() { emit closeCaptionPosted(); }
    // Ends the modal run with result, when it is still running.
    void PostEndModalLoop(int result) { emit endModalLoopPosted(result); }

    // Signalled exactly while the window exists.
    CEvent m_startEvent;

signals:
    void captionPosted(const QString& caption);
    void statusTextPosted(const QString& text);
    void progressPosted(int position, int maximum);
    void progressCompletePosted();
    void closeCaptionPosted();
    void endModalLoopPosted(int result);
    // The user pressed Cancel; sent on the window's thread before the
    // window ends.
    void cancelPressed();

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    QPushButton* m_pCancel = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QLabel* m_pStatusText = nullptr;
    int m_nLastMax = 0;
};
