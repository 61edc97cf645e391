/*
 * Binds the settings' two visitor orders to the wire. Each functor turns the three value kinds
 * into reader or writer calls for one form and one direction. Each method hands one functor to
 * VisitPositional or VisitArchive, so the field order is written only once.
 */
#include "testvault/TestVaultGlobalSettings.h"

#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultWriter.h"

namespace {

struct PositionalWriter
{
    TestVaultWriter& out;
    void operator()(const qint32& v) { out.Int(v); }
    void operator()(const QString& v) { out.PositionalString(v); }
    void operator()(const QStringList& v) { out.PositionalArray(v); }
};

struct PositionalReader
{
    TestVaultReader& in;
    void operator()(qint32& v) { v = in.Int(); }
    void operator()(QString& v) { v = in.PositionalString(); }
    // The positional form replaces a list.
    void operator()(QStringList& v) { v = in.PositionalArray(); }
};

struct ArchiveWriter
{
    TestVaultWriter& out;
    void operator()(const qint32& v) { out.Int(v); }
    // Ints are the same in both forms; only strings and lists change encoding.
    void operator()(const QString& v) { out.ArchiveString(v); }
    void operator()(const QStringList& v) { out.ArchiveStringList32(v); }
};

// Because lists are appended, reading into settings that already hold toolbox lists makes them
// longer. Read into a default object to get only the stored lists.
struct ArchiveReader
{
    TestVaultReader& in;
    void operator()(qint32& v) { v = in.Int(); }
    void operator()(QString& v) { v = in.ArchiveString(); }
    // The archive form appends, as the record's own loader does.
    void operator()(QStringList& v) { v.append(in.ArchiveStringList32()); }
};

} // namespace

void TestVaultGlobalSettings::WritePositional(TestVaultWriter& out) const
{
    VisitPositional(*this, PositionalWriter{out});
}

void TestVaultGlobalSettings::ReadPositional(TestVaultReader& in)
{
    VisitPositional(*this, PositionalReader{in});
}

void TestVaultGlobalSettings::WriteArchive(TestVaultWriter& out) const
{
    VisitArchive(*this, ArchiveWriter{out});
}

void TestVaultGlobalSettings::ReadArchive(TestVaultReader& in)
{
    VisitArchive(*this, ArchiveReader{in});
}
