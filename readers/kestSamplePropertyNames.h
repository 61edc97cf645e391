#pragma once
// The custom property names of a sample document, read without changing it.

#include <QString>
#include <QStringList>

// Appends the names of the document's user-defined properties in their
// order; false when the file cannot be opened as a document.
bool ReadSamplePropertyNames(const QString& path, QStringList& names);
