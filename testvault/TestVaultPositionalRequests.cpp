/*
 * Serves the request port's positional bodies. Run finds the handler for the header's request code
 * in a linear table and passes it a Call holding the header, the body reader, the vault state, the
 * reply writer and the code state.TakeInjectedError gives for that request. A handler reads its
 * body, queries or changes the state and writes the reply. Most replies lead with an error record
 * and send a presence word and payload only on success; a few have layouts of their own. Document
 * changes go through changeDocuments, so an injected code or a refusal found while reading stops
 * them before the state's Update runs.
 */
#include "testvault/TestVaultPositionalRequests.h"

#include "testvault/TestVaultArchiveDocuments.h"
#include "testvault/TestVaultCopyJob.h"
#include "testvault/TestVaultError.h"
#include "testvault/TestVaultHeader.h"
#include "testvault/TestVaultProperties.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultReplies.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWorkflow.h"
#include "testvault/TestVaultWriter.h"

#include <functional>

namespace {

using Requests = TestVaultPositionalRequests;
using Docs = TestVaultDocuments;
constexpr qint32 kOk = TestVaultState::kOk;
constexpr qint32 kInvalid = TestVaultState::kInvalidRequest;

// One request being served.
struct Call
{
    // Holds references only, so a Call must not outlive the header, reader, state and writer that
    // Run passes in for one handler call.
    const TestVaultHeader& header;
    TestVaultReader& in;
    TestVaultState& state;
    TestVaultWriter& out;
    // The code a test asked this request to answer; 0 for none.
    qint32 injected;

    qint32 code() const { return header.Request; }
    // The int "Request" a body that sends its code first begins with.
    void requestWord() const
    {
        // Checking against the header makes a body framed for another request throw before
        // anything is read into the wrong fields.
        const qint32 request = in.Int();
        if (request != code())
            throw TestVaultError("body carries request " + std::to_string(request) + " under header " +
                                 std::to_string(code()));
    }
    QString text() const { return in.PositionalString(); }
    void error(qint32 result) const { TestVaultReplies::WriteError(out, result); }
    // A body with bytes left over changes nothing: checked before a change.
    void end() const
    {
        // Handlers that change the vault call this after reading every field and before
        // changeDocuments or any other state call, so trailing bytes throw and nothing is altered.
        if (in.Source().Remaining() > 0)
            throw TestVaultError("body holds " + std::to_string(in.Source().Remaining()) + " bytes too many");
    }
};

void addHistory(TestVaultDocument& document, const QString& user, const QString& action,
                const QString& note = QString())
{
    document.AddHistory(user, action, note);
}

// The statuses in force: the stored workflow, or the vault's plain status
// list while no workflow was stored.
TestVaultStatusInfo workflowOf(TestVaultState& state)
{
    TestVaultStatusInfo info;
    // A workflow that is stored but holds no statuses counts as none, so the plain list is used
    // instead; those items carry no rules.
    if (!TestVaultWorkflow::Stored(state, &info) || info.Items.isEmpty()) {
        // Reset first so that nothing Stored partly filled in survives next to the plain names.
        info = TestVaultStatusInfo();
        for (const QString& name : state.Statuses())
            info.Items.append({name, {}});
    }
    return info;
}

// The document and (empty name: latest) revision a query names; result is
// the injected code, else 100 for an unknown document or 22 for an unknown
// revision. Not copied: revision points into document.
struct Target
{
    // Must stay declared before rev; otherwise the body's Doc and Rev would be read into each
    // other.
    QString doc;
    QString rev;
    TestVaultDocument document;
    // Points into document.Revisions and stays null unless find succeeded.
    const TestVaultRevision* revision = nullptr;
    qint32 result = kOk;

