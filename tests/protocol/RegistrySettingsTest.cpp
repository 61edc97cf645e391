/*
 * Checks the registry helpers against a TempRegistry opened at the start of each test, so values
 * set through RegistryStore are what the readers see. Port lookups map a few known defaults to
 * named values under the client key and ignore stored values of the wrong size. The server-key
 * readers fall back to defaults for missing or oversized values. The writers create their keys,
 * and one failing writer reports through the message box handler, which the test swaps out and
 * then restores.
 */
#include "platform/MessageBox.h"
#include "protocol/RegistrySettings.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>

namespace {

// Creates the key before setting the value. Because this helper returns void, a failing ASSERT
// leaves only the helper, not the calling test.
void setMachineValue(const QString& key, const QString& name, const RegValue& value)
{
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::LocalMachine, key), ERROR_SUCCESS);
    ASSERT_EQ(RegistryStore::SetValue(RegHive::LocalMachine, key, name, value), ERROR_SUCCESS);
}

} // namespace

TEST(RegistrySettings, PortsComeFromTheClientKeyOnlyForKnownDefaults)
{
    TempRegistry registry;
    EXPECT_EQ(ClientKeyPath(), "Software\\Tavrin\\Tavrin 2012\\Morvane Workgroup\\Client");
    // With nothing stored, the default comes back unchanged.
    EXPECT_EQ(GetClientPort(20000), 20000);
    setMachineValue(ClientKeyPath(), "Admin Port", RegValue::Dword(21000));
    setMachineValue(ClientKeyPath(), "Request Port", RegValue::String("41000")); // longer than four bytes
    setMachineValue(ClientKeyPath(), "Data Port", RegValue::Binary(QByteArray::fromHex("3930"))); // 12345
    // Each known default is tied to one value: 20000 reads Admin Port, 30000 reads Data Port and
    // 40000 reads Request Port. The string stored for 40000 is refused, so that default stays.
    EXPECT_EQ(GetClientPort(20000), 21000);
    EXPECT_EQ(GetClientPort(40000), 40000);
    // Two bytes lie over the low half of the default (30000 = 0x7530).
    EXPECT_EQ(GetClientPort(30000), 0x3039);
    // 12345 is not one of the known defaults, so it is returned as given, even though Data Port
    // happens to hold that number.
    EXPECT_EQ(GetClientPort(12345), 12345);
}

TEST(RegistrySettings, ServerKeyReadersGiveDefaultsForMissingOrOversizedValues)
{
    TempRegistry registry;
    // On an empty registry, the dword reader returns its default, the flags read as 0 or false,
    // the string reader returns "" and the binary reader returns no value.
    EXPECT_EQ(GetServerDword("Compression Level", 1), 1u);
    EXPECT_EQ(GetServerDebugMode(), 0u);
    EXPECT_FALSE(IsInputAssertDisabled());
    EXPECT_EQ(GetServerString("Name"), "");
    EXPECT_FALSE(ReadRegistryBinary(RegHive::LocalMachine, ServerKeyPath(), "Blob").has_value());

    setMachineValue(ServerKeyPath(), "Debug Mode", RegValue::Dword(7));
    setMachineValue(ServerKeyPath(), "Disable Input Assert", RegValue::Dword(2));
    setMachineValue(ServerKeyPath(), "Short", RegValue::String(QString(255, 'x')));
    setMachineValue(ServerKeyPath(), "Long", RegValue::String(QString(300, 'x')));
    setMachineValue(ServerKeyPath(), "Blob", RegValue::Binary("ab"));
    setMachineValue(ServerKeyPath(), "Big", RegValue::Binary(QByteArray(513, 'z')));
    EXPECT_EQ(GetServerDebugMode(), 7u);
    // Any non-zero word counts as disabled; here the stored word is 2.
    EXPECT_TRUE(IsInputAssertDisabled());
    // 255 characters are read whole, while 300 exceed the reader's limit and give the empty
    // string, the same result as a missing value.
    EXPECT_EQ(GetServerString("Short").size(), 255);
    EXPECT_EQ(GetServerString("Long"), "");
    // The value written from "ab" reads back as three bytes: the two letters and a zero. 513 bytes
    // are over the binary reader's limit, so no value comes back at all.
    EXPECT_EQ(ReadRegistryBinary(RegHive::LocalMachine, ServerKeyPath(), "Blob"), QByteArray("ab\0", 3));
    EXPECT_FALSE(ReadRegistryBinary(RegHive::LocalMachine, ServerKeyPath(), "Big").has_value());
}

TEST(RegistrySettings, WritersCreateKeysAndReportFailures)
{
    TempRegistry registry;
    // Deleting fails while the server key does not exist yet.
    EXPECT_FALSE(DeleteServerValue("Name"));
    EXPECT_TRUE(WriteServerString("Name", "vault"));
    EXPECT_EQ(GetServerString("Name"), "vault");
    EXPECT_TRUE(DeleteServerValue("Name"));
    // A second delete of the same name still reports success once the key exists.
    EXPECT_TRUE(DeleteServerValue("Name"));
    EXPECT_EQ(GetServerString("Name"), "");

    // Every intermediate key along the path is created, not only the last one.
    EXPECT_TRUE(CreateHklmKeyPath("A\\B\\C"));
    for (const char* key : {"A", "A\\B", "A\\B\\C"})
        EXPECT_TRUE(RegistryStore::KeyExists(RegHive::LocalMachine, key)) << key;
    EXPECT_TRUE(WriteHklmStringCreatingPath("X\\Y", "v", "text"));
    EXPECT_EQ(ReadRegistryString(RegHive::LocalMachine, "X\\Y", "v"), "text");
    EXPECT_TRUE(WriteHklmDword("X\\Z", "d", 9));
    EXPECT_EQ(ReadRegistryDword(RegHive::LocalMachine, "X\\Z", "d", 0), 9u);
    EXPECT_TRUE(WriteHklmString("X\\Z", "s", "t"));

    // From here on, machine writes fail with access denied.
    registry.DenyMachineWrites();
    MessageBoxRequest shown;
    int boxes = 0;
    // The handler records the request and answers IDOK. The earlier handler is kept so it can be
    // restored at the end and other tests are unaffected.
    MessageBoxHandler before = SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        shown = request;
        ++boxes;
        return IDOK;
    });
    // A failing server-string write raises exactly one box, which carries the system error text,
    // an "Error" caption and no owner window.
    EXPECT_FALSE(WriteServerString("Name", "vault"));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(shown.owner, nullptr);
    EXPECT_EQ(shown.text, "Access is denied.");
    EXPECT_EQ(shown.caption, "Error");
    EXPECT_EQ(shown.type, unsigned(MB_OK | MB_ICONINFORMATION));
    EXPECT_FALSE(WriteHklmString("K", "v", "t"));
    EXPECT_FALSE(WriteHklmDword("K", "v", 1));
    EXPECT_FALSE(WriteHklmStringCreatingPath("K", "v", "t"));
    // The HKLM writers fail without a box, so the count stays at 1.
    EXPECT_EQ(boxes, 1);
    SetMessageBoxHandler(before);
}
