#pragma once
// The two property sets of a compound document as its readers use them: the
// user-defined set, section 2 of "\005DocumentSummaryInformation", and the
// summary-information set of "\005SummaryInformation". Changes wait in the
// document until its Commit.

#include "platform/CompoundDocument.h"
#include "platform/PropertySetStream.h"

#include <optional>

class DocumentPropertySets
{
public:
    static const QString& DocumentSummaryStream();
    static const QString& SummaryStream();

    // Reads both streams of the document; drops what was changed and not stored.
    void Load(const CompoundDocument& document);
    void Clear();

    PropertySection* UserDefined();
    const PropertySection* UserDefined() const;
    const PropertySection* Summary() const;

    // Creates the user-defined set, narrow in the ANSI code page, behind an
    // empty first section when the stream has none. False when the stream
    // exists but is no property-set stream: it is kept as it is, not replaced.
    bool CreateUserDefined();
    void MarkChanged() { m_changed = true; }
    bool IsChanged() const { return m_changed; }
    // Hands a changed document-summary stream to the document.
    bool Store(CompoundDocument& document);

    // A narrow text in the set's code page; in code page 1200 the bytes are
    // UTF-16. Up to the terminator.
    static QString NarrowText(const QByteArray& bytes, int codePage);

private:
    std::optional<PropertySetStream> m_docSummary;
    std::optional<PropertySetStream> m_summary;
    bool m_docSummaryUnreadable = false;
    bool m_changed = false;
};