    // Reads "Doc" and then "Rev" from the body (members start in order).
    explicit Target(const Call& c) : doc(c.text()), rev(c.text()), result(c.injected) { find(c.state); }
    Target(TestVaultState& state, QString name, QString revName, qint32 injected)
        : doc(std::move(name)), rev(std::move(revName)), result(injected)
    {
        find(state);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

private:
    void find(TestVaultState& state)
    {
        // An injected code skips the lookup, so the query reports that code even for a document
        // that exists.
        if (result != kOk)
            return;
        if (!state.Documents().FindDocument(doc, &document))
            result = Docs::kUnknownDocument;
        else if (!(revision = document.FindRevision(rev)))
            result = Docs::kUnknownRevision;
    }
};

// The injected code, else the refusal found while reading, else the code of
// the change run on the documents (which then takes effect only on 0).
qint32 changeDocuments(const Call& c, qint32 refusal,
                       const std::function<qint32(QList<TestVaultDocument>&)>& change)
{
    // Example: injected 0 and a refusal of kInvalid give kInvalid, and the change never runs. A
    // non-zero injected code wins over both.
    const qint32 result = c.injected ? c.injected : refusal;
    return result ? result : c.state.Documents().Update(change);
}

// The shared ending of the change handlers: the error record is the whole reply, and its code is
// returned as well.
qint32 answer(const Call& c, qint32 result)
{
    c.error(result);
    return result;
}

// --- document queries ---------------------------------------------------------

qint32 documentSummary(const Call& c)
{
    c.requestWord();
    const QString name = c.text();
    // No name at all asks for what a new document would get.
    if (name.isEmpty()) {
        // With an empty name, only the injected code decides the answer; no lookup runs.
        c.error(c.injected);
        c.out.Int(c.injected == kOk ? 1 : 0);
        if (c.injected == kOk)
            TestVaultArchiveDocuments::NewDocumentSummary(c.state).Write(c.out);
        return c.injected;
    }
    const Target t(c.state, name, QString(), c.injected);
    // A name no document has is no error: its summary is a new document's.
    const bool unknown = t.result == Docs::kUnknownDocument && !t.doc.isEmpty();
    // Example: a name no document has gives kOk and a new document's summary. Any other failure,
    // injected or found, keeps its own code.
    const qint32 result = unknown ? kOk : t.result;
    c.error(result);
    c.out.Int(result == kOk ? 1 : 0);
    if (result != kOk)
        return result;
    (unknown ? TestVaultArchiveDocuments::NewDocumentSummary(c.state)
             : TestVaultArchiveDocuments::SummaryOf(c.state, t.document))
        .Write(c.out);
    return result;
}

qint32 documentInfo(const Call& c)
{
    // Starts with the document name: unlike most queries, this body carries no request word.
    const QString name = c.text();
    const bool latestOnly = c.in.Int() != 0;
    TestVaultDocument document;
    const qint32 result =
        c.injected ? c.injected
                   : (c.state.Documents().FindDocument(name, &document) ? kOk : Docs::kUnknownDocument);
    c.error(result);
    TestVaultDocumentInfo info;
    if (result == kOk) {
        for (const TestVaultRevision& rev : document.Revisions)
            info.Revisions.append(rev.Record);
        // With latestOnly set, only the last record of the list is kept; a list of one is left as
        // is.
        if (latestOnly && info.Revisions.size() > 1)
            info.Revisions = {info.Revisions.last()};
        info.History = document.History;
        info.Doc = document.Name;
        info.Project = document.Project;
        info.Owner = document.Owner;
    }
    // The info record goes out on failure too, holding only its defaults, so the reply layout
    // never depends on the code.
    info.Write(c.out);
    return result;
}

qint32 propertyInfo(const Call& c)
{
    // Target reads Doc and Rev, and the configuration name follows them in the body.
    const Target t(c);
    const QString config = c.text();
    qint32 result = t.result;
    TestVaultPropertyList properties;
    // An empty configuration asks for the revision's own properties. Otherwise the configuration
    // is found by name, case-insensitively.
    if (result == kOk && config.isEmpty()) {
        properties = t.revision->Record.Properties;
    } else if (result == kOk) {
        const auto& configs = t.revision->Record.Configs;
        auto it = std::find_if(configs.begin(), configs.end(), [&](const TestVaultConfig& entry) {
            return entry.Name.compare(config, Qt::CaseInsensitive) == 0;
        });
        // An unknown configuration is kUnknownItem. A configuration with no property list of its
        // own answers success with an empty list.
        if (it == configs.end())
            result = Docs::kUnknownItem;
        else if (it->Properties)
            properties = *it->Properties;
    }
    c.error(result);
    c.out.Int(result == kOk ? 1 : 0);
    if (result == kOk)
        WritePropertyList(c.out, properties);
    return result;
}

qint32 documentRevInfo(const Call& c)
{
    // There is no request word here; the body is Doc and Rev alone.
    const Target t(c);
    const qint32 result = t.result;
    c.error(result);
    c.out.Int(result == kOk ? 1 : 0);
    if (result == kOk)
        t.revision->Record.Write(c.out);
    return result;
}

// Requests answered with one value of a revision: update stamp, CAD version.
qint32 revisionValue(const Call& c, qint32 TestVaultRevision::*field)
{
    // field points to one qint32 member of the revision. The handler table binds it through
    // captureless lambdas, which convert to the plain Handler pointer.
    c.requestWord();
    const Target t(c);
    const qint32 result = t.result;
    c.error(result);
    // A failure still fills the value slot, with 0.
    c.out.Int(result == kOk ? t.revision->*field : 0);
    return result;
}

qint32 isTopLevel(const Call& c)
{
    c.requestWord();
    const QString doc = c.text();
    const QList<TestVaultDocument> all = c.state.Documents().Documents();
    qint32 result = c.injected;
    // Only an existing document whose where-used list is empty answers 1; an unknown document
    // answers 0 along with its error code.
    if (!result && Docs::IndexOf(all, doc) < 0)
        result = Docs::kUnknownDocument;
    c.error(result);
    c.out.Int(result == kOk && Docs::WhereUsed(all, doc).isEmpty() ? 1 : 0);
    return result;
}

qint32 revisionLevel(const Call& c)
{
    c.requestWord();
    const QString rev = c.text();
    // The revision is not looked up: any text gets a level, whether or not a document has that
    // revision.
    const qint32 result = c.injected;
    c.error(result);
    // The level is the number of parts of the name; the working copy has its own text.
    const bool workingCopy = rev.compare(c.state.Documents().WorkingCopyName(), Qt::CaseInsensitive) == 0;
    // Example: "A.1.2" splits into three parts and answers 3; an empty text still splits into one
    // empty part and answers 1.
    c.out.Int(result == kOk ? qint32(rev.split(QLatin1Char('.')).size()) : 0);
    c.out.Int(result == kOk && workingCopy ? 1 : 0);
    return result;
}

qint32 whereUsed(const Call& c)
{
    c.requestWord();
    // Target reads Doc and Rev, so an unknown revision fails the query even though the answer
    // lists only the document's users.
    const Target t(c);
    c.text(); // the project names no more than the document does
    const qint32 result = t.result;
    c.error(result);
    c.out.PositionalArray(result == kOk ? Docs::WhereUsed(c.state.Documents().Documents(), t.doc)
                                        : QStringList());
    return result;
}

qint32 docAccessInfo(const Call& c)
{
    // Only a document name is read. The empty revision name makes Target use the latest revision,
    // whose access value is sent together with the document's owner.
    const Target t(c.state, c.text(), QString(), c.injected);
    c.error(t.result);
    c.out.Int(t.result == kOk ? t.revision->Record.Access : 0);
    c.out.PositionalString(t.result == kOk ? t.document.Owner : QString());
    const qint32 result = t.result;
    return result;
}

qint32 hasAssociatedFile(const Call& c)
{
    c.requestWord();
    const Target t(c);
    QString ext = c.text();
    // One leading dot is dropped, so ".PDF" and "pdf" match the same stored extension,
    // case-insensitively.
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    const qint32 result = t.result;
    c.error(result);
    c.out.Int(result == kOk && t.revision->AssociatedExtensions.contains(ext, Qt::CaseInsensitive) ? 1 : 0);
    return result;
}

qint32 docFullPath(const Call& c)
{
    const QString doc = c.text();
    const qint32 count = c.in.Count(8, "hidden project count");
    QStringList hidden;
    for (qint32 i = 0; i < count; ++i)
        hidden.append(c.text());
    // The answer carries no error: an unknown or hidden document has no path.
    TestVaultDocument document;
    QString path;
    if (!c.injected && c.state.Documents().FindDocument(doc, &document)) {
        // The document's project becomes its backslash-separated path, whose parts are then tested
        // one by one.
        const QString project = c.state.ProjectPath(document.Project);
        // A hidden project hides what lies below it, named alone or by its path.
        const QStringList parts = project.split(QLatin1Char('\\'));
        const bool isHidden = std::any_of(hidden.begin(), hidden.end(), [&](const QString& h) {
            // Example: for the project Plant\Pumps\Small, hidden Pumps matches a part and hidden
            // Plant\Pumps matches as a leading path. Empty hidden names are ignored.
            return !h.isEmpty() &&
                   (parts.contains(h, Qt::CaseInsensitive) || project.compare(h, Qt::CaseInsensitive) == 0 ||
                    project.startsWith(h + QLatin1Char('\\'), Qt::CaseInsensitive));
        });
        // A document whose project path is empty gets its own name as the whole path.
        if (!isHidden)
            path = project.isEmpty() ? document.Name : project + QLatin1Char('\\') + document.Name;
    }
    c.out.PositionalString(path);
    // Returns the injected code even though the reply carries none; an injected code also leaves
    // the path empty.
    return c.injected;
}

// --- previews and viewer files -----------------------------------------------

qint32 previewBitmap(const Call& c)
{
    c.requestWord();
    const Target t(c);
    c.text(); // previews are kept per revision, whatever the configuration
    const qint32 result = t.result;
    c.error(result);
    // Only a found revision's preview is sent; on failure the type and size are 0 and no data
    // follows.
    const QByteArray data = result == kOk ? t.revision->Preview : QByteArray();
    c.out.Int(result == kOk ? t.revision->PreviewType : 0);
    c.out.Int(qint32(data.size()));
    if (!data.isEmpty()) {
        // A non-empty preview repeats its size before the bytes.
        c.out.Int(qint32(data.size()));
        c.out.Raw(data);
    }
    return result;
}

qint32 viewerFile(const Call& c)
{
    const Target t(c);
    const qint32 result = t.result;
    // Its own "Error" stands alone; a failure sends nothing after it.
    c.out.Int(result);
    if (result != kOk)
        return result;
    const QByteArray data = t.revision->ViewerData;
    // A presence word comes first, then the size twice and the raw bytes; an empty file stops at
    // the presence word.
    c.out.Int(data.isEmpty() ? 0 : 1);
    if (!data.isEmpty()) {
        c.out.Int(qint32(data.size()));
        c.out.Int(qint32(data.size()));
        c.out.Raw(data);
    }
    return result;
}

// --- document changes --------------------------------------------------------

bool validDocumentName(const QString& name)
{
    // Refuses empty and whitespace-only names and any name with leading or trailing whitespace: "
    // a" fails, "a b" passes.
    if (name.trimmed().isEmpty() || name != name.trimmed())
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar ch) {
        // Control characters below 0x20 and the nine listed characters are refused anywhere in the
        // name.
        return ch.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(ch);
    });
}

