#pragma once
// What a file transfer reports its progress to: a range set once, then one
// step per block moved, so a bar advances by the bytes. The protocol core has
// no widgets; the interface adapts a progress bar to this.

class kestProgressSink
{
public:
    virtual ~kestProgressSink() = default;
    virtual void SetRange32(int lower, int upper) = 0;
    virtual void SetPos(int position) = 0;
    virtual void SetStep(int step) = 0;
    virtual void StepIt() = 0;
};
