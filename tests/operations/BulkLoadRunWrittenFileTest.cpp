// What the check-in run sends and says about the file it writes: the vault
// gets the bytes of the file the run wrote the document's values into, or
// nothing when the listed path no longer leads to that file by the time it
// goes; and a write the run could not make is reported with why.

#include "BulkLoadRunFixture.h"
#include "operations/kestOriginalFile.h"
#include "platform/InPlaceWrite.h"
#include "platform/UserFileReplacement.h"
#include "support/FileSizeLimit.h"

#include <QThread>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

namespace bulkloadrunwrittenfile {

void pointLink(const QString& link, const QString& target)
{
    QFile::remove(link);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

void saveByRename(const QString& path, const QByteArray& bytes)
{
    writeLoadFile(path + ".new", bytes);
    ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The rest of the report's line that begins with prefix; empty without one.
QString restOfLine(const QString& report, const QString& prefix)
{
    const qsizetype at = report.indexOf(prefix);
    if (at < 0)
        return QString();
    const qsizetype from = at + prefix.size();
    const qsizetype end = report.indexOf(QLatin1Char('\n'), from);
    return report.mid(from, end < 0 ? -1 : end - from).trimmed();
}

// A document the run writes, larger than a file may grow under a limit of
// a quarter of a megabyte.
bool writeLargeDocument(const QString& path)
{
    if (!PropertySetBytes::WriteDocument(path, PropertySetBytes::DocumentSummary(),
                                         PropertySetBytes::Summary()))
        return false;
    CompoundDocument document;
    return document.Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE) == S_OK &&
           document.WriteStream({QStringLiteral("Body")}, QByteArray(1 << 20, 'b')) &&
           document.Commit() == S_OK;
}

// A part the run writes, as large as writeLargeDocument's document.
bool writeLargeCad(const QString& path)
{
    writeLoadCad(path);
    CompoundDocument document;
    return !::testing::Test::HasFatalFailure() &&
           document.Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE) == S_OK &&
           document.WriteStream({QStringLiteral("Body")}, QByteArray(1 << 20, 'b')) &&
           document.Commit() == S_OK;
}

// The file's creation time in whole seconds, as the vault is told it; -1
// where its file system keeps none.
qint64 bornAt(const QString& path)
{
    const QDateTime birth = QFileInfo(path).birthTime();
    return birth.isValid() ? birth.toSecsSinceEpoch() : -1;
}

// Until a file made now in folder is born in a later second than `second`:
// a file rewritten after that cannot share its first creation time.
void waitForBirthAfter(const QString& folder, qint64 second)
{
    const QString probe = folder + "/.probe";
    for (;;) {
        QFile::remove(probe);
        writeLoadFile(probe, "probe");
        const qint64 born = bornAt(probe);
        QFile::remove(probe);
        if (born > second)
            return;
        QThread::msleep(20);
    }
}

} // namespace bulkloadrunwrittenfile

using namespace bulkloadrunwrittenfile;

class BulkLoadRunWrittenFileTest : public BulkLoadTest
{
protected:
    void TearDown() override
    {
        load->m_beforeWrite = {};
        load->m_beforeUpload = {};
        UserFileReplacement::SetAfterReplaceHook({});
        SetInPlaceWriteHook({});
        BulkLoadTest::TearDown();
    }

    // Another program acting once (act), right after the new content of
    // the run's first write went in; the run's writes are counted in writes.
    void actAfterFirstWrite(int& writes, bool& acted, const std::function<void()>& act)
    {
        load->m_beforeWrite = [&writes](const QString&) { ++writes; };
        UserFileReplacement::SetAfterReplaceHook([&writes, &acted, act] {
            if (writes != 1 || acted)
                return;
            acted = true;
            act();
        });
    }

    // A new report for the case, and the run.
    void runCase(const QString& name)
    {
        load->Report().NewReportName();
        load->Report().SetReportPath(m_dir.filePath(QString(name).replace(' ', '-') + ".report.txt"));
        ASSERT_TRUE(run()) << name.toStdString();
    }
};

