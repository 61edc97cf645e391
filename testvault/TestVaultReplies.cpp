/*
 * Builds and reads the length-prefixed blocks and error records the port handlers pass each way.
 * MessageFor gives fixed English text for the state's known codes, an empty string for kOk, and
 * "Error N." for any other code. WriteError puts that text after the code. ReadBlock and
 * RequireConsumed throw TestVaultError, which ends the exchange.
 */
#include "testvault/TestVaultReplies.h"

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

namespace TestVaultReplies {

QByteArray Block(const QByteArray& body)
{
    TestVaultWriter out;
    out.Int(qint32(body.size()));
    out.Raw(body);
    return out.Bytes();
}

void WriteError(TestVaultWriter& out, qint32 code)
{
    out.Int(code);
    out.PositionalString(MessageFor(code));
}

QString MessageFor(qint32 code)
{
    switch (code) {
    case TestVaultState::kOk:
        return QString();
    case TestVaultState::kInvalidRequest:
        return QStringLiteral("Invalid request.");
    case TestVaultState::kNotAdministrator:
        return QStringLiteral("The user has no administrator rights.");
    case TestVaultState::kUnknownUser:
        return QStringLiteral("Unknown user.");
    case TestVaultState::kWrongPassword:
        return QStringLiteral("Wrong password.");
    case TestVaultState::kServerStarting:
        return QStringLiteral("The server is still starting.");
    default:
        // For example, code 42 gives "Error 42.".
        return QStringLiteral("Error %1.").arg(code);
    }
}

QByteArray ReadBlock(TestVaultReader& in, int maximum, const char* what)
{
    const qint32 length = in.Int();
    // A zero length is refused as well, so every block read holds at least one byte.
    if (length <= 0 || length > maximum)
        throw TestVaultError(std::string(what) + " block length out of range: " + std::to_string(length));
    return in.Raw(length);
}

void RequireConsumed(const TestVaultBufferSource& source, const char* what)
{
    if (source.Remaining() != 0)
        throw TestVaultError(std::string(what) + " has " + std::to_string(source.Remaining()) +
                             " bytes the server did not expect");
}

} // namespace TestVaultReplies
