// The test vault's readers of client bytes: both header blocks, both forms
// of the global settings, the admin parameter forms and records, the
// positional admin bodies run against a vault, the document, workflow and
// property records, and the request port's positional bodies run against a
// seeded vault. The first byte picks the parser (from 64 the document
// records, from 128 a request-port body); bad input must end in
// TestVaultError, never a crash.

#include "testvault/TestVaultAdminRecords.h"
#include "testvault/TestVaultAdminXml.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultGlobalSettings.h"
#include "testvault/TestVaultHeader.h"
#include "testvault/TestVaultPositionalRequests.h"
#include "testvault/TestVaultProperties.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultSeed.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWorkflow.h"
#include "testvault/TestVaultWriter.h"

#include <cstddef>
#include <cstdint>

// Each selector byte picks one parser, and every parser reads the bytes after it; the admin-body
// cases take the second byte as well.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // With no bytes there is no selector byte, so the input ends at once.
    if (size < 1)
        return 0;
    TestVaultBufferSource source(QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    TestVaultReader in(source);
    try {
        // Selector bytes 128 to 255 run a request-port body.
        if (data[0] >= 128) {
            // Request bodies: the low bits pick one of the positional requests.
            static TestVaultState* state = [] {
                // The seeded vault is built on the first such input and kept for the process, so a
                // request that changes it affects what later inputs see.
                auto* s = new TestVaultState;
                TestVaultSeed::Demo(*s);
                return s;
            }();
            // The served codes are found once by asking the port about each code from 1 to 1999,
            // and are kept in ascending order.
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
            // Example: with ten served codes, selector 131 picks codes[3 % 10], the fourth served
            // code.
            header.Request = codes[(data[0] - 128) % codes.size()];
            TestVaultWriter out;
            // Run reads the body from in and writes its answer to out, which is then dropped.
            TestVaultPositionalRequests::Run(header, in, *state, out);
            return 0;
        }
        // Selector bytes 64 to 127 pick one of six record readers. Example: 70 gives (70 - 64) % 6
        // = 0, the document info; 69 gives 5, the drawing info.
        if (data[0] >= 64) {
            switch ((data[0] - 64) % 6) {
            case 0: {
                TestVaultDocumentInfo info;
                info.Read(in);
                break;
            }
            case 1: {
                TestVaultDocRev rev;
                rev.Read(in);
                break;
            }
            case 2: {
                TestVaultStatusInfo info;
                info.Read(in);
                break;
            }
            case 3:
                ReadStatusSet(in);
                break;
            case 4:
                ReadMapping(in);
                break;
            // Only remainder 5 reaches here.
            default: {
                TestVaultDrawingInfo info;
                info.Read(in);
                break;
            }
            }
            return 0;
        }
        // Selector bytes 0 to 63 give a remainder from 0 to 13. Remainder 4 has no case of its
        // own, so it falls to the default string reads along with 13. Example: 18 % 14 = 4.
        switch (data[0] % 14) {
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
            TestVaultProjectInfo info;
            info.ReadArchive(in);
            break;
        }
        case 6: {
            TestVaultStartupInfo startup;
            // Both records read from the same stream, so the repair record starts where the
            // startup record stopped.
            startup.ReadArchive(in);
            TestVaultRepairInfo repair;
            repair.ReadArchive(in);
            break;
        }
        case 7: {
            TestVaultRevisionInfo scheme;
            scheme.ReadPositional(in);
            break;
        }
        case 8: {
            TestVaultUserInfo user;
            user.ReadPositional(in);
            break;
        }
        case 9: {
            TestVaultNotificationInfo notifications;
            notifications.ReadPositional(in);
            break;
        }
        case 10:
        case 11:
        case 12: {
            // A positional admin body against a small vault; the second byte
            // picks the request.
            static constexpr int kRequests[] = {64,   73,   1017, 1046, 1048, 1049, 1050, 1053, 1054,
                                                1062, 1501, 1044, 1045, 1047, 1052, 1064, 1065, 1066};
            // Without a second byte there is no request to pick, and the input ends quietly.
            if (size < 2)
                break;
            // This vault is built anew for each input, unlike the request-port vault, so no
            // earlier body changes what this one sees.
            TestVaultState state;
            state.AddUser(QStringLiteral("root"), QStringLiteral("pw"));
            state.AddProject(QStringLiteral("P"));
            state.AddDocument(QStringLiteral("P"), {QStringLiteral("d"), QStringLiteral("A"), QString()});
            // A document with revisions to delete and restore.
            TestVaultDocument e;
            e.Name = QStringLiteral("e");
            e.Project = QStringLiteral("P");
            e.Revisions = {TestVaultRevision(), TestVaultRevision()};
            e.Revisions[0].Record.Rev = QStringLiteral("a");
            e.Revisions[1].Record.Rev = QStringLiteral("b");
            state.Documents().AddDocument(e);
            qint32 result = 0;
            const QByteArray body(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
            // Example: data[1] = 20 with 18 codes gives index 20 % 18 = 2, request 1017.
            const int request = kRequests[data[1] % (sizeof kRequests / sizeof kRequests[0])];
            // The body is everything after the request byte, and the caller is root. The request's
            // result code lands in result and is not checked.
            TestVaultAdminXml::Run(request, body, state, 0, QStringLiteral("root"), &result);
            break;
        }
        default:
            // These raw reads run in this fixed order, and each one continues where the one before
            // it stopped.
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
