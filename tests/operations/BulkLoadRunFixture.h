#pragma once
// The bulk load without its window on a running test vault, for the suites
// of the Add and of the check-in run: a files grid, an Add log, a clock, the
// project P, and a report path in the test's own folder; helpers that write
// the user's files and read them back.

#include "BulkLoadFixture.h"
#include "app/controls/kestListBox.h"
#include "model/kestPathNames.h"
#include "operations/kestBulkLoad.h"
#include "operations/kestBulkLoadFileData.h"
#include "operations/kestBulkLoadFilesGrid.h"
#include "model/kestProjectInfo.h"
#include "platform/CompoundDocument.h"
#include "platform/CompoundDocumentManager.h"
#include "support/PropertySetBytes.h"
#include "testvault/TestVaultDocuments.h"
#include "testvault/TestVaultGate.h"
#include "readers/DxfText.h"
#include "readers/kestToolboxUtils.h"
#include "testvault/TestVaultSeed.h"
#include "testvault/samples/SampleDocuments.h"
#include "testvault/TestVaultWorkflow.h"

#include <QTest>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

inline QByteArray loadedBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline void writeLoadFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A CAD document: a compound file whose stand-in stream lists what it
// references (those in externals marked external) and the names of its
// virtual components.
inline void writeLoadCad(const QString& path, const QStringList& references = {},
                         const QStringList& virtuals = {}, const QStringList& externals = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    DocumentManagerData data;
    for (const QString& reference : references)
        data.references.append({0, reference, externals.contains(reference)});
    data.virtualComponents = virtuals;
    // Virtual components exist from this version on.
    data.version = 4000;
    CompoundDocument document;
    ASSERT_TRUE(SUCCEEDED(document.Create(path)));
    document.WriteStream({QStringLiteral("\005SummaryInformation")}, PropertySetBytes::Summary());
    document.WriteStream({DocumentManagerData::StreamName()}, data.Write());
    ASSERT_TRUE(SUCCEEDED(document.Commit()));
}

// The folder made anew with two documents the run writes, a and b, whose
// bytes differ: a file that takes the other's place is told from it.
inline void writeTwoLoadDocuments(const QString& folder, const QString& a, const QString& b)
{
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(
        PropertySetBytes::WriteDocument(a, PropertySetBytes::DocumentSummary(), PropertySetBytes::Summary()));
    ASSERT_TRUE(
        PropertySetBytes::WriteDocument(b, PropertySetBytes::Summary(), PropertySetBytes::DocumentSummary()));
}

// Whether this process has the file open: the run reads it for its upload.
inline bool openHere(const QString& path)
{
    const QFileInfoList descriptors = QDir(QStringLiteral("/proc/self/fd"))
                                          .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    const QString file = QFileInfo(path).canonicalFilePath();
    return std::any_of(descriptors.cbegin(), descriptors.cend(),
                       [&](const QFileInfo& fd) { return fd.symLinkTarget() == file; });
}

inline qint64 loadLocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toSecsSinceEpoch();
}

// The bulk load as a window would see it: the summary its finished window
// would show, and the documents its progress window would announce.
class RecordingBulkLoad : public kestBulkLoad
{
public:
    using kestBulkLoad::kestBulkLoad;
    QString finishedSummary;
    // The progress window a run opens; none unless a test gives one.
    kestBulkLoadProgressDialog* progress = nullptr;

protected:
    void ShowRunFinished(const QString& summary, const QString&) override { finishedSummary = summary; }
    kestBulkLoadProgressDialog* OpenRunProgress() override { return progress; }
    // As the window's own does: the run's end closes it.
    void CloseRunProgress() override
    {
        if (progress)
            progress->DestroyWindow();
    }
};

