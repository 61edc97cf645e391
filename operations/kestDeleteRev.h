#pragma once
// A project's revisions as the delete and restore revisions dialog works on
// them: the revision data the server sends (admin request 1062) read into one
// entry per document with its revisions, numbered per level of the revision
// scheme, and selected by count or by age.
//
// The revision data is a flat list read by position: the project, the
// server's time, then per document four texts and the number of revision
// entries, each entry the name, the level (1 to 3), the time and a state
// word; "RESTORABLE" and "ARCHIVED" carry one more text. Times are
// "D:H:M:S" after 1970-01-01 00:00 UTC.

#include "operations/kestDeleteRevItem.h"
#include "protocol/kestError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class kestAdminConnection;
class kestRevisionInfo;

class kestDeleteRev
{
public:
    // The two lists of the dialog: revisions that can be deleted (active
    // ones) and those that can be restored (restorable and archived ones).
    enum List
    {
        deleteList = 0,
        restoreList = 1,
    };
    // The edit fields the criteria read: the counts kept per level and the
    // age in days.
    static constexpr int kPrimaryCountEdit = 1308;
    static constexpr int kSecondaryCountEdit = 1312;
    static constexpr int kTertiaryCountEdit = 1316;
    static constexpr int kAgeEdit = 1309;
    // The reply code of revision data that ends inside an entry.
    static constexpr int kMalformedRevisionData = 13;

    kestDeleteRev() = default;
    virtual ~kestDeleteRev();
    kestDeleteRev(const kestDeleteRev&) = delete;
    kestDeleteRev& operator=(const kestDeleteRev&) = delete;

    void SetProjectName(const QString& project) { m_strProject = project; }
    const QString& GetProjectName() const { return m_strProject; }

    // The scheme values the numbering needs; from the vault's revision
    // scheme (admin request 1005), which ReadRevisionScheme reads.
    void SetRevisionScheme(const kestRevisionInfo& scheme);
    int ReadRevisionScheme(kestAdminConnection& connection);
    // Asks for the project's revision data and reads it. A server failure
    // keeps the model as it was; data that ends inside an entry leaves no
    // model and gives kMalformedRevisionData.
    kestError ReadRevisionData(kestAdminConnection& connection);

    // Builds the model anew; the number of revision entries read. Data
    // shorter than two texts or ending inside an entry throws the
    // invalid-argument exception, after the part built so far is freed.
    int ParseRevisionData(const QStringList& data);
    static qint64 ParseDayTime(QStringView text);
    // The time as local "Weekday, Month dd, yyyy"; empty when it cannot be
    // converted.
    static QString FormatRevisionDate(qint64 seconds);
    // Selects the revisions of one list by the counts kept (by count) or by
    // their age; the inputs are the criterion texts at the time of the call.
    int SelectByCriteria(List which, bool select, bool byCount);
    int SelectAllRevisions(List which, bool on);
    void FreeRevisionData();

    // Whether a revision belongs to a list.
    static bool IsInList(const kestDeleteRevItem& rev, List which);

    const QList<kestDeleteDocItem*>& GetDocuments() const { return m_documents; }
    qint64 GetServerTime() const { return m_serverTime; }
    int GetActiveCount() const { return m_nActive; }
    int GetRestorableCount() const { return m_nRestorable; }

    // The text of a criterion's edit field; the dialog answers from its
    // controls, others from the texts set here.
    virtual QString GetCriterionText(int editId) const { return m_criteria.value(editId); }
    void SetCriterionText(int editId, const QString& text) { m_criteria.insert(editId, text); }

private:
    // Reads one document from position `at`; the position after it.
    qsizetype parseDocument(const QStringList& data, qsizetype at, int* revisions);
    void numberRevisions(QList<kestDeleteRevItem*>& primary, QList<kestDeleteRevItem*>& secondary,
                         QList<kestDeleteRevItem*>& tertiary) const;
    void numberByPrefix(QList<kestDeleteRevItem*>& sequence, qsizetype prefixLength, bool tertiary) const;
    bool matchesCount(const kestDeleteRevItem& rev, List which, const int counts[3]) const;
    int criterionValue(int editId) const;

    QString m_strProject;
    qint64 m_serverTime = 0;
    int m_nActive = 0;
    int m_nRestorable = 0;
    QList<kestDeleteDocItem*> m_documents;

    bool m_bUseSequentialRev = false;
    bool m_bTrailingRevOptional = false;
    qsizetype m_nPrimaryPrefix = 0;
    qsizetype m_nSecondaryPrefix = 0;

    QHash<int, QString> m_criteria;
};
