#pragma once
// What the small wait windows share: while their show flag is set, showing
// them swaps the progress bar for the looping animation 147 and hiding them
// swaps it back and clears the flag; Cancel only raises a flag that the
// waiting code polls.

#include "platform/Socket.h"
#include "platform/ui/CAnimateCtrl.h"
#include "platform/ui/CDialog.h"

class QLabel;
class QProgressBar;

class kestWaitDialog : public CDialog
{
    Q_OBJECT
public:
    static constexpr unsigned int kAnimation = 147;

    bool OnInitDialog() override;
    // The window stays; the next poll reports it.
    void OnCancel() override;
    // Dispatches the waiting events while the window's control is there,
    // then reports the cancel flag once and clears it.
    int PollCancel();
    // While the scope lives, requests this thread waits on keep the window
    // painting, and its Cancel (or Escape) abandons them. The window takes
    // the input meanwhile, so nothing else starts a request inside the wait
    // (hence made before the window is shown).
    Socket::WaiterScope WaitOnNetwork();

    bool IsAnimationPlaying() const { return m_animate.IsPlaying(); }

protected:
    kestWaitDialog(unsigned int templateId, int animationId, int progressId, int pollControlId, QWidget* parent);

    virtual void OnShowWindow(bool show);
    // Each poll, once the waiting events have run while the window lives.
    virtual void OnPolled() {}
    // Moves the bar; a range whose top lies below its bottom shows as empty.
    void SetProgress(int low, int high, int position);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // The flag under which showing and hiding switch the animation.
    int* m_pShowFlag = nullptr;
    int m_bAnimOpen = 0;
    int m_bCancel = 0;
    QLabel* m_pAnimation = nullptr;
    QProgressBar* m_pProgress = nullptr;

private:
    int m_animationId;
    int m_progressId;
    int m_pollControlId;
    CAnimateCtrl m_animate;
};
