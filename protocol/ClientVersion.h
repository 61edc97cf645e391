#pragma once
// The client's version code and the display texts made from a version code.
//
// A code is major x 10,000,000 + service pack x 100,000 + service-pack minor
// x 10,000 + build + 2,001,832,801 in unsigned 32-bit arithmetic. The display
// texts are cut from the decimal text of (code - 2,001,832,801); a text too
// short for a field gives no text rather than reading past its end.

#include "platform/RegistryStore.h"

#include <QString>

// The build text the client's code is computed from.
inline constexpr const char* kClientBuildText = "20.3.0.0066";
inline constexpr quint32 kVersionBase = 2001832801u;

// Computed once per process; later calls return the cached value.
quint32 GetClientVersion();
// Computes the code of any build text ("20.3.0.0066"); missing fields count as 0.
quint32 VersionCodeFromBuildText(const QString& buildText);

quint32 GetMajorVersion(quint32 code);
quint32 GetClientMajorVersion();

// Each returns true when it produced a text; otherwise the out text is left
// as described per routine.
bool GetServicePackText(quint32 code, QString& text);
bool GetReleaseName(quint32 code, QString& text);
// Sets the text to "0" first.
bool GetBuildNumberText(quint32 code, QString& text);

// The newest older settings key that exists under the hive, walking the table
// of older keys up to the current one (compared without regard to case).
bool FindPreviousVersionKey(RegHive root, const QString& currentKeyPath, QString& previousKeyPath);

// The release name and service-pack text of the code ("%4u/%03u" of the code
// when it has none; false then). A servicePack given replaces the code's own.
bool FormatVersionText(quint32 code, QString& text, const QString& servicePack = QString());
// The client's text, always with the client's fixed service-pack label.
bool FormatClientVersionText(QString& text);
