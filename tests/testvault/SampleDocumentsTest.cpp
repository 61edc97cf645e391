// The run script's sample files are the run's own, no copies kept for a
// user: they are written whatever the user's state folder is, and leave
// nothing there.

#include "testvault/samples/SampleDocuments.h"
#include "platform/CompoundDocument.h"
#include "platform/CompoundDocumentManager.h"
#include "support/TempStateFolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SampleDocuments, AreWrittenWholeWhateverTheStateFolderIs)
{
    QTemporaryDir dir;
    const RefusedStateFolders refused;
    for (const RefusedStateFolders::Refused& c : refused.All()) {
        const QString root = dir.filePath(QStringLiteral("samples of ") + c.name);
        bool written = false;
        {
            const StateFolderAt state(c.path);
            written = SampleDocuments::Write(root);
        }
        ASSERT_TRUE(written) << c.name;
        EXPECT_TRUE(TempStateFolder::EntriesOf(refused.Shared()).isEmpty()) << c.name;

        CompoundDocument assembly;
        ASSERT_EQ(assembly.Open(root + "/Pump/pump unit.tvrasm", STGM_READ), S_OK) << c.name;
        const auto stream = assembly.ReadStream({DocumentManagerData::StreamName()});
        ASSERT_TRUE(stream) << c.name;
        const auto data = DocumentManagerData::Parse(*stream);
        ASSERT_TRUE(data) << c.name;
        ASSERT_EQ(data->references.size(), 2) << c.name;
        EXPECT_EQ(data->references[0].path, root + "/Pump/pump cover.tvrprt") << c.name;
        EXPECT_TRUE(assembly.HasStream({"Preview"})) << c.name;
        QFile notes(root + "/Notes/assembly notes.txt");
        ASSERT_TRUE(notes.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(notes.readAll(), "Tighten the cover bolts crosswise.\n") << c.name;
        // Nothing but the samples themselves: no temporary file stays beside them.
        EXPECT_EQ(
            TempStateFolder::EntriesOf(root + "/Pump"),
            QStringList({"drive shaft.tvrprt", "pump cover.tvrprt", "pump unit.tvrasm", "pump unit.tvrdrw"}))
            << c.name;
    }
}