qint32 renameDoc(const Call& c)
{
    c.requestWord();
    const QString project = c.text();
    const QString doc = c.text();
    const QString newName = c.text();
    c.end();
    // The new name is checked while reading, so a bad one is refused without the documents being
    // touched.
    const qint32 refusal = validDocumentName(newName) ? kOk : kInvalid;
    // The project's document names are taken from the state before the change runs; an empty
    // project name lets the document be found in any project.
    const QStringList inProject = project.isEmpty() ? QStringList() : c.state.DocumentsInProject(project);
    const qint32 result = changeDocuments(c, refusal, [&](QList<TestVaultDocument>& all) {
        const int index = Docs::IndexOf(all, doc);
        if (index < 0 || (!project.isEmpty() && !inProject.contains(all[index].Name, Qt::CaseInsensitive)))
            return Docs::kUnknownDocument;
        const int other = Docs::IndexOf(all, newName);
        // Finding the document itself is allowed, so renaming a document to a name that already
        // resolves to it is not refused as a clash.
        if (other >= 0 && other != index)
            return Docs::kDocumentExists;
        const QString oldName = all[index].Name;
        all[index].Name = newName;
        addHistory(all[index], c.header.User, QStringLiteral("Renamed"), oldName);
        // Every attachment list naming the old name, in any case, is rewritten so that links
        // follow the rename.
        for (TestVaultDocument& d : all) {
            for (QString& attached : d.Attachments) {
                if (attached.compare(oldName, Qt::CaseInsensitive) == 0)
                    attached = newName;
            }
        }
        return kOk;
    });
    // Stored files are renamed only after the document change succeeded, and under the name the
    // request sent.
    if (result == kOk)
        c.state.Files().RenameDocument(doc, newName);
    return answer(c, result);
}

