/*
 * Holds the application's wait cursor from construction until destruction; instances nest.
 */
#include "app/kestWaitCursor.h"

#include <QGuiApplication>

kestWaitCursor::kestWaitCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

kestWaitCursor::~kestWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}
