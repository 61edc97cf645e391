#pragma once
// The system's text for one of its result codes, as shown to a user when a
// registry or file call failed. Codes it does not know get a text that names
// the number.

#include <QString>

QString SystemErrorText(long code);
