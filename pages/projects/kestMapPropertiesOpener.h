#pragma once
// The property mapping dialog lives with the mapping pages, which register
// how to run it here; the custom properties page offers its mapping button
// only while an opener is registered.

#include <functional>

class QWidget;

// Runs the mapping dialog modally; the page is the window it was asked from.
// The dialog's result: a caller that keeps what the mapping feeds rebuilds it
// after OK only.
using kestMapPropertiesOpener = std::function<int(QWidget* page)>;

// A second registration replaces the first; an empty function removes it.
void SetMapPropertiesOpener(kestMapPropertiesOpener opener);
bool HasMapPropertiesOpener();
// Runs the registered opener and answers the dialog's result; -1 when none
// is registered.
int OpenMapProperties(QWidget* page);
