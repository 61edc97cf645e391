/*
 * Serves the three requests that register an upload: each reads its whole body, rejects leftover
 * bytes, then returns any injected code without touching the vault. Vault changes go through
 * Documents().ChangeDocument with a callback that either refuses with a code or edits the document
 * and returns kOk; only after kOk does the upload move in the file store from its upload key to
 * its final key. Run dispatches by request number and answers the result as an error record alone.
 */
#include "testvault/TestVaultCheckInRequests.h"

#include "testvault/TestVaultError.h"
#include "testvault/TestVaultFileStore.h"
#include "testvault/TestVaultHeader.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultReplies.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

#include <QDateTime>

#include <functional>

namespace {

using Docs = TestVaultDocuments;

// Throws rather than returning a code, so a body longer than its fields ends the request as
// malformed.
void requireConsumed(TestVaultReader& in)
{
    if (in.Source().Remaining() > 0)
        throw TestVaultError("body holds " + std::to_string(in.Source().Remaining()) + " bytes too many");
}

QString nowText()
{
    // UTC in month/day/year form, used both for a revision's modified time and for history
    // entries.
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("MM/dd/yyyy hh:mm:ss"));
}

bool ownedByOther(const TestVaultDocument& document, const QString& user)
{
    // No conflict when either the user or the owner is empty; owner "Ann" and user "ann" count as
    // the same.
    return !user.isEmpty() && !document.Owner.isEmpty() &&
           document.Owner.compare(user, Qt::CaseInsensitive) != 0;
}

struct CheckIn
{
    QString Doc;
    QString Rev;
    QString Project;
    QString User;
    QString Note;
    qint32 ModTime = -1;
    qint32 CreateTime = -1;
    bool HasRecord = false;
    TestVaultDocRev Record;
    qint32 StdLibraryType = 0;
    bool IsUnManagedMarker = false;
    bool CreatePreviewBitmap = false;
    QString ExtraSubPath;
    QString Lifecycle;
    bool ReleaseOwnership = false;

    // Field order is wire order; the record's fields appear only when the preceding int is
    // non-zero.
    void Read(TestVaultReader& in)
    {
        Doc = in.PositionalString();
        Rev = in.PositionalString();
        Project = in.PositionalString();
        User = in.PositionalString();
        Note = in.PositionalString();
        ModTime = in.Int();
        CreateTime = in.Int();
        HasRecord = in.Int() != 0;
        if (HasRecord)
            Record.Read(in);
        StdLibraryType = in.Int();
        IsUnManagedMarker = in.Int() != 0;
        CreatePreviewBitmap = in.Int() != 0;
        ExtraSubPath = in.PositionalString();
        Lifecycle = in.PositionalString();
        ReleaseOwnership = in.Int() != 0;
    }
};