TEST_F(BulkLoadRunWrittenFileTest, AFileThatIsNoLongerTheOneWrittenWhenItGoesIsNotCheckedIn)
{
    // The user listed a link. Right after the run's last write into the file
    // it names (the check-in date), before the file goes to the vault, the
    // user changes what the listed path holds.
    const QString real = QDir(m_dir.filePath("real")).absolutePath();
    const QString a = real + "/a.doc";
    const QString b = real + "/b.doc";
    const QString link = data("linked.doc");
    const QString beside = kestOriginalFile::PlainKeptName(a, 1);
    const struct Case
    {
        const char* name;
        std::function<void()> user;
        bool checkedIn;
        // What a.doc holds after the run: the original, the vault's values
        // or the user's save.
        enum
        {
            Original,
            Written,
            Saved
        } a;
        // The report says where the original was left: only beside a save.
        bool keptBeside;
    } cases[] = {
        {"untouched", {}, true, Case::Written, false},
        {"link pointed at another document", [&] { pointLink(link, b); }, false, Case::Original, false},
        {"file saved by the user", [&] { saveByRename(a, "the user's save"); }, false, Case::Saved, true},
    };
    for (const Case& c : cases) {
        const std::string label = c.name;
        caseFolder(c.name);
        m_server.State().Documents().Update([](QList<TestVaultDocument>& all) {
            all.clear();
            return 0;
        });
        ASSERT_NO_FATAL_FAILURE(writeTwoLoadDocuments(real, a, b));
        const QByteArray aBefore = loadedBytes(a);
        const QByteArray bBefore = loadedBytes(b);
        pointLink(link, a);
        ASSERT_TRUE(add(link)) << label;
        int writes = 0;
        load->m_beforeWrite = [&](const QString&) { ++writes; };
        QByteArray written;
        load->m_beforeUpload = [&](const QString& path) {
            EXPECT_EQ(path, link) << label;
            written = loadedBytes(a);
            if (c.user)
                c.user();
        };
        runCase(c.name);
        EXPECT_EQ(writes, 2) << label << ": the vault's values, then the check-in date";
        ASSERT_NE(written, aBefore) << label << ": the run wrote into the file the link named";
        EXPECT_EQ(loadedBytes(b), bBefore) << label;
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << label;
        const QByteArray aAfter = c.a == Case::Original  ? aBefore
                                  : c.a == Case::Written ? written
                                                         : QByteArray("the user's save");
        EXPECT_EQ(loadedBytes(a), aAfter) << label;
        const QString report = reportText();
        if (c.checkedIn) {
            EXPECT_EQ(load->m_checkedInNames, QStringList{"linked.doc"}) << report.toStdString();
            EXPECT_FALSE(vaultDocument("linked.doc").Name.isEmpty()) << label;
            EXPECT_EQ(filesIn(real), (QStringList{"a.doc", "b.doc"})) << label;
            continue;
        }
        EXPECT_EQ(load->m_failedNames, QStringList{"linked.doc"}) << label;
        EXPECT_TRUE(vaultDocument("linked.doc").Name.isEmpty()) << label << ": the vault stored it";
        EXPECT_TRUE(report.contains(str(432) + str(9852).arg(link))) << report.toStdString();
        if (c.keptBeside) {
            EXPECT_EQ(loadedBytes(beside), aBefore) << label;
            EXPECT_TRUE(report.contains(str(432) + str(9328).arg(link, beside))) << report.toStdString();
            EXPECT_EQ(filesIn(real), (QStringList{"a (original).doc", "a.doc", "b.doc"})) << label;
        } else {
            EXPECT_EQ(filesIn(real), (QStringList{"a.doc", "b.doc"})) << label;
        }
    }
}

