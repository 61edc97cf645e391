// What the check-in run sends of the file it writes: the vault gets the
// bytes of the file the run wrote the document's values into, or nothing
// when the listed path no longer leads to that file by the time it goes.

#include "BulkLoadRunFixture.h"
#include "operations/kestOriginalFile.h"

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

} // namespace bulkloadrunwrittenfile

using namespace bulkloadrunwrittenfile;

class BulkLoadRunWrittenFileTest : public BulkLoadTest
{
protected:
    void TearDown() override
    {
        load->m_beforeWrite = {};
        load->m_beforeUpload = {};
        BulkLoadTest::TearDown();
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
        QDir(real).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(real));
        ASSERT_TRUE(PropertySetBytes::WriteDocument(a, PropertySetBytes::DocumentSummary(),
                                                    PropertySetBytes::Summary()));
        ASSERT_TRUE(PropertySetBytes::WriteDocument(b, PropertySetBytes::Summary(),
                                                    PropertySetBytes::DocumentSummary()));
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
