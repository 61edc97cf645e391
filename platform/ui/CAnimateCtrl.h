#pragma once
// An animation control over a label: plays an animation of the resource
// sets (animations/<id>.gif), looping as the clip says.

class QLabel;
class QMovie;

class CAnimateCtrl
{
public:
    CAnimateCtrl() = default;
    ~CAnimateCtrl();
    CAnimateCtrl(const CAnimateCtrl&) = delete;
    CAnimateCtrl& operator=(const CAnimateCtrl&) = delete;

    void Attach(QLabel* label);
    QLabel* GetLabel() const { return m_label; }
    // False when the clip is missing or no animation.
    bool Open(unsigned int id);
    bool Play();
    void Stop();
    void Close();
    bool IsOpen() const { return m_movie != nullptr; }
    bool IsPlaying() const;

private:
    QLabel* m_label = nullptr;
    QMovie* m_movie = nullptr;
};