qint32 setOwnership(const Call& c)
{
    const QString doc = c.text();
    const QString owner = c.text();
    c.end();
    TestVaultState::User user;
    // The new owner must be a known user; the owner stored is that user's own Name, not the text
    // that was sent.
    const qint32 refusal = c.state.FindUser(owner, &user) ? kOk : TestVaultState::kUnknownUser;
    const bool admin = c.state.IsAdmin(c.header.User);
    const qint32 result = changeDocuments(c, refusal, [&](QList<TestVaultDocument>& all) {
        const int index = Docs::IndexOf(all, doc);
        if (index < 0)
            return Docs::kUnknownDocument;
        TestVaultDocument& document = all[index];
        // Only the owner (or anyone while there is none) and administrators
        // hand a document on.
        if (!admin && !document.Owner.isEmpty() &&
            document.Owner.compare(c.header.User, Qt::CaseInsensitive) != 0)
            return TestVaultState::kNotAdministrator;
        document.Owner = user.Name;
        addHistory(document, c.header.User, QStringLiteral("Ownership changed"), user.Name);
        return kOk;
    });
    return answer(c, result);
}

qint32 addAttachment(const Call& c)
{
    const QString attach = c.text();
    const QStringList targets = c.in.PositionalArray();
    c.end();
    const qint32 result = changeDocuments(c, kOk, [&](QList<TestVaultDocument>& all) {
        const int source = Docs::IndexOf(all, attach);
        if (source < 0)
            return Docs::kUnknownDocument;
        // Each target must exist and must differ from the source, and a single bad target fails
        // the whole request.
        for (const QString& target : targets) {
            const int index = Docs::IndexOf(all, target);
            if (index < 0)
                return Docs::kUnknownDocument;
            if (index == source)
                return kInvalid;
            // A name already attached, in any case, is not added twice; what gets attached is the
            // source's stored name, not the spelling the request used.
            if (!all[index].Attachments.contains(all[source].Name, Qt::CaseInsensitive))
                all[index].Attachments.append(all[source].Name);
        }
        return kOk;
    });
    return answer(c, result);
}

