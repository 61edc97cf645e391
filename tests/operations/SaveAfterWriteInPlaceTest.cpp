// A save another program makes right after one of the tool's writes in
// place, keeping the file's size, is never lost: the step that follows the
// write (the document's next commit, the bulk check-in's next write or its
// put-back, the read of a converted table) refuses or sees it, and the save
// stays as its program left it.
//
// On a file system that stamps a change finely a save after the write is
// told apart by its stamp alone, and this passes whatever the writers do.
// Only where times are stamped by the kernel's tick (ext2) does a save in
// the tick of the write leave the file's size and times as the write left
// them; the test runs on such a folder, named by KEST_COARSE_STAMP_DIR.

#include "model/kestStdioFile.h"
#include "operations/kestOriginalFile.h"
#include "platform/CompoundDocument.h"
#include "platform/UserFileReplacement.h"
#include "support/FileSizeLimit.h"
#include "support/PipedChild.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace saveafterwriteinplace {

constexpr int kRounds = 30;

// Another program saving the file where it lies: told, it opens the file
// for writing, writes the bytes of the save over the file's own (of the same
// size, so the size stays), closes it and says so. It opens the file only
// when told: a file held open for writing is refused by the writers.
class SameSizeSaver
{
public:
    SameSizeSaver(const QString& path, const QString& save)
        : m_child([target = QFile::encodeName(path), source = QFile::encodeName(save)](int told, int say) {
              if (!PipedChild::ReadByte(told))
                  return 1;
              const int from = ::open(source.constData(), O_RDONLY);
              const int to = ::open(target.constData(), O_WRONLY | O_NOFOLLOW);
              struct stat fromStatus = {};
              struct stat toStatus = {};
              if (from < 0 || to < 0 || ::fstat(from, &fromStatus) != 0 || ::fstat(to, &toStatus) != 0)
                  return 2;
              // A save of another size tells itself by its size: no race.
              if (fromStatus.st_size != toStatus.st_size)
                  return 3;
              char buffer[4096];
              for (off_t at = 0;;) {
                  const ssize_t read = ::pread(from, buffer, sizeof buffer, at);
                  if (read == 0)
                      break;
                  if (read < 0 || ::pwrite(to, buffer, size_t(read), at) != read)
                      return 4;
                  at += read;
              }
              return ::close(to) == 0 && ::write(say, "d", 1) == 1 ? 0 : 5;
          })
    {
    }

    // Has the child save, and waits until it closed the file: true when it
    // saved the file whole.
    bool Save() { return m_child.Tell("g", 1) && m_child.Hear() && m_child.End(); }

private:
    PipedChild m_child;
};

struct stat statOf(const QString& path)
{
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

// A compound document as a user saved it, its stream "Which" holding
// which.
bool writeDocument(const QString& path, const QByteArray& which)
{
    CompoundDocument document;
    return document.Create(path) == S_OK && document.WriteStream({"Which"}, which) &&
           document.Commit() == S_OK;
}

// The values a writer of the test writes, and a save of the same size.
const QByteArray kWritten = QByteArray("written").repeated(100);
const QByteArray kSaved = QByteArray("saved!!").repeated(100);
const QByteArray kAgain = QByteArray("again!!").repeated(100);

// A commit of the document at path with its stream "Which" holding which;
// empty when it went in, else why not.
QString commitDocument(const QString& path, const QByteArray& which)
{
    CompoundDocument document;
    if (document.Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE) != S_OK)
        return QStringLiteral("not opened");
    if (!document.WriteStream({"Which"}, which))
        return QStringLiteral("not changed");
    UserFileReplacement::ClearLastError();
    return document.Commit() == S_OK ? QString() : UserFileReplacement::LastErrorString();
}

// The bulk check-in's write of the file whose original is kept.
QString commitKept(kestOriginalFile& original, const QByteArray& which)
{
    const UserFileWriteScope keptOnly = original.WriteScope();
    const QString refusal = commitDocument(original.GetPath(), which);
    original.NoteWritten(keptOnly);
    return refusal;
}

QString restored(kestOriginalFile::RestoreResult result)
{
    switch (result) {
    case kestOriginalFile::Restored:
        return QStringLiteral("put back");
    case kestOriginalFile::RestoredOverSave:
        return QStringLiteral("put back over a save");
    case kestOriginalFile::KeptBesideNewer:
        return QStringLiteral("kept beside a newer file");
    default:
        return QStringLiteral("not put back");
    }
}

// One writer that writes the file in place, and the step after it that
// goes by the file as the writer left it. run calls race once, right after
// the write the race is for; it says what the writer and its step did.
struct Case
{
    const char* name;
    // The user's file, and the save the other program makes of the same size.
    std::function<bool(const QString& path)> make;
    std::function<bool(const QString& save)> makeSave;
    std::function<QString(const QString& path, const std::function<void()>& race)> run;
};

// race, right after the new content of the writes' count-th write went in.
void raceAfterWrite(int count, const std::function<void()>& race)
{
    auto writes = std::make_shared<int>(0);
    UserFileReplacement::SetAfterReplaceHook([writes, count, race] {
        if (++*writes == count)
            race();
    });
}