class BulkLoadTest : public BulkLoadTestBase
{
protected:
    void SetUp() override
    {
        BulkLoadTestBase::SetUp();
        if (HasFatalFailure())
            return;
        m_server.State().AddProject(QStringLiteral("P"));
        grid.InitializeGrid();
        load = std::make_unique<RecordingBulkLoad>(app.m_connection, app.m_adminConnection);
        load->SetGrid(&grid);
        load->SetAddLog(&log);
        load->SetClock([this] { return m_now; });
        load->m_strProjectName = QStringLiteral("P");
        load->Report().m_strHomeFolder = m_dir.path();
        ASSERT_TRUE(load->CreateDocManagerApp());
        ASSERT_TRUE(load->CreatePropertyReaders());
        load->LoadProjectInfo();
        load->LoadNewDocumentDefaults();
        load->Report().NewReportName();
        load->Report().SetReportPath(m_dir.filePath(QStringLiteral("report.txt")));
    }

    QStringList column(ROWCOL id) const { return gridColumn(&grid, grid.Column(id)); }

    // Adds without a box unless one is expected.
    bool add(const QString& path) { return load->AddBulkPath(path); }

    // Runs with Yes to the project question and the given answer to the
    // question of documents the vault has.
    bool run(int skipExisting = IDNO)
    {
        answers = {IDYES, skipExisting};
        return load->RunBulkCheckIn();
    }

    TestVaultDocument vaultDocument(const QString& name)
    {
        TestVaultDocument document;
        m_server.State().Documents().FindDocument(name, &document);
        return document;
    }

    // A document of project P with revision A, its owner and access.
    static TestVaultDocument inVault(const QString& name, const QString& owner, qint32 access)
    {
        TestVaultDocument document;
        document.Name = name;
        document.Project = QStringLiteral("P");
        document.Owner = owner;
        TestVaultRevision revision;
        revision.Record.Rev = QStringLiteral("A");
        revision.Record.Access = access;
        revision.ModifiedDateTime = QStringLiteral("01/02/2026 03:04:05");
        document.Revisions.append(revision);
        return document;
    }

    QString reportText() const { return QString::fromUtf8(loadedBytes(load->Report().GetReportPath())); }

    // The path of a folder of the case's own, with the grid emptied for it.
    QString caseFolder(const QString& name)
    {
        grid.ClearAllRowData();
        grid.RemoveRows(1, grid.RowCount());
        return data(QString(name).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // A folder of the case's own, newly added to an empty grid of a vault
    // without documents: the document in hand first (an OLE document the
    // run writes, or a plain file), then the text files after it. The path
    // of the document in hand.
    QString addCaseFolder(const QString& name, bool ole, const QStringList& after)
    {
        const QString folder = caseFolder(name);
        const QString inHand = folder + QString::fromLatin1(ole ? "/a.doc" : "/a.txt");
        EXPECT_TRUE(QDir().mkpath(folder));
        if (ole) {
            EXPECT_TRUE(PropertySetBytes::WriteDocument(inHand, PropertySetBytes::DocumentSummary(),
                                                        PropertySetBytes::Summary()));
        } else {
            writeLoadFile(inHand, "a");
        }
        for (const QString& file : after)
            writeLoadFile(folder + QLatin1Char('/') + file, file.toLatin1());
        m_server.State().Documents().Update([](QList<TestVaultDocument>& all) {
            all.clear();
            return 0;
        });
        EXPECT_TRUE(add(folder)) << name.toStdString();
        load->Report().NewReportName();
        load->Report().SetReportPath(m_dir.filePath(name + QStringLiteral(".report.txt")));
        return inHand;
    }

    // The lines of the Add's log, top down.
    QStringList addLogLines() const
    {
        QStringList lines;
        const auto* list = log.GetDlgItemAs<kestListBox>(kestBulkAddProgressDialog::kLogList);
        for (int i = 0; list && i < list->GetCount(); ++i)
            lines.append(list->GetText(i));
        return lines;
    }

    // The run's progress window, on the test's clock.
    void openProgress(kestBulkLoadProgressDialog& progress)
    {
        progress.SetClock([this] { return m_now; });
        ASSERT_TRUE(progress.Create());
        progress.ShowWindow(SW_SHOW);
        load->progress = &progress;
    }

    qint64 m_now = loadLocalSeconds(2026, 3, 4, 5, 6, 7);
    kestBulkLoadFilesGrid grid;
    kestBulkAddProgressDialog log;
    std::unique_ptr<RecordingBulkLoad> load;
};
