// The test vault's readers of client bytes: both header blocks, both forms
// of the global settings, the admin parameter forms, the document, workflow
// and property records, and the request port's positional bodies run against
// a seeded vault. The first byte picks the parser (and, for the bodies, the
// request); bad input must end in TestVaultError, never a crash.

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultGlobalSettings.h"
#include "testvault/TestVaultHeader.h"
#include "testvault/TestVaultPositionalRequests.h"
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
    TestVaultBufferSource source(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    TestVaultReader in(source);
    try {
        if (data[0] >= 128) {
            // Request bodies: the low bits pick one of the positional requests.
            static TestVaultState* state = [] {
                auto* s = new TestVaultState;
                TestVaultSeed::Demo(*s);
                return s;
            }();
            static const QList<qint32> codes = [] {
                QList<qint32> all;
                for (qint32 code = 1; code < 2000; ++code) {
                    if (TestVaultPositionalRequests::Handles(code))
                        all.append(code);
                }
                return all;
            }();
            TestVaultHeader header;
            header.User = QStringLiteral("admin");
            header.Request = codes[(data[0] - 128) % codes.size()];
            TestVaultWriter out;
            TestVaultPositionalRequests::Run(header, in, *state, out);
            return 0;
        }
        switch (data[0] % 12) {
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
        case 5: {
            TestVaultDocumentInfo info;
            info.Read(in);
            break;
        }
        case 6: {
            TestVaultDocRev rev;
            rev.Read(in);
            break;
        }
        case 7: {
            TestVaultStatusInfo info;
            info.Read(in);
            break;
        }
        case 8:
            ReadStatusSet(in);
            break;
        case 9:
            ReadCustPropDefs(in);
            ReadMapping(in);
            break;
        case 10: {
            TestVaultDrawingInfo info;
            info.Read(in);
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
