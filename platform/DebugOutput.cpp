/*
 * Writes developer text as debug messages, hidden unless the category's debug output is enabled.
 */
#include "platform/DebugOutput.h"

Q_LOGGING_CATEGORY(lcKest, "kest", QtWarningMsg)

void OutputDebugString(const QString& text)
{
    qCDebug(lcKest).noquote() << text;
}