// A new document, or a new revision (an existing one of that name gets the
// new file and record) of a known one.
qint32 checkIn(const TestVaultHeader& header, TestVaultReader& in, TestVaultState& state, qint32 injected)
{
    CheckIn c;
    c.Read(in);
    requireConsumed(in);
    // The body is read and checked before an injected code is answered, so a malformed body still
    // raises.
    if (injected)
        return injected;
    if (c.Doc.isEmpty() || c.Rev.isEmpty())
        return TestVaultState::kInvalidRequest;
    TestVaultFileStore& files = state.Files();
    TestVaultFile file;
    // A check-in needs an upload waiting under the document's name; without it nothing changes.
    if (!files.Find(TestVaultFileStore::UploadKey(c.Doc), &file))
        return TestVaultState::kInvalidRequest;
    // History records the header's user when the body names none, while ownership below uses only
    // the body's user.
    const QString user = c.User.isEmpty() ? header.User : c.User;
    const bool projectKnown = state.FindProject(c.Project, nullptr);
    QString stored;
    // Passing true lets a new name come in as a created document, and only then is the project
    // checked and stored; changeRevision passes false.
    const qint32 result = state.Documents().ChangeDocument(c.Doc, true, [&](TestVaultDocument& document, bool created) {
        if (created) {
            if (!projectKnown)
                return TestVaultState::kUnknownProject;
            document.Project = c.Project;
            document.CreatedTime = c.CreateTime;
        }
        if (ownedByOther(document, c.User))
            return Docs::kDocumentInUse;
        TestVaultRevision revision;
        // FindRevision's hit is rechecked by case-insensitive name, so only a revision of that
        // exact name is replaced: its copy keeps its other fields, gains one update stamp and
        // moves to the end of the list.
        if (TestVaultRevision* existing = document.FindRevision(c.Rev);
            existing && existing->Name().compare(c.Rev, Qt::CaseInsensitive) == 0) {
            revision = *existing;
            // The pointer difference gives the index; the copy was taken first because removal
            // ends the pointer's use.
            document.Revisions.removeAt(existing - document.Revisions.data());
            revision.UpdateStamp += 1;
        }
        // Without a record in the body an existing revision keeps its old one, and a new revision
        // starts from a default record.
        if (c.HasRecord)
            revision.Record = c.Record;
        revision.Record.Rev = c.Rev;
        // Whoever checked a revision in may write it; the summary says so.
        revision.Record.Access = 1;
        revision.SavedTime = c.ModTime;
        revision.ModifiedDateTime = nowText();
        // A revision with no status takes the first configured one, or an empty text when none is
        // configured.
        if (revision.Status.isEmpty())
            revision.Status = state.Statuses().value(0);
        document.Revisions.append(revision);
        // Releasing ownership clears the owner; otherwise the body's user, possibly empty, becomes
        // owner.
        document.Owner = c.ReleaseOwnership ? QString() : c.User;
        document.LibraryKind = c.StdLibraryType;
        document.LibrarySubFolder = c.ExtraSubPath;
        document.History.append({nowText(), user, QStringLiteral("Checked in"), c.Note});
        stored = TestVaultFileStore::RevisionKey(document.Name, c.Rev);
        return TestVaultState::kOk;
    });
    // On refusal the upload stays under its upload key and the file store is unchanged.
    if (result != TestVaultState::kOk)
        return result;
    // The stored file carries the body's modification and creation times.
    file.Time1 = c.ModTime;
    file.Time2 = c.CreateTime;
    files.Remove(TestVaultFileStore::UploadKey(c.Doc));
    files.Put(stored, file);
    return TestVaultState::kOk;
}

// Runs change on the named revision of a known document that user may
// change; the vault stays as it was on a refusal.
qint32 changeRevision(TestVaultState& state, const QString& doc, const QString& rev, const QString& user,
                      const std::function<void(TestVaultDocument&, TestVaultRevision&)>& change)
{
    // Passing false leaves an unknown document uncreated; ChangeDocument's answer for that case is
    // returned as is.
    return state.Documents().ChangeDocument(doc, false, [&](TestVaultDocument& document, bool) {
        TestVaultRevision* revision = document.FindRevision(rev);
        if (!revision)
            return Docs::kUnknownRevision;
        if (ownedByOther(document, user))
            return Docs::kDocumentInUse;
        // change cannot refuse; every check is made before it runs.
        change(document, *revision);
        return TestVaultState::kOk;
    });
}

// Moves the upload waiting under uploadName to the key that place names,
// once the revision's change took effect.
qint32
replaceWithUpload(TestVaultState& state, const QString& uploadName, const QString& doc, const QString& rev,
                  const QString& user,
                  const std::function<QString(TestVaultDocument&, TestVaultRevision&, TestVaultFile&)>& place)
{
    TestVaultFileStore& files = state.Files();
    const QString uploadKey = TestVaultFileStore::UploadKey(uploadName);
    TestVaultFile file;
    // The upload is checked before the revision is touched, so a missing upload leaves the
    // document as it was.
    if (!files.Find(uploadKey, &file))
        return TestVaultState::kInvalidRequest;
    QString key;
    const qint32 result =
        changeRevision(state, doc, rev, user, [&](TestVaultDocument& document, TestVaultRevision& revision) {
            // place edits the revision and returns the destination key; it may also set the file's
            // times.
            key = place(document, revision, file);
        });
    if (result != TestVaultState::kOk)
        return result;
    // The upload moves only once the change took effect.
    files.Remove(uploadKey);
    files.Put(key, file);
    return TestVaultState::kOk;
}

