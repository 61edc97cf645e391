#pragma once
// The machine-wide settings of the wire layer: the server's three ports as
// this computer overrides them, and the switches of the server key. Readers
// never fail: a missing key or value gives the default, the empty text or
// nothing.

#include "platform/RegistryStore.h"

#include <QByteArray>
#include <QString>

#include <optional>

inline constexpr int kDefaultAdminPort = 20000;
inline constexpr int kDefaultDataPort = 30000;
inline constexpr int kDefaultRequestPort = 40000;

QString ClientKeyPath();
QString ServerKeyPath();

// For the three known defaults the matching value of the client key, the
// user's own before the machine's; any other number comes back unchanged
// without touching the registry.
int GetClientPort(int defaultPort);

// Where WriteClientPort kept a port.
enum class ClientPortWrite
{
    Machine,
    User,
    Failed
};
// Keeps the port of one of the three known defaults in the machine's client
// key, or in the user's own when the machine's cannot be written (a user
// without that right).
ClientPortWrite WriteClientPort(int defaultPort, quint32 port);
// The whole time one exchange with the server may take, in seconds: the
// client key's "Exchange Timeout", else five minutes; at most a day.
inline constexpr int kDefaultExchangeTimeoutSeconds = 300;
int GetClientExchangeTimeoutSeconds();
// What one reply from the server may hold once decoded, in MiB: the client
// key's "Reply Budget MB", else 1 GiB; at least 16 MiB, at most 64 GiB.
inline constexpr int kDefaultReplyBudgetMegabytes = 1024;
qint64 GetClientReplyBudgetBytes();

quint32 GetServerDword(const QString& valueName, quint32 defaultValue);
QString GetServerString(const QString& valueName);
quint32 GetServerDebugMode();
bool IsInputAssertDisabled();
// Creates the server key when needed. A failure is shown to the user with the
// system's text for it and gives false.
bool WriteServerString(const QString& valueName, const QString& text);
// False when the server key does not exist; a missing value is no failure.
bool DeleteServerValue(const QString& valueName);

// A value of any type as text, up to its first NUL; empty when the key or
// value is missing or the value is longer than 512 bytes.
QString ReadRegistryString(RegHive root, const QString& keyPath, const QString& valueName);
// The value's bytes and one zero byte more; nothing when the key or value is
// missing or the value is longer than 512 bytes.
std::optional<QByteArray> ReadRegistryBinary(RegHive root, const QString& keyPath, const QString& valueName);
// The value's bytes laid over the default's four bytes; the default when the
// key or value is missing or the value is longer than four bytes.
quint32 ReadRegistryDword(RegHive root, const QString& keyPath, const QString& valueName, quint32 defaultValue);

bool WriteHklmString(const QString& keyPath, const QString& valueName, const QString& text);
// False only when the key cannot be created.
bool WriteHklmDword(const QString& keyPath, const QString& valueName, quint32 value);
// Creates every component of the path in turn.
bool CreateHklmKeyPath(const QString& keyPath);
// Creates the path when the key is missing; false when it still cannot be
// written to.
bool WriteHklmStringCreatingPath(const QString& keyPath, const QString& valueName, const QString& text);
