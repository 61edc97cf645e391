#pragma once
// What the copy-project grid hands its cell events to: the object that owns
// the copy rows while the copy-project dialog is open. One is open at a time;
// it registers itself on construction, so that the grid's drop-down cell,
// which knows only its grid, can reach it.

#include "app/controls/CGridModel.h"

class QKeyEvent;

class kestCopyProjectGridOwner
{
public:
    kestCopyProjectGridOwner();
    virtual ~kestCopyProjectGridOwner();
    kestCopyProjectGridOwner(const kestCopyProjectGridOwner&) = delete;
    kestCopyProjectGridOwner& operator=(const kestCopyProjectGridOwner&) = delete;

    // The open owner, or null.
    static kestCopyProjectGridOwner* GetInstance();

    virtual void OnGridStartEditing(ROWCOL row, ROWCOL col) = 0;
    // Editing ended with what was typed stored in the cell.
    virtual void OnGridEndEditing(ROWCOL row, ROWCOL col) = 0;
    // Editing ended without storing what was typed (Escape, or an editor
    // that did not open).
    virtual void OnGridCancelEditing(ROWCOL row, ROWCOL col) = 0;
    // True when the key was processed and the grid must not handle it.
    virtual bool OnGridKey(QKeyEvent* event) = 0;
    virtual void OnCheckClicked(ROWCOL row, ROWCOL col) = 0;
    virtual void OnHeaderDoubleClick(ROWCOL row, ROWCOL col) = 0;
    // The entry index chosen in the drop-down header cell of the column; -1
    // for no choice.
    virtual void ApplyHeaderChoice(ROWCOL col, int index) = 0;
};
