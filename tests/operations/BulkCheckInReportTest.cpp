/*
 * Tests the bulk check-in report: its run name and path taken from an injected clock, and the
 * folder it proposes from a remembered setting, a default under the user's data folder, and a
 * fallback under the home folder. The header must create a new file. Later writes only append to a
 * report that already exists, as UTF-8 with CRLF line ends, and control characters are escaped so
 * each value stays on one line. A full disk leaves only whole lines and warns the user once per
 * report. The fixture points XDG_DATA_HOME into a temporary folder and restores it in TearDown,
 * which also clears the file picker.
 */
#include "app/AppFixture.h"
#include "model/kestPathNames.h"
#include "operations/kestBulkCheckInReport.h"
#include "platform/ui/CFileDialog.h"
#include "support/FileSizeLimit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

qint64 localSeconds(int year, int month, int day, int hour, int minute, int second)
{
    // Seconds since the epoch for a local wall-clock time, so the local-time text in names and
    // headers matches the fields given.
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toSecsSinceEpoch();
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // "<missing>" marks a file that could not be opened, which keeps it apart from an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Settings location of the last report folder; the tests expect remembered() to give "<missing>"
// when nothing was ever stored.
const QString kDefaults = CKestServerAdminApp::ProductKey() + QStringLiteral("\\Defaults");
const QString kRemembered = QStringLiteral("LastBulkCheckInReportsFolder");

class BulkCheckInReportTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(m_work.isValid());
        // The user's data folder, which need not exist yet.
        m_oldData = qgetenv("XDG_DATA_HOME");
        m_temp = m_work.filePath(QStringLiteral("data"));
        // Pointing XDG_DATA_HOME into the work folder moves AppLocalDataLocation, and with it the
        // default reports folder, under the temporary directory.
        qputenv("XDG_DATA_HOME", m_temp.toUtf8());
        m_root = m_work.filePath(QStringLiteral("root"));
        QDir().mkpath(m_root);
        report.m_strHomeFolder = m_root;
        report.SetClock([this] { return m_now; });
        app.m_strAdminUser = QStringLiteral("ann");
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", m_oldData);
        // An empty picker keeps the next test from reaching this test's lambda and its captured
        // locals.
        SetFilePicker({});
        AppTest::TearDown();
    }

    QString remembered() { return text(kDefaults, kRemembered); }
    // Below the user's data folder of the moment.
    static QString defaultFolder()
    {
        // Worked out at each call, since cases change XDG_DATA_HOME between calls.
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
               QStringLiteral("/BulkCheckInReports");
    }

    QTemporaryDir m_work;
    QByteArray m_oldData;
    QString m_temp;
    QString m_root;
    qint64 m_now = 0;
    kestBulkCheckInReport report;
};