qint32 removeAttachment(const Call& c)
{
    const QString attached = c.text();
    const QString from = c.text();
    c.end();
    const qint32 result = changeDocuments(c, kOk, [&](QList<TestVaultDocument>& all) {
        const int index = Docs::IndexOf(all, from);
        // Both documents must still exist, even just to drop the link.
        if (index < 0 || Docs::IndexOf(all, attached) < 0)
            return Docs::kUnknownDocument;
        QStringList& list = all[index].Attachments;
        const auto at = std::find_if(list.begin(), list.end(), [&](const QString& name) {
            return name.compare(attached, Qt::CaseInsensitive) == 0;
        });
        if (at == list.end())
            return Docs::kUnknownItem;
        // Only the first case-insensitive match is removed.
        list.erase(at);
        return kOk;
    });
    return answer(c, result);
}

qint32 forwardDocsCreatedTime(const Call& c)
{
    c.requestWord();
    const QStringList docs = c.in.PositionalArray();
    c.in.PositionalArray(); // the configurations play no part in the times
    // One time per document, in the documents' order, each sent as an int32 and widened to 64
    // bits.
    QList<qint64> times;
    for (qsizetype i = 0; i < docs.size(); ++i)
        times.append(qint64(c.in.Int()));
    c.end();
    const qint32 result = changeDocuments(c, kOk, [&](QList<TestVaultDocument>& all) {
        // times has exactly one entry per document, so index i is always valid here.
        for (qsizetype i = 0; i < docs.size(); ++i) {
            const int index = Docs::IndexOf(all, docs[i]);
            if (index < 0)
                return Docs::kUnknownDocument;
            all[index].CreatedTime = times[i];
        }
        return kOk;
    });
    return answer(c, result);
}

// --- revision deletion, restoring and rollback -------------------------------

qint32 deleteRev(const Call& c)
{
    c.requestWord();
    const QString project = c.text();
    const QString doc = c.text();
    const QStringList revs = c.in.PositionalArray();
    const QStringList batches = c.in.PositionalArray();
    c.end();
    // Project, document, revision and batch checks are all left to the state; an injected code
    // skips the call entirely.
    const qint32 result =
        c.injected ? c.injected : c.state.DeleteRevisions(project, doc, revs, batches, c.header.User);
    return answer(c, result);
}

qint32 restoreRev(const Call& c)
{
    c.requestWord();
    const QString project = c.text();
    const QString doc = c.text();
    const QStringList revs = c.in.PositionalArray();
    const QStringList batches = c.in.PositionalArray();
    c.in.PositionalArray(); // the client's missing folders go out empty
    c.end();
    QStringList missing;
    const qint32 result =
        c.injected ? c.injected
                   : c.state.RestoreRevisions(project, doc, revs, batches, c.header.User, &missing);
    // The missing list is sent after the error record whatever the code, and it stays empty when
    // the state is not called.
    c.error(result);
    c.out.PositionalArray(missing);
    return result;
}

qint32 rollbackToRev(const Call& c)
{
    c.requestWord();
    const QString project = c.text();
    const QString doc = c.text();
    const QString rev = c.text();
    c.end();
    // An empty document or revision name is refused before the change runs.
    const qint32 refusal = doc.isEmpty() || rev.isEmpty() ? kInvalid : kOk;
    const QStringList inProject = project.isEmpty() ? QStringList() : c.state.DocumentsInProject(project);
    const qint32 result = changeDocuments(c, refusal, [&](QList<TestVaultDocument>& all) {
        const int index = Docs::IndexOf(all, doc);
        if (index < 0 || (!project.isEmpty() && !inProject.contains(all[index].Name, Qt::CaseInsensitive)))
            return Docs::kUnknownDocument;
        TestVaultDocument& document = all[index];
        const TestVaultRevision* revision = document.FindRevision(rev);
        if (!revision)
            return Docs::kUnknownRevision;
        // Keeps the named revision and every entry before it in the list. Example: A, B, C rolled
        // back to B leaves A and B. The new size is taken from the pointer before resize.
        document.Revisions.resize(revision - document.Revisions.data() + 1);
        addHistory(document, c.header.User, QStringLiteral("Rolled back"), document.Revisions.last().Name());
        return kOk;
    });
    return answer(c, result);
}

// --- statuses and the workflow -----------------------------------------------

qint32 statusInfo(const Call& c)
{
    c.requestWord();
    const qint32 result = c.injected;
    c.error(result);
    c.out.Int(result == kOk ? 1 : 0);
    if (result == kOk)
        workflowOf(c.state).Write(c.out);
    return result;
}

