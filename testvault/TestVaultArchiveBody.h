#pragma once
// The values a client sends after the header of an archive request, read by
// their structure: framework wide strings, ints, string arrays, times and
// string-table records. A body is described by a string of value kinds, one
// letter per value in wire order, so every request's parser is the same code.
// Every count and length is checked before anything is allocated; bytes that
// do not form the described values raise TestVaultError.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TestVaultReader;
class TestVaultWriter;

// The values of one body, each kind in the order it arrived.
struct TestVaultArchiveArgs
{
    QStringList Strings;
    QList<qint32> Ints;
    QList<QStringList> Lists;
    // Each record as the exact bytes it arrived in.
    QList<QByteArray> Records;
    QList<qint64> Times;

    QString String(int i) const { return Strings.value(i); }
    qint32 Int(int i, qint32 otherwise = 0) const { return Ints.value(i, otherwise); }
    QStringList List(int i) const { return Lists.value(i); }
};

namespace TestVaultArchiveBody {

// Value kinds of a body description.
constexpr char kString = 's';
constexpr char kInt = 'i';
constexpr char kList = 'l';
constexpr char kRecord = 'r';
constexpr char kTime = 't';

// Reads the values that kinds describes, in order.
TestVaultArchiveArgs Read(TestVaultReader& in, const char* kinds);

// One string-table record in its archive form: the store type byte; for 1 a
// sized compact block, for 2 an object array of string arrays; then the
// column and row counts. Returns the record's bytes as they arrived; rows,
// when given, receives the rows of an object-array record.
QByteArray ReadFileData(TestVaultReader& in, QList<QStringList>* rows = nullptr);

// An empty table as the client's default-constructed record writes it.
QByteArray EmptyFileData();

} // namespace TestVaultArchiveBody