TEST_F(BulkLoadRunWrittenFileTest, AWriteTheWriterRefusedSaysWhyAndNoEarlierWritesReason)
{
    // Two listed links to parts, each moved right before the run writes the
    // vault's values: the first at another part, which the writer refuses
    // and says why; then the second at nothing, which no writer gets as far
    // as refusing. The second's line must not carry the first's reason.
    const QString real = QDir(m_dir.filePath("real")).absolutePath();
    for (const char* name : {"a.tvrprt", "other.tvrprt", "b.tvrprt"})
        writeLoadCad(real + "/" + name);
    const QString moved = data("a-moved.tvrprt");
    const QString gone = data("b-gone.tvrprt");
    pointLink(moved, real + "/a.tvrprt");
    pointLink(gone, real + "/b.tvrprt");
    ASSERT_TRUE(add(moved));
    ASSERT_TRUE(add(gone));
    const QByteArray before = loadedBytes(real + "/a.tvrprt");
    load->m_beforeWrite = [&](const QString& path) {
        if (path == moved)
            pointLink(moved, real + "/other.tvrprt");
        else
            pointLink(gone, real + "/nothing.tvrprt");
    };
    runCase("moved and gone");
    EXPECT_EQ(load->m_failedNames, (QStringList{"a-moved.tvrprt", "b-gone.tvrprt"}));
    EXPECT_EQ(loadedBytes(real + "/a.tvrprt"), before);
    const QString report = reportText();
    const QString movedLine = str(432) + str(9851).arg(str(9850).arg(moved), QString());
    const QString why = restOfLine(report, movedLine);
    EXPECT_FALSE(why.isEmpty()) << report.toStdString();
    const QString goneLine = str(432) + str(9850).arg(gone);
    ASSERT_TRUE(report.contains(goneLine)) << report.toStdString();
    EXPECT_FALSE(restOfLine(report, goneLine).contains(why)) << report.toStdString();
}

TEST_F(BulkLoadRunWrittenFileTest, AnOriginalThatCannotBeKeptSaysWhy)
{
    // The run writes a file only while its original is kept; one it cannot
    // keep is not written, and the report says why.
    const struct Case
    {
        const char* name;
        std::function<void(const QString&)> make;
        // Before the run, once the file has been listed.
        std::function<void(const QString&)> change;
        rlim_t sizeLimit; // 0: none
        QString why;
    } cases[] = {
        {"full-disk.doc",
         [](const QString& path) { ASSERT_TRUE(writeLargeDocument(path)); },
         {},
         256 * 1024,
         qt_error_string(EFBIG)},
        {"pipe.tvrprt", [](const QString& path) { writeLoadCad(path); },
         [](const QString& path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         0, str(9880)},
    };
    for (const Case& c : cases) {
        const std::string label = c.name;
        const QString folder = caseFolder(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/" + c.name;
        c.make(path);
        ASSERT_TRUE(add(path)) << label;
        if (c.change)
            c.change(path);
        // A pipe is never read: nothing would ever write into it.
        const QByteArray before = c.change ? QByteArray() : loadedBytes(path);
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit) {
                limit.emplace(c.sizeLimit);
                ASSERT_TRUE(limit->IsActive()) << label;
            }
            runCase(c.name);
        }
        EXPECT_EQ(load->m_failedNames, QStringList{c.name}) << label;
        const QString report = reportText();
        const QString line = str(9851).arg(str(450).arg(c.name), c.why);
        EXPECT_TRUE(report.contains(str(432) + line)) << report.toStdString();
        EXPECT_EQ(filesIn(folder), QStringList{c.name}) << label << ": nothing left beside it";
        EXPECT_TRUE(
            QDir::temp().entryList({"." + QString(c.name) + ".*"}, QDir::Files | QDir::Hidden).isEmpty())
            << label << ": nothing left in the temporary folder";
        if (!c.change) {
            EXPECT_EQ(loadedBytes(path), before) << label;
        }
    }
}