qint32 setStatusSet(const Call& c)
{
    c.requestWord();
    QList<TestVaultStatusSetItem> items;
    // A set sent as absent is read as nothing and refused with kInvalid, after the trailing-bytes
    // check.
    const bool present = c.in.Int() != 0;
    if (present)
        items = ReadStatusSet(c.in);
    c.end();
    // The statuses are taken once before the change, and every item is checked against this
    // snapshot.
    const TestVaultStatusInfo workflow = workflowOf(c.state);
    const qint32 result = changeDocuments(c, present ? kOk : kInvalid, [&](QList<TestVaultDocument>& all) {
        QStringList seen;
        for (const TestVaultStatusSetItem& item : items) {
            // Naming a document twice in one set is refused outright; names are compared
            // case-insensitively.
            if (seen.contains(item.Doc, Qt::CaseInsensitive))
                return kInvalid;
            seen.append(item.Doc);
            const int index = Docs::IndexOf(all, item.Doc);
            if (index < 0)
                return Docs::kUnknownDocument;
            TestVaultRevision* revision = all[index].FindRevision(item.Rev);
            const TestVaultStatusItem* status = workflow.Find(item.Status);
            // The revision is checked before the status, so an item wrong in both reports the
            // unknown revision.
            if (!revision)
                return Docs::kUnknownRevision;
            if (!status)
                return Docs::kUnknownItem;
            // The workflow's own Value is stored, not the spelling the item carried.
            revision->Status = status->Value;
            addHistory(all[index], c.header.User, QStringLiteral("Status changed"), status->Value);
        }
        return kOk;
    });
    return answer(c, result);
}

qint32 docStatus(const Call& c)
{
    // No error travels: a document the vault does not hold reports the
    // status a new document gets.
    const Target t(c);
    // The trailing word is 0 for a found document and 1 for the default answer.
    if (t.result == kOk) {
        c.out.PositionalString(t.revision->Status);
        c.out.Int(0);
    } else {
        // value(0) gives an empty name when the workflow has no statuses at all.
        c.out.PositionalString(workflowOf(c.state).StatusNames().value(0));
        c.out.Int(1);
    }
    // An injected code also makes Target fail, so the reply carries the default status while that
    // code is returned.
    return c.injected;
}

qint32 validateStatusValues(const Call& c)
{
    const QStringList docs = c.in.PositionalArray();
    const QStringList statuses = c.in.PositionalArray();
    const TestVaultStatusInfo workflow = workflowOf(c.state);
    // One error record per document; the answer has none of its own.
    c.out.Int(qint32(docs.size()));
    for (qsizetype i = 0; i < docs.size(); ++i) {
        // Checks stop at the first failure, in this order: injected code, no status at that
        // position, unknown document, unknown status. Example: three documents with two statuses
        // give the third one kInvalid.
        qint32 code = c.injected;
        if (!code && i >= statuses.size())
            code = kInvalid;
        else if (!code && !c.state.Documents().FindDocument(docs[i], nullptr))
            code = Docs::kUnknownDocument;
        else if (!code && !workflow.Find(statuses[i]))
            code = Docs::kUnknownItem;
        c.error(code);
    }
    return c.injected;
}

qint32 validStatuses(const Call& c)
{
    const QStringList docs = c.in.PositionalArray();
    const qint32 result = c.injected;
    c.error(result);
    c.out.Int(result == kOk ? 1 : 0);
    if (result != kOk)
        return result;
    const QStringList names = workflowOf(c.state).StatusNames();
    // The list count comes before one list per document.
    c.out.Int(qint32(docs.size()));
    // Each document is looked up without the injected code, and an unknown one gets an empty list.
    // Example: with statuses WIP and Released and a document at Released, the answer is WIP alone.
    for (const QString& doc : docs) {
        // A document may take any status but its present one.
        const Target t(c.state, doc, QString(), kOk);
        QStringList valid;
        if (t.result == kOk) {
            valid = names;
            valid.removeIf(
                [&](const QString& n) { return n.compare(t.revision->Status, Qt::CaseInsensitive) == 0; });
        }
        c.out.PositionalArray(valid);
    }
    return result;
}

// --- custom properties and mappings ------------------------------------------

qint32 custPropInfo(const Call& c)
{
    c.requestWord();
    const qint32 result = c.injected;
    c.error(result);
    // The definitions follow whatever the code, with no presence word.
    TestVaultCustPropDef::WriteList(c.out,
                                    result == kOk ? c.state.CustPropDefs() : QList<TestVaultCustPropDef>());
    return result;
}

