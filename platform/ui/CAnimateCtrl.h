#pragma once
// An animation control over a label: plays an animation of the resource
// sets (animations/<id>.gif), looping as the clip says.

#include <QtGlobal>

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
    // What a clip may cost: its file's size, and the pixels its frames paint
    // all together (a frame paints the whole logical screen). The program's
    // own clip is a small fraction of either.
    static constexpr qint64 kMaxClipBytes = qint64(4) << 20;
    static constexpr qint64 kMaxClipPixels = qint64(4) << 20;

    // False when the clip is missing, no animation, or costs more than the
    // bounds above.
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