TEST_F(BulkLoadRunWrittenFileTest, TheVaultIsToldWhenTheFileWasMadeNotWhenTheRunRewroteIt)
{
    // The run rewrites a part and an OLE document by a new copy renamed into
    // place, which is a file born at that moment; a plain file it does not
    // write keeps its own time. Each goes to the vault with the creation
    // time the user's file had before the run.
    const QString folder = caseFolder("created");
    ASSERT_TRUE(QDir().mkpath(folder));
    writeLoadCad(folder + "/made.tvrprt");
    ASSERT_TRUE(PropertySetBytes::WriteDocument(folder + "/made.doc", PropertySetBytes::DocumentSummary(),
                                                PropertySetBytes::Summary()));
    writeLoadFile(folder + "/made.txt", "text");
    const QStringList names = {"made.tvrprt", "made.doc", "made.txt"};
    QHash<QString, qint64> born;
    for (const QString& name : names) {
        born[name] = bornAt(folder + "/" + name);
        if (born[name] < 0)
            GTEST_SKIP() << "this file system keeps no creation time";
    }
    waitForBirthAfter(folder, *std::max_element(born.cbegin(), born.cend()));
    ASSERT_TRUE(add(folder));
    QHash<QString, qint64> sent;
    load->m_beforeUpload = [&](const QString& path) { sent[QFileInfo(path).fileName()] = bornAt(path); };
    runCase("created");
    EXPECT_EQ(load->m_failedNames, QStringList()) << reportText().toStdString();
    // The run's rewrite made new files of the two it writes.
    EXPECT_GT(sent.value("made.tvrprt"), born["made.tvrprt"]);
    EXPECT_GT(sent.value("made.doc"), born["made.doc"]);
    EXPECT_EQ(sent.value("made.txt"), born["made.txt"]);
    for (const QString& name : names)
        EXPECT_EQ(vaultDocument(name).CreatedTime, born[name]) << name.toStdString();
}