qint32 mappingInfo(const Call& c)
{
    c.requestWord();
    const qint32 result = c.injected;
    c.error(result);
    c.out.Int(result == kOk ? 1 : 0);
    if (result == kOk) {
        // One handler serves both mapping codes: the header's code picks the CAD mapping for the
        // Qv code and the OLE mapping otherwise.
        WriteMapping(c.out, c.code() == Requests::kQvMappingInfo ? TestVaultProperties::CadMapping(c.state)
                                                                 : TestVaultProperties::OleMapping(c.state));
    }
    return result;
}

qint32 acadDrawingInfo(const Call& c)
{
    c.requestWord();
    const qint32 result = c.injected;
    c.error(result);
    c.out.Int(result == kOk ? 1 : 0);
    if (result == kOk)
        TestVaultProperties::DrawingInfo(c.state).Write(c.out);
    return result;
}

qint32 revSchemeInfo(const Call& c)
{
    c.requestWord();
    const qint32 result = c.injected;
    c.error(result);
    c.out.Int(result == kOk ? 1 : 0);
    if (result == kOk) {
        // The flags follow with no count word, so their number is whatever RevSchemeDefined
        // returns.
        for (qint32 flag : TestVaultProperties::RevSchemeDefined(c.state))
            c.out.Int(flag);
    }
    return result;
}

// --- users, groups and vault values ------------------------------------------

qint32 getUserInfo(const Call& c)
{
    // There is no request word: the body is the user's name alone, and the state decides the code.
    const QString name = c.text();
    TestVaultUserInfo user;
    const qint32 result = c.injected ? c.injected : c.state.GetUserInfo(name, &user);
    c.error(result);
    c.out.Int(result == kOk ? 1 : 0);
    if (result == kOk)
        user.WritePositional(c.out);
    return result;
}

qint32 setUserInfo(const Call& c)
{
    c.requestWord();
    const bool present = c.in.Int() != 0;
    TestVaultUserInfo user;
    if (present)
        user.ReadPositional(c.in);
    c.end();
    // An absent record is refused as kInvalid, but only after the whole body was read and checked.
    qint32 result = c.injected ? c.injected : (present ? kOk : kInvalid);
    if (!result && !c.state.HasUser(user.UserName))
        result = TestVaultState::kUnknownUser;
    // A user may change their own record, but not their rights.
    const bool self = user.UserName.compare(c.header.User, Qt::CaseInsensitive) == 0;
    // A non-administrator may send only their own record, and only with its admin flag unchanged.
    // Changing that flag, or sending another user's record, is refused. Administrators may set any
    // record.
    if (!result && !c.state.IsAdmin(c.header.User) &&
        (!self || user.IsAdmin != c.state.IsAdmin(user.UserName)))
        result = TestVaultState::kNotAdministrator;
    if (!result)
        result = c.state.SetUserInfo(user);
    return answer(c, result);
}

qint32 getGroups(const Call& c)
{
    c.requestWord();
    const qint32 result = c.injected;
    c.error(result);
    c.out.PositionalArray(result == kOk ? c.state.Groups() : QStringList());
    return result;
}

qint32 getGroupUsers(const Call& c)
{
    const QString group = c.text();
    QStringList users;
    QStringList groups;
    qint32 result = c.injected;
    if (!result)
        result = c.state.GetGroupMembers(group, &users, &groups);
    c.error(result);
    // Two lists follow the error record: member users, then member groups, both empty on failure.
    c.out.PositionalArray(result == kOk ? users : QStringList());
    c.out.PositionalArray(result == kOk ? groups : QStringList());
    return result;
}

qint32 setTreeUpdateMode(const Call& c)
{
    c.requestWord();
    const qint32 mode = c.in.Int();
    c.end();
    qint32 result = c.injected;
    // Only modes 1 and 2 are accepted; any other value is refused and the mode stays as it was.
    if (!result && mode != 1 && mode != 2)
        result = kInvalid;
    if (!result)
        c.state.Documents().SetTreeUpdateMode(mode);
    c.error(result);
    return result;
}

qint32 getTreeUpdateMode(const Call& c)
{
    c.requestWord();
    const qint32 result = c.injected;
    c.error(result);
    // A failure reports mode 1, so the value slot is still filled.
    c.out.Int(result == kOk ? c.state.Documents().TreeUpdateMode() : 1);
    return result;
}

qint32 vaultStatus(const Call& c)
{
    c.requestWord();
    c.end();
    // A copy of documents reports itself; otherwise the scripted reports.
    TestVaultVaultStatus status;
    // A running document copy comes first; the next scripted report is used only when Poll reports
    // nothing.
    if (!c.state.CopyJob().Poll(&status))
        status = c.state.Documents().NextVaultStatus();
    // The answer has no error of its own; an injected code is the
    // operation's outcome.
    if (c.injected) {
        status.Err = c.injected;
        status.Message = TestVaultReplies::MessageFor(c.injected);
    }
    c.out.Int(status.Request);
    c.out.PositionalString(status.Value);
    c.out.Int(status.Pos);
    c.out.Int(status.MaxPos);
    c.out.Int(status.Err);
    c.out.PositionalString(status.Message);
    // The returned code is the report's own error, so a scripted failure is returned even without
    // an injected code.
    return status.Err;
}

