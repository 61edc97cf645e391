/*
 * Reads and writes the request header in both forms, field by field and in the same order each
 * way. The request port uses positional strings and four ints; the admin port uses archive
 * strings, the same four ints and Mode. ReadPositional leaves Mode untouched, so a header read on
 * the request port keeps whatever Mode it held.
 */
#include "testvault/TestVaultHeader.h"

#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultWriter.h"

void TestVaultHeader::ReadPositional(TestVaultReader& in)
{
    User = in.PositionalString();
    Password = in.PositionalString();
    Project = in.PositionalString();
    Request = in.Int();
    Build = in.Int();
    BodyLength = in.Int();
    ClientType = in.Int();
}

void TestVaultHeader::WritePositional(TestVaultWriter& out) const
{
    out.PositionalString(User);
    out.PositionalString(Password);
    out.PositionalString(Project);
    out.Int(Request);
    out.Int(Build);
    out.Int(BodyLength);
    out.Int(ClientType);
}

void TestVaultHeader::ReadAdmin(TestVaultReader& in)
{
    User = in.ArchiveString();
    Password = in.ArchiveString();
    Project = in.ArchiveString();
    Request = in.Int();
    Build = in.Int();
    BodyLength = in.Int();
    ClientType = in.Int();
    // Mode is the admin block's last word and is read only here.
    Mode = in.Int();
}

void TestVaultHeader::WriteAdmin(TestVaultWriter& out) const
{
    out.ArchiveString(User);
    out.ArchiveString(Password);
    out.ArchiveString(Project);
    out.Int(Request);
    out.Int(Build);
    out.Int(BodyLength);
    out.Int(ClientType);
    out.Int(Mode);
}
