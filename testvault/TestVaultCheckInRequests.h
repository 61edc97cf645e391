#pragma once
// The request-port requests that register a file uploaded on the data port:
// the check-in of a document (a new document or a new revision), the
// replacement of a revision's file and of a file kept beside a revision.
// Each takes the upload waiting under its name from the file store; without
// one the request is refused and the vault stays as it was.

#include <QtGlobal>

class TestVaultReader;
class TestVaultState;
class TestVaultWriter;
struct TestVaultHeader;

class TestVaultCheckInRequests
{
public:
    static constexpr qint32 kCheckIn = 61;
    static constexpr qint32 kReplaceFile = 101;
    static constexpr qint32 kReplaceAssociatedFile = 128;
    // Injected as the error of a check-in: the vault takes the document,
    // then the connection is cut before its answer, as when the network
    // fails between the two.
    static constexpr qint32 kTakeAndLoseAnswer = -61;

    static bool Handles(qint32 request);
    // As the positional requests: the body from in, the reply body to out,
    // the code answered returned; malformed bodies raise TestVaultError.
    static qint32 Run(const TestVaultHeader& header, TestVaultReader& in, TestVaultState& state,
                      TestVaultWriter& out);
};
