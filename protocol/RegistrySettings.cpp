/*
 * Reads and writes the client's and server's settings in the registry store under keys built from
 * one pattern. Client ports are read machine-wide, then overridden per user. Timeouts and reply
 * budgets are clamped. Low-level helpers read strings, blocks and dwords with size caps. Any read
 * that fails or finds an oversized value gives a default or an empty result, and writes to the
 * machine hive create their key first.
 */
#include "protocol/RegistrySettings.h"

#include "platform/MessageBox.h"
#include "platform/SystemErrorText.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

// The first argument is the version name and the second is the section, "Client" or "Server".
constexpr const char* kKeyPattern = "Software\\Tavrin\\%1\\Morvane Workgroup\\%2";
constexpr const char* kVersionName = "Tavrin 2012";
// What a string or binary read accepts, as the system's fixed buffer did.
constexpr qsizetype kValueBuffer = 512;

// Any status other than success, a missing key or value included, gives no value.
std::optional<RegValue> query(RegHive root, const QString& keyPath, const QString& valueName)
{
    RegValue value;
    if (RegistryStore::QueryValue(root, keyPath, valueName, &value) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

} // namespace

QString ClientKeyPath()
{
    return QString::fromLatin1(kKeyPattern).arg(QLatin1String(kVersionName), QLatin1String("Client"));
}

QString ServerKeyPath()
{
    return QString::fromLatin1(kKeyPattern).arg(QLatin1String(kVersionName), QLatin1String("Server"));
}

namespace {

// A default port that is none of the three constants has no value name, so GetClientPort returns
// it unread and WriteClientPort fails.
QString clientPortValueName(int defaultPort)
{
    switch (defaultPort) {
    case kDefaultAdminPort:
        return QStringLiteral("Admin Port");
    case kDefaultDataPort:
        return QStringLiteral("Data Port");
    case kDefaultRequestPort:
        return QStringLiteral("Request Port");
    default:
        return QString();
    }
}

// SetValue is tried only when creating the key succeeded, and both must succeed.
bool writeDword(RegHive hive, const QString& valueName, quint32 value)
{
    return RegistryStore::CreateKey(hive, ClientKeyPath()) == ERROR_SUCCESS &&
           RegistryStore::SetValue(hive, ClientKeyPath(), valueName, RegValue::Dword(value)) == ERROR_SUCCESS;
}

} // namespace

// The machine's value becomes the default of the user's read, so a user value wins over the
// machine's, and that wins over defaultPort.
int GetClientPort(int defaultPort)
{
    const QString name = clientPortValueName(defaultPort);
    if (name.isEmpty())
        return defaultPort;
    const quint32 machine =
        ReadRegistryDword(RegHive::LocalMachine, ClientKeyPath(), name, quint32(defaultPort));
    return int(ReadRegistryDword(RegHive::CurrentUser, ClientKeyPath(), name, machine));
}

// The user hive is written only when the machine write fails.
ClientPortWrite WriteClientPort(int defaultPort, quint32 port)
{
    const QString name = clientPortValueName(defaultPort);
    if (name.isEmpty())
        return ClientPortWrite::Failed;
    if (writeDword(RegHive::LocalMachine, name, port)) {
        // A port the user kept earlier would hide the one just written.
        RegistryStore::DeleteValue(RegHive::CurrentUser, ClientKeyPath(), name);
        return ClientPortWrite::Machine;
    }
    return writeDword(RegHive::CurrentUser, name, port) ? ClientPortWrite::User : ClientPortWrite::Failed;
}

int GetClientExchangeTimeoutSeconds()
{
    const quint32 seconds =
        ReadRegistryDword(RegHive::LocalMachine, ClientKeyPath(), QStringLiteral("Exchange Timeout"),
                          quint32(kDefaultExchangeTimeoutSeconds));
    // A stored 0 means the default, not an unlimited wait.
    if (seconds == 0)
        return kDefaultExchangeTimeoutSeconds;
    // Capped at one day, 86,400 seconds.
    return int(std::min<quint32>(seconds, 24 * 60 * 60));
}

qint64 GetClientReplyBudgetBytes()
{
    const quint32 megabytes =
        ReadRegistryDword(RegHive::LocalMachine, ClientKeyPath(), QStringLiteral("Reply Budget MB"),
                          quint32(kDefaultReplyBudgetMegabytes));
    // Clamped to 16 through 65,536 megabytes, then shifted by 20 into bytes: a stored 8 becomes
    // 16, that is 16,777,216 bytes.
    return qint64(std::clamp<quint32>(megabytes, 16, 64 * 1024)) << 20;
}

quint32 GetServerDword(const QString& valueName, quint32 defaultValue)
{
    return ReadRegistryDword(RegHive::LocalMachine, ServerKeyPath(), valueName, defaultValue);
}

QString GetServerString(const QString& valueName)
{
    return ReadRegistryString(RegHive::LocalMachine, ServerKeyPath(), valueName);
}

quint32 GetServerDebugMode()
{
    return GetServerDword(QStringLiteral("Debug Mode"), 0);
}

bool IsInputAssertDisabled()
{
    return GetServerDword(QStringLiteral("Disable Input Assert"), 0) != 0;
}

bool WriteServerString(const QString& valueName, const QString& text)
{
    const QString key = ServerKeyPath();
    // A failed CreateKey skips SetValue, and its own status is the one reported.
    long result = RegistryStore::CreateKey(RegHive::LocalMachine, key);
    if (result == ERROR_SUCCESS)
        result = RegistryStore::SetValue(RegHive::LocalMachine, key, valueName, RegValue::String(text));
    if (result == ERROR_SUCCESS)
        return true;
    // The box has no owner and shows the system's text for the failing status.
    MessageBox(nullptr, SystemErrorText(result), QStringLiteral("Error"), MB_OK | MB_ICONINFORMATION);
    return false;
}

bool DeleteServerValue(const QString& valueName)
{
    const QString key = ServerKeyPath();
    // False only when the key is missing; the delete's status is ignored, so a value that was not
    // there still gives true.
    if (!RegistryStore::KeyExists(RegHive::LocalMachine, key))
        return false;
    RegistryStore::DeleteValue(RegHive::LocalMachine, key, valueName);
    return true;
}

QString ReadRegistryString(RegHive root, const QString& keyPath, const QString& valueName)
{
    const std::optional<RegValue> value = query(root, keyPath, valueName);
    // The limit counts bytes of raw data, not characters; a larger value reads as empty, the same
    // as a missing one.
    if (!value || value->data.size() > kValueBuffer)
        return QString();
    return value->ToString();
}

std::optional<QByteArray> ReadRegistryBinary(RegHive root, const QString& keyPath, const QString& valueName)
{
    const std::optional<RegValue> value = query(root, keyPath, valueName);
    if (!value || value->data.size() > kValueBuffer)
        return std::nullopt;
    QByteArray block = value->data;
    // One NUL byte follows the data, so the block is one byte longer than the stored value.
    block.append('\0');
    return block;
}

quint32 ReadRegistryDword(RegHive root, const QString& keyPath, const QString& valueName, quint32 defaultValue)
{
    const std::optional<RegValue> value = query(root, keyPath, valueName);
    // A value longer than four bytes is not a dword and gives the default.
    if (!value || value->data.size() > 4)
        return defaultValue;
    quint8 bytes[4];
    qToLittleEndian(defaultValue, bytes);
    // A shorter value overlays only the low bytes of the default. With default 0x00050000 and the
    // two stored bytes 10 00, the result is 0x00050010. Empty data returns the default unchanged.
    std::memcpy(bytes, value->data.constData(), size_t(value->data.size()));
    return qFromLittleEndian<quint32>(bytes);
}

bool WriteHklmString(const QString& keyPath, const QString& valueName, const QString& text)
{
    if (RegistryStore::CreateKey(RegHive::LocalMachine, keyPath) != ERROR_SUCCESS)
        return false;
    return RegistryStore::SetValue(RegHive::LocalMachine, keyPath, valueName, RegValue::String(text)) ==
           ERROR_SUCCESS;
}

bool WriteHklmDword(const QString& keyPath, const QString& valueName, quint32 value)
{
    if (RegistryStore::CreateKey(RegHive::LocalMachine, keyPath) != ERROR_SUCCESS)
        return false;
    // SetValue's status is ignored: true follows from the key alone.
    RegistryStore::SetValue(RegHive::LocalMachine, keyPath, valueName, RegValue::Dword(value));
    return true;
}

bool CreateHklmKeyPath(const QString& keyPath)
{
    QString sofar;
    // Each prefix is created in turn, so "A\B\C" creates "A", "A\B" and "A\B\C". Empty parts from
    // doubled or edge backslashes are skipped, and each CreateKey status is ignored.
    for (const QString& part : keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        sofar = sofar.isEmpty() ? part : sofar + QLatin1Char('\\') + part;
        RegistryStore::CreateKey(RegHive::LocalMachine, sofar);
    }
    return true;
}

bool WriteHklmStringCreatingPath(const QString& keyPath, const QString& valueName, const QString& text)
{
    if (!RegistryStore::KeyExists(RegHive::LocalMachine, keyPath)) {
        CreateHklmKeyPath(keyPath);
        // CreateHklmKeyPath always returns true, so only this second look tells whether the path
        // was made.
        if (!RegistryStore::KeyExists(RegHive::LocalMachine, keyPath))
            return false;
    }
    return RegistryStore::SetValue(RegHive::LocalMachine, keyPath, valueName, RegValue::String(text)) ==
           ERROR_SUCCESS;
}
