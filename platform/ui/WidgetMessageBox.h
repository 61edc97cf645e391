#pragma once
// The message box the program shows: a QMessageBox for each question.
//
// The owner of a request, when given, is a QWidget. Tests do not install it;
// they script the answers through SetMessageBoxHandler.

#include "platform/MessageBox.h"

class QMessageBox;
class QScreen;

// Installs the widget box as the handler of every MessageBox call.
void InstallWidgetMessageBoxHandler();

// The box that would be shown for a request, not yet shown; each button
// carries its answer (IDOK, IDYES, ...) in the property "answer".
QMessageBox* CreateWidgetMessageBox(const MessageBoxRequest& request);

// Shows the box modally and returns the answer.
int ShowWidgetMessageBox(const MessageBoxRequest& request);

// The widest line of a box's text on the screen; a longer line wraps,
// between words where it can and inside a word wider than that.
int WidgetMessageBoxTextWidth(const QScreen* screen);
