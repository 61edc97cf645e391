#pragma once
// Diagnostics for developers; the system's debugger output.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcKest)

void OutputDebugString(const QString& text);
