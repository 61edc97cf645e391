#pragma once
// The check-in of an uploaded file: names, note, times, the revision record
// that describes the new revision, and the check-in's options. It is also the
// top of that record's query chain, so the record's nested lists can ask it
// for the document, revision, project and user.

#include "model/QueryInfo.h"
#include "protocol/kestRequestInfo.h"

#include <QString>

class kestDocRevInfo2;

class kestCheckInInfo : public kestRequestInfo, public QueryInfo
{
public:
    kestCheckInInfo() = default;
    // Installs the record borrowed and makes this check-in its parent query.
    kestCheckInInfo(const QString& doc, const QString& rev, const QString& project, const QString& user,
                    const QString& note, qint64 modTime, qint64 createTime, kestDocRevInfo2* docRevInfo,
                    int stored, int stdLibraryType, const QString& lifecycle, bool releaseOwnership);
    ~kestCheckInInfo() override;

    kestCheckInInfo(const kestCheckInInfo&) = delete;
    kestCheckInInfo& operator=(const kestCheckInInfo&) = delete;

    void SetExtraSubPath(const QString& path) { m_ExtraSubPath = path; }
    void SetIsUnManagedMarker(bool marker) { m_IsUnManagedMarker = marker; }
    void SetCreatePreviewBitmap(bool create) { m_CreatePreviewBitmap = create; }

    QString GetDoc() const { return m_Doc; }
    QString GetRev() const { return m_Rev; }
    QString GetProject() const { return m_Project; }
    QString GetNote() const { return m_Note; }
    QString GetUser() const { return m_User; }
    QString GetLifecycle() const { return m_Lifecycle; }
    qint64 GetModTime() const { return m_ModTime; }
    qint64 GetCreateTime() const { return m_CreateTime; }
    kestDocRevInfo2* GetDocRevInfo() const { return m_DocRevInfo; }
    int GetStdLibraryType() const { return m_StdLibraryType; }
    bool GetIsUnManagedMarker() const { return m_IsUnManagedMarker; }
    bool GetCreatePreviewBitmap() const { return m_CreatePreviewBitmap; }
    QString GetExtraSubPath() const { return m_ExtraSubPath; }
    bool GetReleaseOwnership() const { return m_ReleaseOwnership; }
    // Kept for the caller that gave it; no body carries it.
    int GetStored() const { return m_stored; }

    int IsValid() const override { return !m_Doc.isEmpty(); }
    int GetRequestCode() const override { return 61; }

    int Write(XMLStore& store) const override;
    // A record that arrives replaces the one held (freed when owned) and is owned.
    int Read(XMLStore& store) override;

    // Answers only direct questions (mode 1) for the name, revision, project
    // and user; the chain ends here.
    QString GetQueryValue(QueryParams params) override;
    QueryInfo* SetParentQuery(QueryInfo*) override { return nullptr; }
    QueryInfo* GetParentQuery() override { return nullptr; }

private:
    void releaseRecord();

    QString m_Doc;
    QString m_Rev;
    QString m_Project;
    QString m_Note;
    QString m_User;
    QString m_Lifecycle;
    qint64 m_ModTime = -1;
    qint64 m_CreateTime = -1;
    kestDocRevInfo2* m_DocRevInfo = nullptr;
    bool m_ownsDocRevInfo = false;
    int m_stored = 0;
    qint32 m_StdLibraryType = 0;
    bool m_IsUnManagedMarker = false;
    bool m_CreatePreviewBitmap = false;
    QString m_ExtraSubPath;
    bool m_ReleaseOwnership = false;
};
