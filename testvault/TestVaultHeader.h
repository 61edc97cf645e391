#pragma once
// The request header as the server reads it: User, Password, Project, then
// Request, Build, BodyLength and ClientType; on the admin port the mode value
// follows inside the same length-prefixed block.

#include <QString>

class TestVaultReader;
class TestVaultWriter;

struct TestVaultHeader
{
    QString User;
    QString Password;
    QString Project;
    qint32 Request = 0;
    qint32 Build = 0;
    qint32 BodyLength = 0;
    qint32 ClientType = 0;
    // Admin port only.
    qint32 Mode = 0;

    // The request port's block (after its length word), positional form.
    void ReadPositional(TestVaultReader& in);
    void WritePositional(TestVaultWriter& out) const;
    // The admin port's block (after its length word): archive strings, four
    // ints and the mode.
    void ReadAdmin(TestVaultReader& in);
    void WriteAdmin(TestVaultWriter& out) const;
};
