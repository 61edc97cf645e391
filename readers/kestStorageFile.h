#pragma once
// Named text properties, thumbnail and times of OLE compound documents: the
// user-defined property set (section 2 of "\005DocumentSummaryInformation")
// and the summary-information set ("\005SummaryInformation") over the
// compound-document layer and our own property-set codec.
//
// A document is opened for reading or for writing as the caller asks;
// changes reach the file at Commit (or at Close, which keeps what was written,
// as a direct-mode document does), through one atomic rewrite.
// The string kind learned from a document (narrow or wide) belongs to that
// document and is forgotten when it is closed.

#include "platform/CompoundDocument.h"
#include "platform/DocumentPropertySets.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class kestStorageFile
{
public:
    // What GetPropertyType answers and SetProperty writes.
    static constexpr int StringTypeUnknown = 0;

    kestStorageFile() = default;
    virtual ~kestStorageFile();
    kestStorageFile(const kestStorageFile&) = delete;
    kestStorageFile& operator=(const kestStorageFile&) = delete;

    // Read-write and exclusive unless the mode says otherwise.
    bool Open(const QString& path, int mode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
    // Writes what is pending, then lets the document go; TRUE. Changes a
    // Commit was refused for (and none made since) are let go unwritten.
    bool Close();
    bool IsOpen() const { return m_document.IsOpen(); }

    bool GetProperty(const QString& name, QString& text);
    bool GetPropertyType(const QString& name, int& type);
    bool SetProperty(const QString& name, const QString& text);
    bool DeleteProperty(const QString& name);
    int GetPropertyNames(QStringList& names);
    int GetCodePage() const;
    // The metafile bits of a clipboard-format metafile thumbnail; empty for none.
    QByteArray GetThumbnail();
    bool Commit();
    bool Revert();

    // Opens the document by itself, shared for reading, so a document another
    // user holds still answers; this object's own document is left alone.
    bool GetCreationTime(const QString& path, qint64& time);
    static bool GetFileModifiedTime(const QString& path, qint64& time);

    HRESULT GetLastResult() const { return m_lastResult; }
    // The named stream of the "Contents" storage; empty when there is none.
    QByteArray ReadContentsStream(const QString& streamName = QStringLiteral("pxModel"));

private:
    CompoundDocument m_document;
    DocumentPropertySets m_sets;
    HRESULT m_lastResult = S_OK;
    int m_stringType = StringTypeUnknown;
    // The last Commit was refused, and nothing changed since.
    bool m_commitRefused = false;
};
