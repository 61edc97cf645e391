/*
 * Carries out the archive requests that act on the vault's documents, revisions and projects. Each
 * request handler takes a TestVaultArchiveCall, returns its injected error before touching the
 * vault, and otherwise writes its answer values into the call's Reads writer. Named lookups go
 * through findDocument, which also requires the document to lie in the header's project. Revision
 * names are split by the state's three-level scheme through positionIn and placeRevision, and
 * their places are compared level by level. Table answers pass through tablePerDocument, and a
 * deletion changes the document list only inside the store's Update callback.
 */
#include "testvault/TestVaultArchiveDocuments.h"

#include "testvault/TestVaultArchiveBody.h"
#include "testvault/TestVaultArchiveRequests.h"
#include "testvault/TestVaultDocuments.h"
#include "testvault/TestVaultFileData.h"
#include "testvault/TestVaultHeader.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <functional>
#include <optional>

namespace {

using Docs = TestVaultDocuments;

// Whether a document lies in the project a request names; an empty project
// names the whole vault. A project is named by its name or its path.
bool inProject(const TestVaultState& state, const TestVaultDocument& document, const QString& project)
{
    // A document whose own project text matches the request's, ignoring case, is in it without
    // resolving anything.
    if (project.isEmpty() || document.Project.compare(project, Qt::CaseInsensitive) == 0)
        return true;
    // Otherwise both names are resolved through ProjectOfDocument and compared; a request project
    // that resolves to nothing never matches.
    const QString wanted = state.ProjectOfDocument(project);
    return !wanted.isEmpty() && state.ProjectOfDocument(document.Project).compare(wanted, Qt::CaseInsensitive) == 0;
}

// The document a request names within its project; false when the vault has
// none there.
bool findDocument(const TestVaultArchiveCall& c, const QString& name, TestVaultDocument* document)
{
    // The && keeps inProject from reading *document unless FindDocument filled it; a document
    // outside the project reads as missing.
    return c.State.Documents().FindDocument(name, document) && inProject(c.State, *document, c.Header.Project);
}

// The row's four columns are always name, project, revision, owner, with empty text for what the
// caller leaves out.
QStringList refusalRow(const QString& name, const QString& project, const QString& revision = QString(),
                       const QString& owner = QString())
{
    return {name, project, revision, owner};
}

// --- the revision scheme ----------------------------------------------------------

enum LevelType
{
    // A level of this type ends the scheme: placeRevision counts only the levels before the first
    // kNoLevel.
    kNoLevel = 0,
    kListLevel = 1,
    kRangeLevel = 2
};

// The place of a value among the level's values, or -1 when it is none of
// them.
int positionIn(const QStringList& values, qint32 type, const QString& part)
{
    // An empty part never places, so a revision ending in a separator fails the scheme.
    if (part.isEmpty())
        return -1;
    // A list level's place is the case-insensitive index of the part in the list.
    if (type == kListLevel) {
        for (int i = 0; i < values.size(); ++i) {
            if (values[i].compare(part, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    // A range level needs both bounds; any other type, or a short list, places nothing.
    if (type != kRangeLevel || values.size() < 2)
        return -1;
    bool loOk = false, hiOk = false, partOk = false;
    const int lo = values[0].toInt(&loOk);
    const int hi = values[1].toInt(&hiOk);
    const int number = part.toInt(&partOk);
    // Numeric bounds give the offset from the low bound: with {"1","9"}, "3" places at 2 and "10"
    // fails.
    if (loOk && hiOk)
        return partOk && number >= lo && number <= hi ? number - lo : -1;
    // Single-letter bounds compare upper-cased characters: with {"a","z"}, "C" places at 2.
    if (values[0].size() == 1 && values[1].size() == 1 && part.size() == 1) {
        const char16_t first = values[0].toUpper()[0].unicode();
        const char16_t last = values[1].toUpper()[0].unicode();
        const char16_t c = part.toUpper()[0].unicode();
        return c >= first && c <= last ? int(c - first) : -1;
    }
    return -1;
}

// Splits a revision into its level values and their places; false when it
// does not fit the scheme.
bool placeRevision(const TestVaultRevisionInfo& scheme, const QString& revision, QStringList* parts,
                   QList<int>* places)
{
    // The third level has no separator, since no level follows it.
    const QStringList* values[] = {&scheme.PrimaryScheme, &scheme.SecondaryScheme, &scheme.TertiaryScheme};
    const qint32 types[] = {scheme.PrimaryType, scheme.SecondaryType, scheme.TertiaryType};
    const QString separators[] = {scheme.PrimarySeparator, scheme.SecondarySeparator, QString()};
    // Levels after the first kNoLevel are ignored even if their types are set.
    int defined = 0;
    while (defined < 3 && types[defined] != kNoLevel)
        ++defined;
    QString rest = revision;
    bool more = true;
    for (int level = 0; level < defined && more; ++level) {
        QString part = rest;
        more = false;
        const bool nextDefined = level + 1 < defined;
        // When the separator does not occur in what is left, the whole rest is this level's part
        // and the loop ends. Example: list {A,B,C} with ".", then range {1,9}: "B.3" gives parts
        // {B,3} and places {1,2}; "B" gives {B} and {1}, accepted only with TrailingRevOptional.
        if (nextDefined && !separators[level].isEmpty()) {
            const qsizetype at = rest.indexOf(separators[level], 0, Qt::CaseInsensitive);
            if (at >= 0) {
                part = rest.left(at);
                rest = rest.mid(at + separators[level].size());
                more = true;
            }
        }
        // On a failed level the function returns false with parts and places holding only the
        // levels already placed.
        const int place = positionIn(*values[level], types[level], part);
        if (place < 0)
            return false;
        parts->append(part);
        places->append(place);
    }
    // Text after the last level is part of its value and fails above; levels
    // left out must be optional.
    return places->size() == defined || (scheme.TrailingRevOptional != 0 && !places->isEmpty());
}

// --- tables ---------------------------------------------------------------------

QByteArray table(const QList<QStringList>& rows)
{
    // The rows go through TestVaultFileData::WriteRows, giving a table's bytes for the Reads
    // writer.
    TestVaultWriter out;
    TestVaultFileData::WriteRows(out, rows);
    return out.Bytes();
}

// One table per entry of the first list: rowsOf gets the document's
// revision and the entry of the second list at the same place. The revision
// is the one that revision names, or (no revision given) the one the second
// list names. A document or revision the vault lacks gets an empty table.
qint32 tablePerDocument(const TestVaultArchiveCall& c, const std::optional<QString>& revision,
                        const std::function<QList<QStringList>(const TestVaultRevision&, const QString&)>& rowsOf)
{
    // An injected error returns before any table is written.
    if (c.Injected)
        return c.Injected;
    const QStringList documents = c.Args.List(0);
    const QStringList second = c.Args.List(1);
    for (qsizetype i = 0; i < documents.size(); ++i) {
        TestVaultDocument document;
        const TestVaultRevision* found = nullptr;
        // This lookup does not apply the header's project, unlike findDocument.
        if (c.State.Documents().FindDocument(documents[i], &document))
            found = document.FindRevision(revision ? *revision : second.value(i));
        // Exactly one table per requested name is written, empty ones included, so the tables line
        // up with the names sent.
        c.Reads.Raw(table(found ? rowsOf(*found, second.value(i)) : QList<QStringList>()));
    }
    return TestVaultState::kOk;
}

} // namespace

namespace TestVaultArchiveDocuments {

// The answer table is written only when the deletion fails, which is when the request's entry
// sends its reads.
qint32 DeleteDocument(const TestVaultArchiveCall& c)
{
    const QString name = c.Args.String(0);
    QList<QStringList> refusal;
    qint32 result = c.Injected;
    // The project is resolved before the documents' lock is taken, which
    // comes after the state's.
    TestVaultDocument found;
    // The project check happens here, outside Update; inside, the name is looked up again in the
    // list Update hands over, and a miss there gives kUnknownItem.
    if (result == TestVaultState::kOk && !findDocument(c, name, &found))
        result = Docs::kUnknownItem;
    if (result == TestVaultState::kOk) {
        result = c.State.Documents().Update([&](QList<TestVaultDocument>& documents) {
            const int at = Docs::IndexOf(documents, name);
            if (at < 0)
                return Docs::kUnknownItem;
            // Any document that uses this one blocks the deletion, and each user becomes a refusal
            // row with its latest revision and owner.
            const QStringList users = Docs::WhereUsed(documents, name);
            for (const QString& user : users) {
                const TestVaultDocument& other = documents[Docs::IndexOf(documents, user)];
                const TestVaultRevision* latest = other.FindRevision(QString());
                refusal.append(
                    refusalRow(other.Name, other.Project, latest ? latest->Name() : QString(), other.Owner));
            }
            if (!users.isEmpty())
                return Docs::kDocumentInUse;
            documents.removeAt(at);
            return TestVaultState::kOk;
        });
    }
    if (result != TestVaultState::kOk) {
        // With no users to name, the single row names the requested document and the header's
        // project.
        if (refusal.isEmpty())
            refusal.append(refusalRow(name, c.Header.Project));
        c.Reads.Raw(table(refusal));
    }
    return result;
}

qint32 CheckNewDocumentName(const TestVaultArchiveCall& c)
{
    // A name of only whitespace is invalid; an existing name anywhere in the vault, whatever its
    // project, is taken.
    if (c.Injected)
        return c.Injected;
    const QString name = c.Args.String(0);
    if (name.trimmed().isEmpty())
        return TestVaultState::kInvalidRequest;
    TestVaultDocument existing;
    return c.State.Documents().FindDocument(name, &existing) ? Docs::kDocumentExists : TestVaultState::kOk;
}

// The checks run in order: empty name, a revision of that exact name, fit to the scheme, then
// order against the latest revision.
qint32 CheckRevision(const TestVaultRevisionInfo& scheme, const TestVaultDocument* document, const QString& revision,
                     QStringList* parts)
{
    if (revision.isEmpty())
        return kRevisionNotInScheme;
    if (document && document->FindRevision(revision))
        return kRevisionExists;
    QStringList found;
    QList<int> places;
    // Places stay empty here, so the order check below is skipped for a vault without a scheme.
    if (scheme.PrimaryType == kNoLevel) {
        // A vault without a scheme takes any revision text.
        found = QStringList{revision};
    } else if (!placeRevision(scheme, revision, &found, &places)) {
        return kRevisionNotInScheme;
    }
    const TestVaultRevision* latest = document ? document->FindRevision(QString()) : nullptr;
    QStringList latestParts;
    QList<int> latestPlaces;
    // A latest revision that no longer fits the scheme is not compared.
    if (latest && !places.isEmpty() && placeRevision(scheme, latest->Name(), &latestParts, &latestPlaces)) {
        // Levels left out count before every value of their level.
        while (places.size() < 3)
            places.append(-1);
        while (latestPlaces.size() < 3)
            latestPlaces.append(-1);
        // QList compares place by place. Example: latest "B.3" is {1,2,-1}; "B" becomes {1,-1,-1}
        // and comes before it, while "C.1" as {2,0,-1} is valid.
        if (places < latestPlaces)
            return kRevisionBeforeLatest;
        // Equal places with different text, such as "b.3" against "B.3" on list levels, count as
        // the same revision.
        if (places == latestPlaces)
            return kRevisionExists;
    }
    if (parts)
        *parts = found;
    return kValid;
}

qint32 ValidateRevision(const TestVaultArchiveCall& c)
{
    if (c.Injected)
        return c.Injected;
    TestVaultDocument document;
    const bool known = findDocument(c, c.Args.String(0), &document);
    QStringList parts;
    // An unknown document is not an error: the revision is checked as a new document's first.
    const qint32 result = CheckRevision(c.State.RevisionScheme(), known ? &document : nullptr, c.Args.String(1), &parts);
    if (result == TestVaultState::kOk) {
        // The revision's level values, then the revision it follows.
        const TestVaultRevision* latest = known ? document.FindRevision(QString()) : nullptr;
        // The level values, then the latest revision's name (empty for a new document), are
        // written only on success.
        c.Reads.ArchiveStringArray(parts);
        c.Reads.ArchiveString(latest ? latest->Name() : QString());
    }
    return result;
}

qint32 DocumentRevisions(const TestVaultArchiveCall& c)
{
    if (c.Injected)
        return c.Injected;
    TestVaultDocument document;
    if (!findDocument(c, c.Args.String(0), &document))
        return Docs::kUnknownDocument;
    QStringList names;
    // Names are written in the order the document stores its revisions.
    for (const TestVaultRevision& revision : document.Revisions)
        names.append(revision.Name());
    c.Reads.ArchiveStringArray(names);
    return TestVaultState::kOk;
}

qint32 ProjectInfo(const TestVaultArchiveCall& c)
{
    if (c.Injected)
        return c.Injected;
    TestVaultProjectInfo info;
    // The first string names the project; GetProjectInfo's result is passed back as the request's,
    // and info is written only on success.
    const qint32 result = c.State.GetProjectInfo(c.Args.String(0), &info);
    if (result == TestVaultState::kOk)
        info.WriteArchive(c.Reads);
    return result;
}

TestVaultDocumentSummary SummaryOf(const TestVaultState& state, const TestVaultDocument& document)
{
    TestVaultDocumentSummary summary;
    summary.Number = document.Number;
    summary.Description = document.Description;
    summary.Project = document.Project;
    // The admin port's project record describes the project the document is in.
    TestVaultProjectInfo project;
    // A failed project lookup leaves ProjectDescription empty rather than failing the summary.
    if (state.GetProjectInfo(state.ProjectOfDocument(document.Project), &project) == TestVaultState::kOk)
        summary.ProjectDescription = project.Description;
    summary.DocName = document.Name;
    summary.Owner = document.Owner;
    summary.CreatedTime = document.CreatedTime;
    summary.ItemType = document.ItemType;
    // The status property is always named "Status"; its value comes from the latest revision.
    summary.StatusPropertyName = QStringLiteral("Status");
    const TestVaultRevision* latest = document.FindRevision(QString());
    // A document without revisions gets only its own fields; revision texts, times and access stay
    // default.
    if (!latest)
        return summary;
    summary.CurrentRevision = latest->Name();
    summary.ModifiedDateTime = latest->ModifiedDateTime;
    // The parts of a revision name, split at its separators.
    const QStringList parts = latest->Name().split(QLatin1Char('.'));
    summary.PrimaryRev = parts.value(0);
    summary.SecondaryRev = parts.value(1);
    summary.TertiaryRev = parts.value(2);
    summary.DefaultRev = latest->Name();
    summary.SavedTime = latest->SavedTime;
    summary.StatusPropertyValue = latest->Status;
    summary.Access = latest->Record.Access;
    summary.IsLatestRevObsolete = latest->Record.Obsolete;
    return summary;
}

TestVaultDocumentSummary NewDocumentSummary(const TestVaultState& state)
{
    const TestVaultRevisionInfo scheme = state.RevisionScheme();
    TestVaultDocumentSummary summary;
    summary.StatusPropertyName = QStringLiteral("Status");
    // A new document always reports access 1.
    summary.Access = 1;
    summary.WorkingRev = scheme.WorkingCopy;
    if (scheme.UseSequentialRev) {
        // A sequential scheme counts from 1.
        summary.PrimaryRev = QStringLiteral("1");
        summary.DefaultRev = summary.PrimaryRev;
        return summary;
    }
    if (scheme.PrimaryType == kNoLevel) {
        // A vault without a scheme takes any revision; it proposes "A".
        summary.PrimaryRev = QStringLiteral("A");
        summary.DefaultRev = summary.PrimaryRev;
        return summary;
    }
    summary.PrimaryRev = scheme.PrimaryScheme.value(0);
    summary.SecondaryRev = scheme.SecondaryType == kNoLevel ? QString() : scheme.SecondaryScheme.value(0);
    // The tertiary value is proposed only when a secondary one is.
    summary.TertiaryRev = scheme.TertiaryType == kNoLevel || summary.SecondaryRev.isEmpty()
                              ? QString()
                              : scheme.TertiaryScheme.value(0);
    // Example: list {A,B} with "-", then range {"1","9"}, no third level, gives PrimaryRev "A",
    // SecondaryRev "1" and DefaultRev "A-1".
    summary.DefaultRev = summary.PrimaryRev;
    if (!summary.SecondaryRev.isEmpty())
        summary.DefaultRev += scheme.PrimarySeparator + summary.SecondaryRev;
    if (!summary.TertiaryRev.isEmpty())
        summary.DefaultRev += scheme.SecondarySeparator + summary.TertiaryRev;
    return summary;
}

void WriteSummaryArchive(const TestVaultDocumentSummary& s, TestVaultWriter& out)
{
    // The client reads these fields in exactly this order; reordering them shifts every following
    // value.
    for (const QString* text : {&s.Number, &s.Description, &s.CurrentRevision, &s.Project, &s.ProjectDescription,
                                &s.ModifiedDateTime, &s.DocName, &s.Owner, &s.PrimaryRev, &s.SecondaryRev,
                                &s.TertiaryRev, &s.WorkingRev, &s.DefaultRev})
        out.ArchiveString(*text);
    out.Int(s.Access);
    // Casting through quint64 and quint32 keeps the low 32 bits: a time of 0x100000005 is written
    // as 5.
    out.Int(qint32(quint32(quint64(s.SavedTime))));
    out.Int(qint32(quint32(quint64(s.CreatedTime))));
    out.Int(s.ItemType);
    out.Int(s.IsLatestRevObsolete);
    out.ArchiveString(s.StatusPropertyName);
    out.ArchiveString(s.StatusPropertyValue);
}

qint32 DocumentSummaries(const TestVaultArchiveCall& c)
{
    if (c.Injected)
        return c.Injected;
    // A name the vault lacks gets an empty summary: no project means no
    // such document.
    for (const QString& name : c.Args.List(0)) {
        TestVaultDocument document;
        const TestVaultDocumentSummary summary =
            c.State.Documents().FindDocument(name, &document) ? SummaryOf(c.State, document) : NewDocumentSummary(c.State);
        WriteSummaryArchive(summary, c.Reads);
    }
    return TestVaultState::kOk;
}

qint32 PropertyData(const TestVaultArchiveCall& c)
{
    // Per document: the latest revision's properties, or those of the named
    // configuration.
    return tablePerDocument(c, QString(), [&](const TestVaultRevision& latest, const QString& config) {
        // With no configuration named, the latest revision's own properties are used; a named one
        // that is missing or has no property list gives an empty table.
        TestVaultPropertyList properties = latest.Record.Properties;
        if (!config.isEmpty()) {
            properties.clear();
            for (const TestVaultConfig& each : latest.Record.Configs) {
                // If several configurations match the name, the last one's properties win.
                if (each.Name.compare(config, Qt::CaseInsensitive) == 0 && each.Properties)
                    properties = *each.Properties;
            }
        }
        QList<QStringList> rows;
        // Each property is one two-column row: label, then value.
        for (const TestVaultProperty& property : properties)
            rows.append({property.Label, property.Value});
        return rows;
    });
}

qint32 ConfigData(const TestVaultArchiveCall& c)
{
    // Per document and revision (empty: the latest): name, alternative name
    // and description of each configuration.
    return tablePerDocument(c, std::nullopt, [](const TestVaultRevision& revision, const QString&) {
        QList<QStringList> rows;
        for (const TestVaultConfig& config : revision.Record.Configs)
            rows.append({config.Name, config.Alt, config.Desc});
        return rows;
    });
}

qint32 PreviewInfoAlt(const TestVaultArchiveCall& c)
{
    if (c.Injected)
        return c.Injected;
    TestVaultDocument document;
    if (!findDocument(c, c.Args.String(0), &document))
        return Docs::kUnknownDocument;
    // Previews are kept per revision, whatever the configuration.
    const TestVaultRevision* revision = document.FindRevision(c.Args.String(1));
    if (!revision)
        return Docs::kUnknownRevision;
    // The preview type is always written; a byte count and the bytes follow only for types 1 to 3.
    c.Reads.Int(revision->PreviewType);
    if (revision->PreviewType >= 1 && revision->PreviewType <= 3) {
        c.Reads.Int(qint32(revision->Preview.size()));
        c.Reads.Raw(revision->Preview);
    }
    return TestVaultState::kOk;
}

void WriteDocumentTimes(TestVaultState& state, const QStringList& names, qint32 flag, TestVaultWriter& out)
{
    for (const QString& name : names) {
        TestVaultDocument document;
        qint64 time = -1;
        if (state.Documents().FindDocument(name, &document)) {
            const TestVaultRevision* latest = document.FindRevision(QString());
            // A known document with no revisions also gives -1 when the flag asks for a saved
            // time.
            time = flag == 0 ? document.CreatedTime : (latest ? latest->SavedTime : -1);
        }
        out.Int64(time);
    }
}

} // namespace TestVaultArchiveDocuments