qint32 canVaultUseDirectory(const Call& c)
{
    c.requestWord();
    const QString folder = c.text();
    qint32 result = c.injected;
    // An empty folder is refused; otherwise the documents decide whether the folder can be used.
    if (!result && folder.isEmpty())
        result = kInvalid;
    c.error(result);
    c.out.Int(result == kOk && c.state.Documents().CanUseDirectory(folder) ? 1 : 0);
    return result;
}

using Handler = qint32 (*)(const Call&);

struct Entry
{
    qint32 code;
    Handler handler;
};

// Maps each positional request code to its handler. handlerFor scans the table in order, so a
// duplicated code would reach only its first entry. Several codes share a handler: the two mapping
// codes, the two custom property codes and the two viewer file codes.
const Entry kHandlers[] = {
    {Requests::kDocumentSummary, documentSummary},
    {Requests::kPreviewBitmap, previewBitmap},
    {Requests::kGetUserInfo, getUserInfo},
    {Requests::kSetUserInfo, setUserInfo},
    {Requests::kDocumentInfo, documentInfo},
    {Requests::kViewerFile, viewerFile},
    {Requests::kDeleteRev, deleteRev},
    {Requests::kCustPropInfo, custPropInfo},
    {Requests::kStatusInfo, statusInfo},
    {Requests::kSetStatusSet, setStatusSet},
    {Requests::kRenameDoc, renameDoc},
    {Requests::kAcadDrawingInfo, acadDrawingInfo},
    {Requests::kForwardDocsCreatedTime, forwardDocsCreatedTime},
    {Requests::kRestoreRev, restoreRev},
    {Requests::kGetGroups, getGroups},
    {Requests::kGetGroupUsers, getGroupUsers},
    {Requests::kIsTopLevel, isTopLevel},
    {Requests::kQvMappingInfo, mappingInfo},
    {Requests::kOleMappingInfo, mappingInfo},
    {Requests::kPropertyInfo, propertyInfo},
    {Requests::kSetTreeUpdateMode, setTreeUpdateMode},
    {Requests::kGetTreeUpdateMode, getTreeUpdateMode},
    {Requests::kDocStatus, docStatus},
    {Requests::kUpdateStamp, [](const Call& c) { return revisionValue(c, &TestVaultRevision::UpdateStamp); }},
    {Requests::kRevisionLevel, revisionLevel},
    {Requests::kVaultStatus, vaultStatus},
    {Requests::kCanVaultUseDirectory, canVaultUseDirectory},
    {Requests::kCustPropInfoAlt, custPropInfo},
    {Requests::kDocumentRevInfo, documentRevInfo},
    {Requests::kSetOwnership, setOwnership},
    {Requests::kRollbackToRev, rollbackToRev},
    {Requests::kTavrinVersion,
     [](const Call& c) { return revisionValue(c, &TestVaultRevision::TavrinVersion); }},
    {Requests::kValidateStatusValues, validateStatusValues},
    {Requests::kValidStatuses, validStatuses},
    {Requests::kRevSchemeInfo, revSchemeInfo},
    {Requests::kAddAttachment, addAttachment},
    {Requests::kRemoveAttachment, removeAttachment},
    {Requests::kViewerFile2, viewerFile},
    {Requests::kWhereUsed, whereUsed},
    {Requests::kDocAccessInfo, docAccessInfo},
    {Requests::kHasAssociatedFile, hasAssociatedFile},
    {Requests::kDocFullPath, docFullPath},
};

Handler handlerFor(qint32 request)
{
    for (const Entry& entry : kHandlers) {
        if (entry.code == request)
            return entry.handler;
    }
    // nullptr marks a code with no positional body: Handles reports false for it, and Run throws
    // on it.
    return nullptr;
}

} // namespace

bool TestVaultPositionalRequests::Handles(qint32 request)
{
    return handlerFor(request) != nullptr;
}

qint32 TestVaultPositionalRequests::Run(const TestVaultHeader& header, TestVaultReader& in,
                                        TestVaultState& state, TestVaultWriter& out)
{
    const Handler handler = handlerFor(header.Request);
    if (!handler)
        throw TestVaultError("no positional body for request " + std::to_string(header.Request));
    // The injected code is fetched once per request and stored by value in the Call, so every
    // check in the handler sees the same code.
    return handler(Call{header, in, state, out, state.TakeInjectedError(header.Request)});
}
