// The test vault's reader of archive request bodies, run against a seeded
// vault: the first byte is the request code (a code the port does not serve
// picks one that it does), the rest is the body. Bad input must end in
// TestVaultError, never a crash.

#include "testvault/TestVaultArchiveRequests.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultHeader.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const QList<qint32> codes = [] {
        QList<qint32> all;
        for (qint32 code = 0; code < 256; ++code) {
            if (TestVaultArchiveRequests::Handles(code))
                all.append(code);
        }
        return all;
    }();
    TestVaultHeader header;
    header.User = QStringLiteral("admin");
    header.Request = TestVaultArchiveRequests::Handles(data[0]) ? data[0] : codes[data[0] % codes.size()];
    TestVaultBufferSource source(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    TestVaultReader in(source);
    // A fresh vault each time, so a deletion or a stored value does not make
    // the outcome depend on earlier inputs.
    TestVaultState state;
    TestVaultSeed::Demo(state);
    try {
        TestVaultWriter out;
        TestVaultArchiveRequests::Answer(header, in, state, out);
    } catch (const TestVaultError&) {
    }
    return 0;
}