qint32 replaceFile(const TestVaultHeader& header, TestVaultReader& in, TestVaultState& state, qint32 injected)
{
    const QString doc = in.PositionalString();
    const QString rev = in.PositionalString();
    const QString user = in.PositionalString();
    const QString note = in.PositionalString();
    const qint32 modTime = in.Int();
    // When set and a file is already stored for the revision, its modification time and the
    // revision's saved time are kept.
    const bool useOldTime = in.Int() != 0;
    requireConsumed(in);
    if (injected)
        return injected;
    if (doc.isEmpty() || rev.isEmpty())
        return TestVaultState::kInvalidRequest;
    // The upload is looked up under the document's own name.
    return replaceWithUpload(
        state, doc, doc, rev, user,
        [&](TestVaultDocument& document, TestVaultRevision& revision, TestVaultFile& file) {
            const QString key = TestVaultFileStore::RevisionKey(document.Name, revision.Name());
            TestVaultFile old;
            const bool hadFile = state.Files().Find(key, &old);
            // Stored file with times (100, 50) and modTime 200: useOldTime gives (100, 50) and
            // leaves SavedTime; without it, (200, 50) and SavedTime 200; with no stored file,
            // (200, 200).
            const bool keepTimes = hadFile && useOldTime;
            // The creation time stays the revision's own.
            file.Time1 = keepTimes ? old.Time1 : modTime;
            file.Time2 = hadFile ? old.Time2 : modTime;
            if (!keepTimes)
                revision.SavedTime = modTime;
            // The update stamp rises even when the times are kept.
            revision.UpdateStamp += 1;
            document.History.append(
                {nowText(), user.isEmpty() ? header.User : user, QStringLiteral("File replaced"), note});
            return key;
        });
}

qint32 replaceAssociatedFile(TestVaultReader& in, TestVaultState& state, qint32 injected)
{
    const QString doc = in.PositionalString();
    const QString rev = in.PositionalString();
    const QString user = in.PositionalString();
    QString ext = in.PositionalString();
    requireConsumed(in);
    if (injected)
        return injected;
    // ".pdf" and "pdf" name the same extension; only one leading dot is dropped.
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    if (doc.isEmpty() || rev.isEmpty() || ext.isEmpty())
        return TestVaultState::kInvalidRequest;
    // The upload waits under "doc.ext": document "A" with extension "pdf" is looked up as "A.pdf".
    return replaceWithUpload(state, doc + QLatin1Char('.') + ext, doc, rev, user,
                             [&](TestVaultDocument& document, TestVaultRevision& revision, TestVaultFile&) {
                                 // Each extension is listed once, whatever its case.
                                 if (!revision.AssociatedExtensions.contains(ext, Qt::CaseInsensitive))
                                     revision.AssociatedExtensions.append(ext);
                                 return TestVaultFileStore::AssociatedKey(document.Name, revision.Name(),
                                                                          ext);
                             });
}

} // namespace

bool TestVaultCheckInRequests::Handles(qint32 request)
{
    return request == kCheckIn || request == kReplaceFile || request == kReplaceAssociatedFile;
}

qint32 TestVaultCheckInRequests::Run(const TestVaultHeader& header, TestVaultReader& in,
                                     TestVaultState& state, TestVaultWriter& out)
{
    // Looked up by request number before dispatch; each handler treats 0 as none.
    const qint32 injected = state.TakeInjectedError(header.Request);
    qint32 result = TestVaultState::kOk;
    switch (header.Request) {
    case kCheckIn:
        // The check-in runs in full with no injected code, then TestVaultClosed is thrown instead
        // of an answer, so the vault holds the document while the client gets no reply.
        if (injected == kTakeAndLoseAnswer) {
            checkIn(header, in, state, 0);
            throw TestVaultClosed("check-in taken, its answer lost");
        }
        result = checkIn(header, in, state, injected);
        break;
    case kReplaceFile:
        result = replaceFile(header, in, state, injected);
        break;
    case kReplaceAssociatedFile:
        result = replaceAssociatedFile(in, state, injected);
        break;
    default:
        // Only the requests Handles accepts have a body here.
        throw TestVaultError("no check-in body for request " + std::to_string(header.Request));
    }
    // The answer is the error record alone.
    TestVaultReplies::WriteError(out, result);
    return result;
}
