#pragma once

// The open bulk load dialog as the rest of the program reaches it: the local
// tree's Add command runs the dialog's Add through the application, which
// cannot know the dialog's own class (it lives above the application).
class kestBulkSelectionTarget
{
public:
    // Adds the tree's caret item (a file or a whole folder) to the bulk load.
    virtual void AddBulkSelection() = 0;

protected:
    ~kestBulkSelectionTarget() = default;
};
