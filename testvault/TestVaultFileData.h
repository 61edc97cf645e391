#pragma once
// The string table the server answers with (the documents that keep a project
// from being deleted): its framework-archive form, either as rows of string
// arrays written as objects, or as one compact block of kind 3, 4 or 5.

#include <QByteArray>
#include <QList>
#include <QStringList>

class TestVaultWriter;

namespace TestVaultFileData {

// Store type byte 2, the object array of rows, ColumnCount, RowCount.
void WriteRows(TestVaultWriter& out, const QList<QStringList>& rows);
// Store type byte 1, the block's size and bytes, ColumnCount, RowCount. Kind 0
// picks the smallest kind the table fits.
void WriteBlock(TestVaultWriter& out, const QList<QStringList>& rows, int kind = 0);

// The compact block alone; empty when the table does not fit the kind.
QByteArray Block(const QList<QStringList>& rows, int kind, int headerNumber = -1);
int ChooseKind(const QList<QStringList>& rows);

} // namespace TestVaultFileData
