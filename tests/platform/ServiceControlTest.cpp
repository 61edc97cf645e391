// What systemctl writes, read into the unit's states and time-out: the
// program is a machine setting, so its output is outside bytes.
#include "platform/ServiceControl.h"
#include "platform/RegistryStore.h"
#include "support/TempRegistry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The ceiling every over-long span clamps to: qint32's largest count, read as milliseconds. A
// month, years, "infinity" and digit strings too long for any integer all land on it.
constexpr qint64 kMost = std::numeric_limits<qint32>::max();

// ParseTimeSpanMs sums each unit-tagged part, and -1 marks text it refuses. Example: "1w 2d" is 7
// + 2 = 9 days, and 9 × 86400000 gives 777600000 ms.
TEST(SystemctlOutput, TimeSpansInEveryUnitSystemdWritesAndNothingElse)
{
    const struct
    {
        QString text;
        qint64 ms;
    } spans[] = {
        {"1w 2d", 9 * 86400000LL},
        {"1M", kMost}, // a month is past the largest count
        {"2y 1us", kMost},
        {"3.5s", 3500},
        {"90", 90000}, // seconds without a unit
        {"infinity", kMost},
        {"99999999999999999999999999999999d", kMost},
        {"1" + QString(400, QLatin1Char('0')) + "s", kMost},
        // Digits of other scripts are none of systemd's.
        {QString::fromUtf8("\xd9\xa3s"), -1},
        {QString::fromUtf8("\xef\xbc\x95min"), -1},
        {"1.s", -1},
        {"-5s", -1},
        {"5 parsecs", -1},
        {"1MS", -1},
    };
    for (const auto& span : spans)
        EXPECT_EQ(kestSystemdServiceControl::ParseTimeSpanMs(span.text), span.ms) << span.text.toStdString();
}

TEST(SystemctlOutput, ShowIsReadLineByLineAndNeedsAState)
{
    // What the bytes \xff\xfe in the ActiveState case read as: two U+FFFD, one for each byte that
    // is no UTF-8.
    const QString replaced(2, QChar::ReplacementCharacter);
    const struct
    {
        QByteArray output;
        bool read;
        QString load;
        QString active;
        // The timeout expected after the call. 7 is the seed, so 7 means no usable
        // TimeoutStartUSec line touched it, while "soon" sets -1.
        qint64 timeout;
    } cases[] = {
        {"LoadState=loaded\nActiveState=active\nTimeoutStartUSec=1min 30s\n", true, "loaded", "active",
         90000},
        {"LoadState=loaded\r\nActiveState=deactivating\r\n", true, "loaded", "deactivating", 7},
        {"ActiveState=active\nActiveState=failed\n", true, "", "failed", 7}, // the last one counts
        {"TimeoutStartUSec=soon\nLoadState=not-found\n", true, "not-found", "", -1},
        {"=loaded\nLoadState\nloadstate=loaded\n", false, "", "", 7},
        {QByteArray("LoadState=lo\0aded\nActiveState=\xff\xfe\n", 33), true,
         QStringLiteral("lo") + QChar(0) + QStringLiteral("aded"), replaced, 7},
        {"", false, "", "", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        QString load, active;
        qint64 timeout = 7;
        // By the cases, true only once a LoadState or ActiveState line was read. Keys match case
        // exactly, need a name before '=', and a later line of the same key wins.
        EXPECT_EQ(kestSystemdServiceControl::ParseShow(c.output, &load, &active, &timeout), c.read);
        EXPECT_EQ(load, c.load);
        EXPECT_EQ(active, c.active);
        EXPECT_EQ(timeout, c.timeout);
    }
}

TEST(SystemctlOutput, AnAnswerPastItsBoundIsNoAnswer)
{
    TempRegistry registry;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // For "show" the script prints valid state lines, then kMaxOutputBytes of 'x' and a newline,
    // so the whole answer passes the bound.
    const QString script = dir.filePath("systemctl");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A sound answer, then more than any answer holds.
        file.write(QStringLiteral("#!/bin/sh\n"
                                  "echo LoadState=loaded; echo ActiveState=active\n"
                                  "[ \"$1\" = show ] || exit 0\n"
                                  "head -c %1 /dev/zero | tr '\\000' x\n"
                                  "echo\n")
                       .arg(kestSystemdServiceControl::kMaxOutputBytes)
                       .toUtf8());
        // Without the execute bit, Open could not run the script at all, and the bound would go
        // untried.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString key = QStringLiteral("Software\\Test\\Service");
    // The machine hive names the program Open runs. TempRegistry keeps the change out of the real
    // settings.
    ASSERT_EQ(RegistryStore::CreateKey(RegHive::LocalMachine, key), ERROR_SUCCESS);
    ASSERT_EQ(RegistryStore::SetValue(RegHive::LocalMachine, key, "Systemctl", RegValue::String(script)),
              ERROR_SUCCESS);
    kestSystemdServiceControl control(key);
    // An answer past kMaxOutputBytes counts for nothing, valid lines included, so Open fails as
    // though no service manager answered.
    EXPECT_FALSE(control.Open("vault"));
    EXPECT_EQ(control.WhyNotOpened(), kestServiceControl::Missing::NoServiceManager);
}

} // namespace
