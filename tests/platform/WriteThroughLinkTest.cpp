// A user's file reached through a symbolic link: every writer replaces the
// file the link names and leaves the link as the user made it, and a link
// leading nowhere is written nothing.

#include "platform/CompoundDocument.h"
#include "platform/UserFile.h"
#include "platform/UserFileReplacement.h"
#include "platform/WholeFile.h"

#include "support/FileSizeLimit.h"
#include "support/PropertySetBytes.h"
#include "support/UserFileConditions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// readlink adds no terminating zero, so the text is built from the length it returns; a link it
// cannot read gives an empty string, and a text longer than the buffer comes back cut to 4096
// bytes.
QString linkText(const QString& link)
{
    char text[4096];
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), text, sizeof text);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(text, length));
}

// The target is stored as given, so a relative one is resolved from the link's own folder; this
// fails if the link's name is already taken.
bool makeLink(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// The two placeholders tell a file that would not open from a document without the stream, so a
// failed comparison shows which it was.
QByteArray previewOf(const QString& path)
{
    CompoundDocument document;
    if (document.Open(path, STGM_READ) != S_OK)
        return "<no document>";
    return document.ReadStream({"Preview"}).value_or("<no stream>");
}

// One way of putting new content into a user's file, paired with the check that it went in; every
// test runs each entry of kWriters against each path it tries.
struct Writer
{
    const char* name;
    // Writes the new content to path; true when the writer says it did.
    std::function<bool(const QString& path)> write;
    // Whether the file at path holds what write wrote.
    std::function<bool(const QString& path)> holdsNew;
};

const Writer kWriters[] = {
    {"whole file",
     [](const QString& path) {
         QString error;
         // SaveWholeFile fills error only when it refuses, so saved and an empty error must agree.
         const bool saved = SaveWholeFile(path, "new bytes", &error);
         // A refusal says why.
         EXPECT_EQ(saved, error.isEmpty()) << error.toStdString();
         return saved;
     },
     [](const QString& path) { return FileBytes(path) == "new bytes"; }},
    {"compound document changed",
     [](const QString& path) {
         CompoundDocument document;
         // Each step runs only if the one before succeeded, so a document that does not open is
         // neither written nor committed.
         return document.Open(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE) == S_OK &&
                document.WriteStream({"Preview"}, "new preview") && document.Commit() == S_OK;
     },
     [](const QString& path) { return previewOf(path) == "new preview"; }},
    {"compound document created",
     [](const QString& path) {
         CompoundDocument document;
         if (document.Create(path) != S_OK || !document.WriteStream({"Preview"}, "new preview"))
             return false;
         // Create and WriteStream succeed even where the path leads nowhere or to a pipe; Commit
         // is the step that reaches the file, and only S_OK counts as written.
         const HRESULT committed = document.Commit();
         // A link leading nowhere, or to a file that is no regular file.
         EXPECT_TRUE(committed == S_OK || committed == STG_E_FILENOTFOUND || committed == STG_E_ACCESSDENIED);
         return committed == S_OK;
     },
     [](const QString& path) { return previewOf(path) == "new preview"; }},
};

class WriteThroughLinkTest : public ::testing::Test
{
protected:
    // The file lies in real and the links in load. The canonical root keeps m_target free of links
    // of its own, so it can be compared with a resolved write target.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString root = QDir(m_dir.path()).canonicalPath();
        ASSERT_TRUE(QDir(root).mkpath("real"));
        ASSERT_TRUE(QDir(root).mkpath("load"));
        m_real = root + "/real";
        m_load = root + "/load";
        m_target = m_real + "/report.tvrprt";
    }

    // Each round starts from a fresh document, so holdsNew cannot pass on what an earlier round
    // wrote.
    void resetTarget() const
    {
        QFile::remove(m_target);
        ASSERT_TRUE(PropertySetBytes::WriteDocument(m_target, PropertySetBytes::DocumentSummary(),
                                                    PropertySetBytes::Summary()));
    }

    // Hidden and system entries are listed too, so a leftover temporary with a leading dot still
    // shows; the names are sorted to compare with the sorted lists.
    QStringList entries(const QString& folder) const
    {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    QTemporaryDir m_dir;
    QString m_real;
    QString m_load;
    QString m_target;
};

TEST_F(WriteThroughLinkTest, EveryWriterReplacesTheFileALinkNamesAndKeepsTheLink)
{
    // Each link of the load folder, as the user made it.
    const struct
    {
        const char* link;
        QString target;
    } links[] = {
        {"absolute.tvrprt", m_target},
        {"relative.tvrprt", "../real/report.tvrprt"},
        // A chain of two: a relative link to a link.
        {"chain.tvrprt", "relative.tvrprt"},
    };
    // The links are made once; no writer may change them, which the text check below confirms each
    // round.
    for (const auto& link : links)
        ASSERT_TRUE(makeLink(link.target, m_load + "/" + link.link));

    for (const Writer& writer : kWriters) {
        for (const auto& link : links) {
            const std::string label = std::string(writer.name) + " through " + link.link;
            resetTarget();
            // Three writers by three links make nine rounds; chain.tvrprt reaches the file through
            // relative.tvrprt.
            const QString path = m_load + "/" + link.link;
            EXPECT_TRUE(writer.write(path)) << label;
            EXPECT_TRUE(QFileInfo(path).isSymLink()) << label;
            // The text is compared as the user wrote it, so a link rewritten as an absolute path,
            // or replaced by a regular file, fails here.
            EXPECT_EQ(linkText(path), link.target) << label;
            EXPECT_TRUE(writer.holdsNew(m_target)) << label;
            // Nothing was left beside either the link or the file it names.
            EXPECT_EQ(entries(m_real), QStringList({"report.tvrprt"})) << label;
            EXPECT_EQ(entries(m_load), QStringList({"absolute.tvrprt", "chain.tvrprt", "relative.tvrprt"}))
                << label;
        }
    }
}

TEST_F(WriteThroughLinkTest, ALinkLeadingNowhereIsWrittenNothing)
{
    const struct
    {
        const char* link;
        QString target;
    } links[] = {
        {"gone.tvrprt", "../real/gone.tvrprt"},
        {"to-gone.tvrprt", "gone.tvrprt"},
        {"loop-a.tvrprt", "loop-b.tvrprt"},
        {"loop-b.tvrprt", "loop-a.tvrprt"},
    };
    for (const auto& link : links)
        ASSERT_TRUE(makeLink(link.target, m_load + "/" + link.link));
    // The target is set once, since no round here may touch it.
    resetTarget();
    for (const Writer& writer : kWriters) {
        for (const auto& link : links) {
            const std::string label = std::string(writer.name) + " through " + link.link;
            const QString path = m_load + "/" + link.link;
            EXPECT_FALSE(writer.write(path)) << label;
            EXPECT_EQ(linkText(path), link.target) << label;
            // A writer that created the missing file would leave gone.tvrprt in real, and one that
            // replaced a link would change load's list.
            EXPECT_EQ(entries(m_real), QStringList({"report.tvrprt"})) << label;
            EXPECT_EQ(entries(m_load),
                      QStringList({"gone.tvrprt", "loop-a.tvrprt", "loop-b.tvrprt", "to-gone.tvrprt"}))
                << label;
        }
    }
}

TEST_F(WriteThroughLinkTest, APipeOrADeviceIsNeverWrittenAndTheWriterSaysWhy)
{
    // A named pipe and, where the test may make one, a copy of the null
    // device; each named as it is and through a link.
    const QStringList specials =
        userfileconditions::MakePipeAndDevice(m_real + "/pipe.tvrprt", m_real + "/device.tvrprt");
    // The list holds the pipe, and the device only where one could be made; each gets a link of
    // the same name in load.
    ASSERT_FALSE(specials.isEmpty());
    QStringList paths = specials;
    QStringList links;
    for (const QString& special : specials) {
        const QString link = m_load + "/" + QFileInfo(special).fileName();
        ASSERT_TRUE(makeLink(special, link));
        paths << link;
        links << QFileInfo(link).fileName();
    }
    QStringList real;
    for (const QString& special : specials)
        real << QFileInfo(special).fileName();
    real.sort();
    links.sort();
    // lstat gives the kind of the name itself, not of what it leads to, and 0 when nothing is
    // there; the same kind before and after shows the special was neither replaced by a regular
    // file nor removed.
    const auto kindOf = [](const QString& path) {
        struct stat st = {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : mode_t(0);
    };
    for (const Writer& writer : kWriters) {
        for (const QString& path : paths) {
            const std::string label = std::string(writer.name) + " to " +
                                      QFileInfo(path).fileName().toStdString() +
                                      (QFileInfo(path).isSymLink() ? " through a link" : "");
            // For a link the check looks at the special it names, given as an absolute path.
            const QString special = QFileInfo(path).isSymLink() ? QFileInfo(path).symLinkTarget() : path;
            const mode_t kind = kindOf(special);
            EXPECT_FALSE(writer.write(path)) << label;
            EXPECT_EQ(kindOf(special), kind) << label;
            EXPECT_EQ(entries(m_real), real) << label;
            EXPECT_EQ(entries(m_load), links) << label;
        }
    }
    // The writers that reach the file itself say what it is.
    for (const QString& path : paths) {
        const std::string label = path.toStdString();
        QString error;
        EXPECT_FALSE(SaveWholeFile(path, "new bytes", &error)) << label;
        EXPECT_TRUE(error.contains("not a regular file")) << label << ": " << error.toStdString();
        CompoundDocument document;
        ASSERT_EQ(document.Create(path), S_OK) << label;
        ASSERT_TRUE(document.WriteStream({"Preview"}, "new preview")) << label;
        // The last error is cleared first, so the text read after Commit belongs to this commit
        // and not to an earlier round.
        UserFileReplacement::ClearLastError();
        EXPECT_EQ(document.Commit(), STG_E_ACCESSDENIED) << label;
        const QString why = UserFileReplacement::LastErrorString();
        EXPECT_TRUE(why.contains("not a regular file")) << label << ": " << why.toStdString();
    }
}

TEST_F(WriteThroughLinkTest, TheWriteTargetIsTheRealPathWithEveryLinkOnTheWayFollowed)
{
    // folder leads to real, so paths through it test a link in the middle of a path rather than at
    // its end.
    ASSERT_TRUE(makeLink("../real", m_load + "/folder"));
    ASSERT_TRUE(makeLink("../real/report.tvrprt", m_load + "/relative.tvrprt"));
    ASSERT_TRUE(makeLink("relative.tvrprt", m_load + "/chain.tvrprt"));
    ASSERT_TRUE(makeLink("../real/gone.tvrprt", m_load + "/gone.tvrprt"));
    ASSERT_TRUE(makeLink("loop.tvrprt", m_load + "/loop.tvrprt"));
    resetTarget();
    const struct
    {
        QString path;
        QString target; // empty: nothing may be written
        int error;
    } cases[] = {
        {m_load + "/chain.tvrprt", m_target, 0},
        {m_target, m_target, 0},
        {m_load + "/new.tvrprt", m_load + "/new.tvrprt", 0},
        // A link to a folder on the way, to a file there or one not there yet.
        {m_load + "/folder/report.tvrprt", m_target, 0},
        {m_load + "/folder/new.tvrprt", m_real + "/new.tvrprt", 0},
        {m_load + "/gone.tvrprt", {}, ENOENT},
        {m_load + "/loop.tvrprt", {}, ELOOP},
    };
    for (const auto& c : cases) {
        // errno is cleared so the check reads what UserFileWriteTarget set; it is looked at only
        // for the cases where nothing may be written.
        errno = 0;
        EXPECT_EQ(UserFileWriteTarget(c.path), c.target) << c.path.toStdString();
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error) << c.path.toStdString();
        }
    }
}

} // namespace
