/*
 * Maps a system result code to a fixed English text for the user through one switch. A code with
 * no case gets "Unknown error" followed by its number, so a message can still say which code it
 * was.
 */
#include "platform/SystemErrorText.h"

#include "platform/RegistryStore.h"

QString SystemErrorText(long code)
{
    switch (code) {
    case ERROR_SUCCESS:
        return QStringLiteral("The operation completed successfully.");
    case ERROR_FILE_NOT_FOUND:
        return QStringLiteral("The system cannot find the file specified.");
    case 3:
        return QStringLiteral("The system cannot find the path specified.");
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("Access is denied.");
    case 8:
        return QStringLiteral("Not enough memory resources are available to process this command.");
    case 87:
        return QStringLiteral("The parameter is incorrect.");
    case ERROR_BADDB:
        return QStringLiteral("The configuration registry database is corrupt.");
    case 1010:
        return QStringLiteral("The configuration registry key is invalid.");
    case 1011:
        return QStringLiteral("The configuration registry key could not be opened.");
    case 1013:
        return QStringLiteral("The configuration registry key could not be written.");
    // The default is the only text built at run time. It is the code in decimal, with no name or
    // description.
    default:
        return QStringLiteral("Unknown error %1.").arg(code);
    }
}
