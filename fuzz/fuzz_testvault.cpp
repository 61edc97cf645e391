// The test vault's readers of client bytes: both header blocks, both forms
// of the global settings and the admin parameter forms. The first byte picks
// the parser; bad input must end in TestVaultError, never a crash.

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultGlobalSettings.h"
#include "testvault/TestVaultHeader.h"
#include "testvault/TestVaultReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TestVaultBufferSource source(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    TestVaultReader in(source);
    try {
        switch (data[0] % 5) {
        case 0: {
            TestVaultHeader header;
            header.ReadPositional(in);
            break;
        }
        case 1: {
            TestVaultHeader header;
            header.ReadAdmin(in);
            break;
        }
        case 2: {
            TestVaultGlobalSettings settings;
            settings.ReadPositional(in);
            break;
        }
        case 3: {
            TestVaultGlobalSettings settings;
            settings.ReadArchive(in);
            break;
        }
        default:
            in.ArchiveString();
            in.ArchiveStringArray();
            in.ArchiveStringArray();
            in.NarrowString();
            in.WideString();
            break;
        }
    } catch (const TestVaultError&) {
    }
    return 0;
}
