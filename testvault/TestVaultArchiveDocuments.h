#pragma once
// The archive requests a page sends, carried out against the vault's
// documents, revisions, revision scheme and projects: deleting a document,
// checking a new name and a revision, the revision names, project settings,
// document summaries, property and configuration tables, modified times and
// the stored preview.

#include <QStringList>

class TestVaultState;
class TestVaultWriter;
struct TestVaultArchiveCall;
struct TestVaultDocument;
struct TestVaultDocumentSummary;
struct TestVaultRevisionInfo;

namespace TestVaultArchiveDocuments {

// A refused deletion names the documents that use the document (or the
// document itself when it is unknown) in a string table.
constexpr qint32 kValid = 0;
// The revision's parts are not values of the scheme's levels.
constexpr qint32 kRevisionNotInScheme = 200;
// The document already has a revision of that name.
constexpr qint32 kRevisionExists = 201;
// The revision comes before the document's latest one in the scheme.
constexpr qint32 kRevisionBeforeLatest = 207;

qint32 DeleteDocument(const TestVaultArchiveCall& call);
qint32 CheckNewDocumentName(const TestVaultArchiveCall& call);
qint32 ValidateRevision(const TestVaultArchiveCall& call);
qint32 DocumentRevisions(const TestVaultArchiveCall& call);
qint32 ProjectInfo(const TestVaultArchiveCall& call);
qint32 DocumentSummaries(const TestVaultArchiveCall& call);
qint32 PropertyData(const TestVaultArchiveCall& call);
qint32 ConfigData(const TestVaultArchiveCall& call);
qint32 PreviewInfoAlt(const TestVaultArchiveCall& call);

// One 64-bit time per name: the latest revision's saved time (flag set) or
// the document's creation time (flag 0); -1 for a name the vault lacks.
void WriteDocumentTimes(TestVaultState& state, const QStringList& names, qint32 flag, TestVaultWriter& out);

// The verdict on a new revision of a document (null: a new document) under
// the scheme; parts receives the revision's level values on success.
qint32 CheckRevision(const TestVaultRevisionInfo& scheme, const TestVaultDocument* document, const QString& revision,
                     QStringList* parts);

// The summary of a document as the server describes it.
TestVaultDocumentSummary SummaryOf(const TestVaultState& state, const TestVaultDocument& document);
// What the vault says of a name no document has, or of no name at all: no
// project and no modified date, and the revisions its scheme gives a new
// document (the first value of each level, or 1 where revisions are
// sequential, the working copy, and the first whole revision as default).
TestVaultDocumentSummary NewDocumentSummary(const TestVaultState& state);
// The summary's archive order: thirteen texts, Access, the low 32 bits of
// both times, ItemType, IsLatestRevObsolete, then the two status texts.
void WriteSummaryArchive(const TestVaultDocumentSummary& summary, TestVaultWriter& out);

} // namespace TestVaultArchiveDocuments
