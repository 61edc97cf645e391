#pragma once
// A one-line label that shows a name of any length without asking the
// window for room: it takes the width its layout gives, shows as much of
// the text as fits with an ellipsis, and carries the whole text as its
// tooltip while it is cut. Names from a vault (statuses, users) come at
// any length; shown plainly they would widen the whole window.

#include <QString>

class QLabel;

// Sets the label's text and makes it elide from now on.
void SetElidedText(QLabel* label, const QString& text);
// The whole text last set, or the label's text when none was.
QString ElidedLabelFullText(const QLabel* label);