// The bulk check-in of the document at path: its original kept, the
// document written (twice when again is set) and the original put back;
// race right after the count-th of these writes.
QString checkIn(const QString& path, const std::function<void()>& race, int count, bool again)
{
    kestOriginalFile original(path);
    if (!original.Keep())
        return QStringLiteral("not kept");
    raceAfterWrite(count, race);
    QString did = QStringLiteral("write: ") + commitKept(original, kWritten);
    if (again)
        did += QStringLiteral("; next write: ") + commitKept(original, kAgain);
    return did + QStringLiteral("; ") + restored(original.Restore());
}

std::vector<Case> cases()
{
    const auto document = [](const QString& path) { return writeDocument(path, "A"); };
    const auto savedDocument = [](const QString& save) {
        return writeDocument(save, "A") && commitDocument(save, kSaved).isEmpty();
    };
    const auto savedOriginal = [](const QString& save) { return writeDocument(save, "B"); };
    return {
        {"the document's commit, then its next commit", document, savedDocument,
         [](const QString& path, const std::function<void()>& race) {
             CompoundDocument document;
             if (document.Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE) != S_OK)
                 return QStringLiteral("not opened");
             raceAfterWrite(1, race);
             document.WriteStream({"Which"}, kWritten);
             const HRESULT first = document.Commit();
             const bool changed = document.WriteStream({"Which"}, kAgain);
             const HRESULT next = document.Commit();
             return QStringLiteral("commit %1, next change %2, next commit %3")
                 .arg(first, 0, 16)
                 .arg(changed ? QStringLiteral("made") : QStringLiteral("refused"))
                 .arg(next, 0, 16);
         }},
        {"the bulk check-in's write, then its put-back", document, savedDocument,
         [](const QString& path, const std::function<void()>& race) {
             return checkIn(path, race, 1, false);
         }},
        {"the bulk check-in's write, then its next write", document, savedDocument,
         [](const QString& path, const std::function<void()>& race) { return checkIn(path, race, 1, true); }},
        {"the bulk check-in's put-back, then the original's times", document, savedOriginal,
         [](const QString& path, const std::function<void()>& race) {
             return checkIn(path, race, 2, false);
         }},
        {"the code-page conversion, then its read",
         [](const QString& path) {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) && file.write("table\tA\r\n") == 9;
         },
         [](const QString& save) {
             QFile file(save);
             const QString text = QStringLiteral("table\tS\r\n");
             return file.open(QIODevice::WriteOnly) && file.write("\xFF\xFE", 2) == 2 &&
                    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2) ==
                        text.size() * 2;
         },
         [](const QString& path, const std::function<void()>& race) {
             kestStdioFile file;
             raceAfterWrite(1, race);
             const int opened = file.Open(path);
             QString line;
             if (opened == 0)
                 file.ReadLine(line);
             return QStringLiteral("opened %1, read \"%2\"").arg(opened).arg(line);
         }},
    };
}

class SaveAfterWriteInPlaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString coarse = qEnvironmentVariable("KEST_COARSE_STAMP_DIR");
        if (coarse.isEmpty())
            GTEST_SKIP() << "KEST_COARSE_STAMP_DIR is not set: the race needs a folder on a file system that "
                            "stamps times by the kernel's tick (ext2); elsewhere a save is told by its stamp";
        m_dir.emplace(coarse + QStringLiteral("/kest-XXXXXX"));
        ASSERT_TRUE(m_dir->isValid()) << m_dir->errorString().toStdString();
    }
    void TearDown() override { UserFileReplacement::SetAfterReplaceHook({}); }

    std::optional<QTemporaryDir> m_dir;
};

TEST_F(SaveAfterWriteInPlaceTest, ASameSizeSaveRightAfterAWriteInPlaceIsNeverLost)
{
    // The file has a second name, so every writer writes it in place. The
    // other program saves as soon as the write is over, in the tick of the
    // file system's clock that stamped it when the machine lets it, and the
    // test goes on once the save is closed.
    for (const Case& c : cases()) {
        int lost = 0;
        QString lastLost;
        for (int round = 0; round < kRounds; ++round) {
            const QString folder = m_dir->filePath(QStringLiteral("round%1").arg(round));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString path = folder + QStringLiteral("/part.tvrprt");
            const QString save = m_dir->filePath(QStringLiteral("save.tvrprt"));
            QFile::remove(save);
            ASSERT_TRUE(c.make(path) && c.makeSave(save)) << c.name;
            ASSERT_EQ(
                ::link(QFile::encodeName(path).constData(), QFile::encodeName(path + ".other").constData()),
                0);
            const QByteArray saved = FileBytes(save);
            SameSizeSaver saver(path, save);
            std::optional<struct stat> afterSave;
            const QString did = c.run(path, [&] {
                ASSERT_TRUE(saver.Save()) << c.name << ": the other program did not save";
                afterSave = statOf(path);
            });
            UserFileReplacement::SetAfterReplaceHook({});
            ASSERT_TRUE(afterSave) << c.name << ": the write in place never came (" << did.toStdString()
                                   << ")";
            const struct stat now = statOf(path);
            if (FileBytes(path) != saved || now.st_mtim.tv_sec != afterSave->st_mtim.tv_sec ||
                now.st_mtim.tv_nsec != afterSave->st_mtim.tv_nsec) {
                ++lost;
                lastLost = did;
            }
            QDir(folder).removeRecursively();
        }
        EXPECT_EQ(lost, 0) << c.name << ": the save lost in " << lost << " of " << kRounds
                           << " rounds, the last time: " << lastLost.toStdString();
    }
}

} // namespace saveafterwriteinplace