TEST_F(BulkLoadRunWrittenFileTest, ACheckInDateTheDiskHasNoRoomForIsSaidWithWhyAndTheDocumentGoesIn)
{
    // The vault's values go in; then the disk is full for the check-in
    // date. The run goes on with the document as written, and says so.
    const struct
    {
        const char* name;
        bool (*make)(const QString&);
    } cases[] = {
        {"full-disk.doc", writeLargeDocument},
        {"full-disk.tvrprt", writeLargeCad},
    };
    for (const auto& c : cases) {
        const std::string label = c.name;
        const QString folder = caseFolder(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/" + c.name;
        ASSERT_TRUE(c.make(path)) << label;
        m_server.State().Documents().Update([](QList<TestVaultDocument>& all) {
            all.clear();
            return 0;
        });
        ASSERT_TRUE(add(path)) << label;
        std::optional<FileSizeLimit> limit;
        int writes = 0;
        load->m_beforeWrite = [&](const QString&) {
            if (++writes == 2)
                limit.emplace(256 * 1024);
        };
        load->m_beforeUpload = [&](const QString&) { limit.reset(); };
        runCase(c.name);
        EXPECT_EQ(writes, 2) << label << ": the vault's values, then the check-in date";
        const QString report = reportText();
        EXPECT_EQ(load->m_checkedInNames, QStringList{c.name}) << report.toStdString();
        EXPECT_FALSE(vaultDocument(c.name).Name.isEmpty()) << label;
        const QString line = str(9851).arg(str(9853).arg(c.name), qt_error_string(EFBIG));
        EXPECT_TRUE(report.contains(str(432) + line)) << report.toStdString();
    }
}

TEST_F(BulkLoadRunWrittenFileTest, AFilePutInPlaceOfAPipeAfterTheAddSaysWhyItWasNotRead)
{
    // A file the run reads only, and a document it would write: each made
    // a named pipe after the Add. Neither is read, and the pipe stays.
    for (const char* name : {"pipe.txt", "pipe.doc"}) {
        const std::string label = name;
        const QString folder = caseFolder(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/" + name;
        if (path.endsWith(".doc"))
            ASSERT_TRUE(PropertySetBytes::WriteDocument(path, PropertySetBytes::DocumentSummary(),
                                                        PropertySetBytes::Summary()));
        else
            writeLoadFile(path, "text");
        ASSERT_TRUE(add(path)) << label;
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        runCase(name);
        EXPECT_EQ(load->m_failedNames, QStringList{name}) << label;
        const QString report = reportText();
        const QString line = str(9851).arg(str(408).arg(path), str(9880));
        EXPECT_TRUE(report.contains(str(432) + line)) << report.toStdString();
        struct stat status = {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << label;
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << label << ": the pipe is left as it is";
        EXPECT_TRUE(vaultDocument(name).Name.isEmpty()) << label;
    }
}

TEST_F(BulkLoadRunWrittenFileTest, ASaveMadeRightAfterTheRunsWriteStaysAndTheOriginalIsKeptBesideIt)
{
    // Another program saves into the document, or puts its save in the
    // document's place, right after the run's write of the vault's values
    // went in, before the run looks at the file again. That save is not the
    // run's write: the run neither writes its check-in date into it nor
    // sends it, never puts its original back over it, and says that it had
    // written the vault's values, where the original was kept, and why.
    const struct
    {
        const char* name;
        bool secondName; // written in place
        bool document;   // the save is a document the run could write in turn
        bool byRename;   // the save takes the document's place
    } cases[] = {
        {"swapped in, saved over", false, false, false},
        {"swapped in, saved as another document", false, true, false},
        {"written in place, saved over", true, false, false},
        {"swapped in, replaced by another program's save", false, false, true},
    };
    for (const auto& c : cases) {
        const std::string label = c.name;
        const QString folder = caseFolder(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/a.doc";
        const QString beside = kestOriginalFile::PlainKeptName(path, 1);
        ASSERT_TRUE(PropertySetBytes::WriteDocument(path, PropertySetBytes::DocumentSummary(),
                                                    PropertySetBytes::Summary()));
        if (c.secondName) {
            ASSERT_EQ(
                ::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/b.lnk").constData()),
                0);
        }
        QByteArray save = "another program's save";
        if (c.document) {
            // Longer than anything the run writes, so it is told apart by its size.
            const QString other = m_dir.filePath("other.doc");
            ASSERT_TRUE(writeLargeDocument(other));
            save = loadedBytes(other);
        }
        m_server.State().Documents().Update([](QList<TestVaultDocument>& all) {
            all.clear();
            return 0;
        });
        ASSERT_TRUE(add(path)) << label;
        const QByteArray before = loadedBytes(path);
        int writes = 0;
        bool saved = false;
        actAfterFirstWrite(writes, saved, [&] {
            if (c.byRename) {
                saveByRename(path, save);
                return;
            }
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(save), save.size());
        });
        runCase(c.name);
        UserFileReplacement::SetAfterReplaceHook({});
        ASSERT_TRUE(saved) << label;
        EXPECT_EQ(writes, 2) << label << ": the vault's values, then the check-in date";
        const QString report = reportText();
        EXPECT_EQ(load->m_failedNames, QStringList{"a.doc"}) << report.toStdString();
        EXPECT_TRUE(vaultDocument("a.doc").Name.isEmpty()) << label << ": the vault stored it";
        EXPECT_EQ(loadedBytes(path), save) << label;
        EXPECT_EQ(loadedBytes(beside), before) << label;
        EXPECT_TRUE(report.contains(str(432) + str(9328).arg(path, beside))) << report.toStdString();
        // The vault's values went into the file before the save: never "not
        // written into any file".
        EXPECT_TRUE(report.contains(str(432) + str(9854).arg(path))) << report.toStdString();
        EXPECT_FALSE(report.contains(str(9850).arg(path))) << report.toStdString();
        if (c.document) {
            // The check-in date's writer found the save and refused it.
            EXPECT_FALSE(restOfLine(report, str(9854).arg(path)).isEmpty()) << report.toStdString();
        }
    }
}

TEST_F(BulkLoadRunWrittenFileTest, AWriteThatCouldNotBeSwappedBackLeavesTheOriginalKept)
{
    // The vault's values take the document's place by a swap of names, and
    // in that instant another program takes away the file they swapped out,
    // so the writer can swap nothing back: the document holds the vault's
    // values. The run writes nothing more into it and sends nothing, keeps
    // the original beside it for the user, and says so.
    const QString folder = caseFolder("not swapped back");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/a.doc";
    const QString beside = kestOriginalFile::PlainKeptName(path, 1);
    const QString takenAway = m_dir.filePath("taken away");
    ASSERT_TRUE(PropertySetBytes::WriteDocument(path, PropertySetBytes::DocumentSummary(),
                                                PropertySetBytes::Summary()));
    ASSERT_TRUE(add(path));
    const QByteArray before = loadedBytes(path);
    int writes = 0;
    bool taken = false;
    actAfterFirstWrite(writes, taken, [&] {
        // The file swapped out lies under the writer's hidden name; the
        // original the run keeps has a name of its own.
        for (const QString& name : filesIn(folder)) {
            if (name.startsWith(".a.doc.") && !name.endsWith(".original")) {
                const QString swappedOut = folder + "/" + name;
                ASSERT_EQ(::rename(QFile::encodeName(swappedOut).constData(),
                                   QFile::encodeName(takenAway).constData()),
                          0);
            }
        }
    });
    runCase("not swapped back");
    UserFileReplacement::SetAfterReplaceHook({});
    ASSERT_TRUE(taken);
    EXPECT_EQ(writes, 1) << "nothing is written after the vault's values";
    ASSERT_EQ(loadedBytes(takenAway), before) << "the file swapped out was taken away";
    const QString report = reportText();
    EXPECT_EQ(load->m_failedNames, QStringList{"a.doc"}) << report.toStdString();
    EXPECT_TRUE(vaultDocument("a.doc").Name.isEmpty()) << "the vault stored it";
    const QByteArray written = loadedBytes(path);
    EXPECT_FALSE(written.isEmpty());
    EXPECT_NE(written, before) << "the document holds the vault's values";
    EXPECT_EQ(loadedBytes(beside), before) << report.toStdString();
    EXPECT_TRUE(report.contains(str(432) + str(9330).arg(path, beside))) << report.toStdString();
    EXPECT_TRUE(report.contains(str(432) + str(9854).arg(path))) << report.toStdString();
    EXPECT_EQ(filesIn(folder), (QStringList{"a (original).doc", "a.doc"})) << report.toStdString();
}

TEST_F(BulkLoadRunWrittenFileTest, AWriteInPlaceTheDiskHadNoRoomForSaysTheSystemsReason)
{
    // A document of two names is written where it lies; the disk fills
    // half-way through the vault's values, and the old content goes back.
    // The report says the system's own reason, never that another program
    // changed the file, and the file is as the user had it.
    const QString folder = caseFolder("full in place");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/a.doc";
    ASSERT_TRUE(PropertySetBytes::WriteDocument(path, PropertySetBytes::DocumentSummary(),
                                                PropertySetBytes::Summary()));
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder + "/b.lnk").constData()),
              0);
    ASSERT_TRUE(add(path));
    const QByteArray before = loadedBytes(path);
    std::optional<FileSizeLimit> full;
    bool putBack = false;
    load->m_beforeWrite = [&](const QString&) {
        SetInPlaceWriteHook([&](InPlaceStep step) {
            if (step == InPlaceStep::NewContentPartWritten) {
                struct stat now = {};
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
                full.emplace(rlim_t(std::max<qint64>(before.size(), now.st_size)));
                ASSERT_TRUE(full->IsActive());
            } else if (step == InPlaceStep::OldContentPutBack) {
                // Room again for whatever follows.
                full.reset();
                putBack = true;
            }
        });
    };
    runCase("full in place");
    SetInPlaceWriteHook({});
    full.reset();
    ASSERT_TRUE(putBack) << "the new content was written whole: no longer than the old";
    const QString report = reportText();
    EXPECT_EQ(load->m_failedNames, QStringList{"a.doc"}) << report.toStdString();
    const QString line = str(9851).arg(str(450).arg("a.doc"), qt_error_string(EFBIG));
    EXPECT_TRUE(report.contains(str(432) + line)) << report.toStdString();
    EXPECT_EQ(loadedBytes(path), before);
    EXPECT_EQ(filesIn(folder), (QStringList{"a.doc", "b.lnk"}));
}