// One run as it reaches the disk: set up at one time, started a little
// later, two documents, cancelled with rows left, and the run lasting over
// a day, whose whole days the duration leaves out.
TEST_F(BulkCheckInReportTest, ARunWritesTheReportInItsFixedLayout)
{
    m_now = localSeconds(2026, 3, 4, 9, 5, 7);
    // The run name is "BulkCheckIn_" plus the clock's local date and time, each separated by dots;
    // the check-in comment follows it until SetCheckInComment replaces it.
    report.NewReportName();
    EXPECT_EQ(report.GetRunName(), QStringLiteral("BulkCheckIn_2026.03.04_09.05.07"));
    EXPECT_EQ(report.GetCheckInComment(), report.GetRunName());
    const QString path = defaultFolder() + QStringLiteral("/BulkCheckIn_2026.03.04_09.05.07.txt");
    EXPECT_EQ(report.GetReportPath(), path);
    report.SetCheckInComment(QStringLiteral("March parts"));

    // The header reads the clock when it is written, so the start-time text shows 09.30.00 rather
    // than the moment the run was named.
    m_now = localSeconds(2026, 3, 4, 9, 30, 0);
    ASSERT_TRUE(report.WriteReportHeader(QStringLiteral("Pumps")));
    EXPECT_EQ(report.GetStartTimeText(), QStringLiteral("2026.03.04 09.30.00"));
    EXPECT_TRUE(report.WriteDocumentLine(QStringLiteral("Ölpumpe Ж.tvrprt"), QStringLiteral("A"),
                                         QStringLiteral("Released"), QStringLiteral("P-100"),
                                         QStringLiteral("Oil pump 50%2"), QStringLiteral("Pumps"),
                                         QStringLiteral("/data/pumps/Ölpumpe Ж.tvrprt")));
    EXPECT_TRUE(report.WriteReportNote(QStringLiteral("The document property sets the revision.")));
    EXPECT_TRUE(report.WriteDocumentOutcome(QStringLiteral("Ölpumpe Ж.tvrprt"), true));
    EXPECT_TRUE(report.WriteDocumentLine(QStringLiteral("housing.tvrasm"), QStringLiteral("B"), QString(),
                                         QString(), QString(), QStringLiteral("Pumps"),
                                         QStringLiteral("/data/pumps/housing.tvrasm")));
    EXPECT_TRUE(report.WriteReportError(QStringLiteral("The revision is refused by the vault.")));
    EXPECT_TRUE(report.WriteDocumentOutcome(QStringLiteral("housing.tvrasm"), false));

    kestBulkCheckInOutcome outcome;
    outcome.cancelled = true;
    // The run ends 25 h 3 min 4 s after the header; the summary states 25 hours, not one day and
    // one hour.
    outcome.endTime = m_now + 25 * 3600 + 3 * 60 + 4;
    // Five rows less one checked in and one failed leaves three not processed.
    outcome.rowCount = 5;
    outcome.checkedIn = {QStringLiteral("Ölpumpe Ж.tvrprt")};
    outcome.failed = {QStringLiteral("housing.tvrasm")};
    const QString summary = report.WriteReportEnd(outcome);
    EXPECT_EQ(summary,
              QStringLiteral("1 documents checked in, 1 failed, 3 not processed.\nTime taken: 25 hours, "
                             "3 minutes, 4 seconds\nThe report is ") +
                  path);

    QFile fixture(QStringLiteral(":/operations/BulkCheckInReport.txt"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray expected = fixture.readAll();
    // The stored layout holds @REPORT@ where the path goes, because the path depends on the
    // temporary folder.
    expected.replace("@REPORT@", path.toUtf8());
    EXPECT_EQ(fileBytes(path), expected);
    // A header written successfully remembers the folder of the report.
    EXPECT_EQ(remembered(), FolderFromPath(path));
}

TEST_F(BulkCheckInReportTest, ALineOfAnyLengthIsWrittenWhole)
{
    report.SetReportPath(m_work.filePath(QStringLiteral("long.txt")));
    ASSERT_TRUE(report.WriteReportHeader(QStringLiteral("Pumps")));
    const QByteArray before = fileBytes(report.GetReportPath());
    const QString line =
        QStringLiteral("/data/") + QString(2000, QLatin1Char('x')) + QStringLiteral("é.tvrprt");
    // LineSeparatorAfter writes the line and a CRLF, then 61 dashes and another CRLF; the line of
    // over 2,000 characters, ending in é, must appear whole.
    EXPECT_TRUE(report.WriteReportLine(line, kestBulkCheckInReport::LineSeparatorAfter));
    EXPECT_EQ(fileBytes(report.GetReportPath()),
              before + line.toUtf8() + "\r\n" + QByteArray(61, '-') + "\r\n");
}

TEST_F(BulkCheckInReportTest, OnAFullDiskTheReportKeepsWholeLinesAndTheUserIsToldOnce)
{
    report.SetReportPath(m_work.filePath(QStringLiteral("full.txt")));
    ASSERT_TRUE(report.WriteReportHeader(QStringLiteral("Pumps")));
    const QByteArray before = fileBytes(report.GetReportPath());
    const QString fits = QStringLiteral("short line");
    const QString tooLong = QString(4000, QLatin1Char('x'));
    {
        // For this scope the file may grow only 100 bytes past the header: the 12 bytes of "short
        // line\r\n" fit, while 4,000 x's do not.
        FileSizeLimit full(before.size() + 100);
        ASSERT_TRUE(full.IsActive());
        EXPECT_TRUE(report.WriteReportLine(fits, kestBulkCheckInReport::LinePlain));
        EXPECT_FALSE(report.WriteReportLine(tooLong, kestBulkCheckInReport::LinePlain));
        EXPECT_FALSE(report.WriteReportError(tooLong));
    }
    // The failed writes leave no partial bytes behind.
    EXPECT_EQ(fileBytes(report.GetReportPath()), before + "short line\r\n");
    // Two failed writes raise one message, and it names the report's path.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].text.contains(report.GetReportPath()));
    // With room again the report goes on.
    EXPECT_TRUE(report.WriteReportLine(fits, kestBulkCheckInReport::LinePlain));
    EXPECT_EQ(fileBytes(report.GetReportPath()), before + "short line\r\nshort line\r\n");

    // The next run's report is told of on its own.
    report.SetReportPath(m_work.filePath(QStringLiteral("full2.txt")));
    ASSERT_TRUE(report.WriteReportHeader(QStringLiteral("Pumps")));
    {
        FileSizeLimit full(fileBytes(report.GetReportPath()).size() + 100);
        ASSERT_TRUE(full.IsActive());
        EXPECT_FALSE(report.WriteReportLine(tooLong, kestBulkCheckInReport::LinePlain));
    }
    // Setting a new report path resets the once-only warning, so the second report's failure is
    // reported too.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].text.contains(report.GetReportPath()));
}

TEST_F(BulkCheckInReportTest, TheHeaderRefusesAReportItCannotStartFresh)
{
    const QString existing = m_work.filePath(QStringLiteral("existing.txt"));
    QFile(existing).open(QIODevice::WriteOnly);
    struct Case
    {
        const char* name;
        QString path;
        unsigned int message;
    } const cases[] = {
        {"existing report", existing, 423},
        {"missing folder", m_work.filePath(QStringLiteral("gone/report.txt")), 424},
        {"folder is a file", existing + QStringLiteral("/report.txt"), 424},
        {"name the system refuses", m_work.filePath(QString(300, QLatin1Char('r'))), 425},
    };
    // An existing file gets message 423, a folder that is missing or is a plain file gets 424, and
    // a 300-character name gets 425.
    for (const Case& c : cases) {
        asked.clear();
        report.SetReportPath(c.path);
        EXPECT_FALSE(report.WriteReportHeader(QStringLiteral("Pumps"))) << c.name;
        ASSERT_EQ(asked.size(), 1) << c.name;
        EXPECT_EQ(asked[0].text, CKestServerAdminApp::LoadString(c.message)) << c.name;
    }
    // The existing file is left as it was, and nothing was remembered.
    EXPECT_EQ(fileBytes(existing), QByteArray());
    EXPECT_EQ(remembered(), QStringLiteral("<missing>"));
}

TEST_F(BulkCheckInReportTest, LinesGoOnlyIntoAReportThatExists)
{
    report.SetReportPath(m_work.filePath(QStringLiteral("never.txt")));
    // Writes to a report that does not exist fail without creating it and without asking the user
    // anything.
    EXPECT_FALSE(report.WriteReportLine(QStringLiteral("lost"), kestBulkCheckInReport::LinePlain));
    EXPECT_FALSE(report.WriteReportError(QStringLiteral("lost")));
    EXPECT_FALSE(report.AppendReportSeparator());
    EXPECT_FALSE(QFile::exists(report.GetReportPath()));
    EXPECT_TRUE(asked.isEmpty());

    QFile(report.GetReportPath()).open(QIODevice::WriteOnly);
    // Each separator appends 61 dashes and a CRLF to the existing file, so two calls give two such
    // lines.
    EXPECT_TRUE(report.AppendReportSeparator());
    EXPECT_TRUE(report.AppendReportSeparator());
    EXPECT_EQ(fileBytes(report.GetReportPath()), (QByteArray(61, '-') + "\r\n").repeated(2));
}

// Where the proposed report lies, as the remembered, default and fallback
// folders allow.
TEST_F(BulkCheckInReportTest, TheReportFolderFallsBackInItsOrder)
{
    const QString defaultFolder = BulkCheckInReportTest::defaultFolder();
    ASSERT_TRUE(defaultFolder.startsWith(m_temp + QLatin1Char('/'))) << defaultFolder.toStdString();
    const QString fallback = m_root + QStringLiteral("/BulkCheckInReports");
    const QString chosen = m_work.filePath(QStringLiteral("chosen"));
    QDir().mkpath(chosen);
    // A data folder that cannot be made: below a plain file.
    const QString plainFile = m_work.filePath(QStringLiteral("plain"));
    QFile(plainFile).open(QIODevice::WriteOnly);
    const QString noTemp = plainFile + QStringLiteral("/data");
    const QString noRoot = m_work.filePath(QStringLiteral("no-root"));
    struct Case
    {
        const char* name;
        QString remembered; // empty: none
        QString temp;
        QString root;
        bool fallbackExists;
        bool ensured;
        QString folder; // of the proposed path
        QString rememberedAfter;
    } const cases[] = {
        {"remembered folder", chosen, m_temp, m_root, false, true, chosen, chosen},
        {"remembered folder gone", noRoot, m_temp, m_root, false, true, defaultFolder, defaultFolder},
        {"default made", QString(), m_temp, m_root, false, true, defaultFolder, defaultFolder},
        {"no data folder", QString(), noTemp, m_root, false, true, fallback, fallback},
        {"fallback kept from before", QString(), noTemp, m_root, true, true, fallback, fallback},
        {"nothing usable", chosen, noTemp, noRoot, false, false, noRoot, QString()},
    };
    // The order tried is the remembered folder if it still exists, then the default under the data
    // folder, then the reports folder under the home folder; when none can be used,
    // EnsureReportsFolder returns false, the remembered value is emptied and the path is proposed
    // in the home folder itself.
    for (const Case& c : cases) {
        QDir(defaultFolder).removeRecursively();
        QDir(fallback).removeRecursively();
        if (c.fallbackExists)
            QDir().mkpath(fallback);
        putText(kDefaults, kRemembered, c.remembered);
        // Only the last case removes the chosen folder, so its remembered folder no longer exists.
        if (c.name == std::string("nothing usable"))
            QDir(chosen).removeRecursively();
        qputenv("XDG_DATA_HOME", c.temp.toUtf8());
        report.m_strHomeFolder = c.root;
        EXPECT_EQ(report.EnsureReportsFolder(), c.ensured) << c.name;
        EXPECT_EQ(remembered(), c.rememberedAfter) << c.name;
        report.NewReportName();
        EXPECT_EQ(FolderFromPath(report.GetReportPath()), c.folder) << c.name;
        EXPECT_EQ(FileNameFromPath(report.GetReportPath()), report.GetRunName() + QStringLiteral(".txt"))
            << c.name;
    }

    // The default folder outlives a restart, and it and its reports are the user's alone.
    QDir(defaultFolder).removeRecursively();
    putText(kDefaults, kRemembered, QString());
    qputenv("XDG_DATA_HOME", m_temp.toUtf8());
    report.NewReportName();
    ASSERT_EQ(FolderFromPath(report.GetReportPath()), defaultFolder);
    ASSERT_TRUE(report.WriteReportHeader(QStringLiteral("Pumps")));
    // Owner, group and others; the flags of the user asking are left aside.
    const auto modeOf = [](const QString& path) { return int(QFile::permissions(path)) & 0x7077; };
    EXPECT_EQ(modeOf(defaultFolder), 0x7000);
    EXPECT_EQ(modeOf(report.GetReportPath()), 0x6000);
}

TEST_F(BulkCheckInReportTest, BrowsingTakesTheChosenFileAndRemembersItsFolder)
{
    report.SetReportPath(QStringLiteral("/reports/first.txt"));
    QList<kestFileDialogRequest> requests;
    QString answer;
    SetFilePicker([&](const kestFileDialogRequest& request) {
        requests.append(request);
        return answer;
    });

    // An empty answer means the picker was cancelled: the path stays as it was and nothing is
    // remembered.
    EXPECT_FALSE(report.BrowseReportPath());
    EXPECT_EQ(report.GetReportPath(), QStringLiteral("/reports/first.txt"));
    EXPECT_EQ(remembered(), QStringLiteral("<missing>"));

    answer = m_work.filePath(QStringLiteral("picked/run.txt"));
    EXPECT_TRUE(report.BrowseReportPath());
    EXPECT_EQ(report.GetReportPath(), answer);
    // A chosen file becomes the report path, and its parent folder is remembered.
    EXPECT_EQ(remembered(), m_work.filePath(QStringLiteral("picked")));

    ASSERT_EQ(requests.size(), 2);
    // The picker is asked for a save dialog with default extension txt, the current path as the
    // proposed name, only OFN_HIDEREADONLY set and no filter.
    EXPECT_FALSE(requests[0].Open);
    EXPECT_EQ(requests[0].DefaultExtension, QStringLiteral("txt"));
    EXPECT_EQ(requests[0].FileName, QStringLiteral("/reports/first.txt"));
    EXPECT_EQ(requests[0].Flags, unsigned(OFN_HIDEREADONLY));
    EXPECT_TRUE(requests[0].Filter.isEmpty());
}

TEST(BulkCheckInReportTimes, AMomentWithoutALocalTimeGivesZerosAndMinusOnes)
{
    // A moment with no local time gives a zero date padded to width and -1 for each time field.
    EXPECT_EQ(kestBulkCheckInReport::TimeStampText(LocalTimeParts(-5)),
              QStringLiteral("   0.00.00 -1.-1.-1"));
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    // SplitDuration keeps hours past a day: 90,184 seconds splits into 25, 3 and 4.
    SplitDuration(25 * 3600 + 3 * 60 + 4, hours, minutes, seconds);
    EXPECT_EQ((QList<int>{hours, minutes, seconds}), (QList<int>{25, 3, 4}));
}

} // namespace

TEST(BulkCheckInReportField, ControlCharactersAreEscapedSoAValueStaysOnItsLine)
{
    const struct
    {
        QString value;
        QString field;
    } cases[] = {
        {QStringLiteral("plain name.tvrprt"), QStringLiteral("plain name.tvrprt")},
        {QStringLiteral("two\nlines.txt"), QStringLiteral("two\\nlines.txt")},
        {QStringLiteral("cr\r\ttab"), QStringLiteral("cr\\r\\ttab")},
        {QStringLiteral("esc\x1B" "bell\x07"), QStringLiteral("esc\\x1Bbell\\x07")},
        {QString(QChar(0x85)) + QStringLiteral("next") + QChar(0x2028) + QStringLiteral("sep"),
         QStringLiteral("\\x85next\\u2028sep")},
        {QStringLiteral("P\\Sub \u00e9"), QStringLiteral("P\\Sub \u00e9")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kestBulkCheckInReport::Field(c.value), c.field) << c.value.toStdString();
}

TEST(BulkCheckInReportField, TheFileTakesUtf8WithCrLfInOnePass)
{
    // A surrogate pair is one character of four bytes; a lone half is none.
    const QString text = QStringLiteral("a\u00e9\u20ac") + QString::fromUcs4(U"\U0001F600") + QChar(0xD800) +
                         QStringLiteral("\nz");
    // Encode writes é in two bytes and € in three, a surrogate pair as one four-byte sequence and
    // a lone high surrogate as the replacement EF BF BD; each \n becomes CRLF.
    EXPECT_EQ(kestReportFile::Encode(text), QByteArray("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD\r\nz"));
    EXPECT_EQ(kestReportFile::Encode(QString()), QByteArray());
}

TEST_F(BulkCheckInReportTest, ADocumentWithControlCharactersInItsValuesIsOneLine)
{
    report.SetReportPath(m_work.filePath(QStringLiteral("names.txt")));
    ASSERT_TRUE(report.WriteReportHeader(QStringLiteral("Pumps")));
    const QByteArray before = fileBytes(report.GetReportPath());
    const QString name = QStringLiteral("evil\nChecking in x.txt\r.txt");
    ASSERT_TRUE(report.WriteDocumentLine(name, QStringLiteral("A"), QStringLiteral("Draft\t1"), QString(),
                                         QStringLiteral("desc\x1B"), QStringLiteral("P"),
                                         QStringLiteral("/data/evil\n.txt")));
    ASSERT_TRUE(report.WriteDocumentOutcome(name, false));
    const QByteArray added = fileBytes(report.GetReportPath()).mid(before.size());
    // With every value escaped, the document line and its outcome make two lines, and the final \n
    // leaves an empty third part.
    const QList<QByteArray> lines = added.split('\n');
    ASSERT_EQ(lines.size(), 3) << added.toStdString();
    // Each value is escaped before it fills template 414, and the failed outcome uses template 416
    // with the escaped name.
    EXPECT_EQ(lines[0], CKestServerAdminApp::LoadString(414)
                            .arg(QStringLiteral("evil\\nChecking in x.txt\\r.txt"), QStringLiteral("A"),
                                 QStringLiteral("Draft\\t1"), QString(), QStringLiteral("desc\\x1B"),
                                 QStringLiteral("P"), QStringLiteral("/data/evil\\n.txt"))
                            .toUtf8() +
                            "\r");
    EXPECT_EQ(lines[1], CKestServerAdminApp::LoadString(416).arg(QStringLiteral("evil\\nChecking in x.txt\\r.txt")).toUtf8() + "\r");
}
