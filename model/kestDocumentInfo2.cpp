/*
 * Holds a document's revisions in an owned list with its own cursor, plus its history and three
 * names. Every revision reader calls EnsureLoaded first; AddRevision and Clear do not. Write lays
 * down the response record, the revision count and revisions, the history, then Doc, Project and
 * Owner. Read takes them back in the same order inside a handler that turns a store exception into
 * error 40.
 */
#include "model/kestDocumentInfo2.h"

#include "platform/Collate.h"
#include "protocol/XMLStore.h"
#include "protocol/XMLStoreException.h"

kestDocumentInfo2::kestDocumentInfo2(QueryInfo* parent) : QueryLink(parent), m_history(this) {}

int kestDocumentInfo2::SetDoc(const QString& doc)
{
    m_Doc = doc;
    return 1;
}

int kestDocumentInfo2::SetProject(const QString& project)
{
    m_Project = project;
    return 1;
}

void kestDocumentInfo2::ResetIterator()
{
    EnsureLoaded();
    m_revisions.Reset();
}

kestDocRevInfo2* kestDocumentInfo2::GetNext()
{
    EnsureLoaded();
    return m_revisions.Next();
}

kestDocRevInfo2* kestDocumentInfo2::GetPrev()
{
    EnsureLoaded();
    return m_revisions.Prev();
}

bool kestDocumentInfo2::SeekRevision(const QString& name)
{
    EnsureLoaded();
    // Names compare through CollateNoCase, so 'a1' finds a revision named 'A1'.
    const qsizetype index =
        m_revisions.IndexOf([&](const kestDocRevInfo2& r) { return CollateNoCase(r.GetRev(), name) == 0; });
    if (index < 0)
        return false;
    m_revisions.SetCursor(index);
    return true;
}

kestDocRevInfo2* kestDocumentInfo2::FindRevision(const QString& name)
{
    EnsureLoaded();
    // An empty name stands for the latest revision, which is the last in the list.
    if (name.isEmpty())
        return m_revisions.Last();
    return m_revisions.FindFirst(
        [&](const kestDocRevInfo2& r) { return CollateNoCase(r.GetRev(), name) == 0; });
}

QString kestDocumentInfo2::GetLastRevisionName()
{
    EnsureLoaded();
    const kestDocRevInfo2* last = m_revisions.Last();
    return last ? last->GetRev() : QString();
}

void kestDocumentInfo2::GetRevisionNames(QStringList& names)
{
    EnsureLoaded();
    for (const auto& revision : m_revisions)
        names.append(revision->GetRev());
}

kestDocRevInfo2* kestDocumentInfo2::AddRevision(const QString& name)
{
    // Each new revision is built with this document as its query parent.
    kestDocRevInfo2* revision = m_revisions.Append(std::make_unique<kestDocRevInfo2>(this));
    revision->SetRev(name);
    return revision;
}

void kestDocumentInfo2::Clear()
{
    m_revisions.Clear();
}

int kestDocumentInfo2::Write(XMLStore& store) const
{
    if (!store.IsWriting())
        return 0;
    kestResponseInfo::Write(store);
    m_revisions.WriteCounted(store, "Count");
    m_history.Write(store);
    store.WriteString("Doc", m_Doc);
    store.WriteString("Project", m_Project);
    store.WriteString("Owner", m_Owner);
    return 1;
}

int kestDocumentInfo2::Read(XMLStore& store)
{
    if (!store.IsReading())
        return 0;
    try {
        kestResponseInfo::Read(store);
        const qint32 count = store.ReadInt("Count");
        // The cursor stays where it was, as a reader of the answer expects.
        const qsizetype cursor = m_revisions.Cursor();
        m_revisions.Clear();
        m_revisions.SetCursor(cursor);
        // Revisions read here also get this document as parent, and the minimum stream size of one
        // revision goes along with the count.
        m_revisions.ReadAppend(store, count, kestDocRevInfo2::kMinStreamBytes,
                               [this] { return std::make_unique<kestDocRevInfo2>(this); });
        m_history.Read(store);
        m_Doc = store.ReadString("Doc");
        m_Project = store.ReadString("Project");
        m_Owner = store.ReadString("Owner");
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
        SetError(40, QString());
        return 0;
    }
    return 1;
}

QString kestDocumentInfo2::GetQueryValue(QueryParams params)
{
    // Unlike a revision, the document answers in every mode except none and passes nothing up;
    // other levels get an empty string.
    if (params.m_Mode == QueryParams::modeNone || params.m_Level != QueryParams::levelDocument)
        return QString();
    switch (params.m_FieldId) {
    case QueryParams::fieldName:
        return m_Doc;
    case QueryParams::fieldProject:
        return m_Project;
    default:
        return QString();
    }
}

int kestDocumentInfo2::SetFileDataMode(int mode)
{
    // The revisions are not given the mode.
    FileDataFlag::SetFileDataMode(mode);
    m_history.SetFileDataMode(mode);
    return 1;
}
