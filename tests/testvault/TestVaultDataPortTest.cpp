// The test vault's data port and tree writer byte by byte.

#include "RawClient.h"

#include "testvault/TestVaultDataPort.h"
#include "testvault/TestVaultFileStore.h"
#include "testvault/TestVaultServer.h"
#include "testvault/TestVaultTree.h"
#include "testvault/TestVaultTreeReferences.h"
#include "testvault/TestVaultWriter.h"

#include <gtest/gtest.h>

namespace {

using Port = TestVaultServer::Port;

QByteArray ints(std::initializer_list<qint32> values)
{
    TestVaultWriter out;
    for (qint32 value : values)
        out.Int(value);
    return out.Bytes();
}

QByteArray wideName(const QString& name)
{
    TestVaultWriter out;
    out.WideString(name);
    return out.Bytes();
}

} // namespace

TEST(TestVaultTree, WritesDocumentTableThenLinksInPreOrder)
{
    TestVaultTreeNode root;
    root.Name = "R";
    root.Kind = 1;
    root.State1 = 4;
    TestVaultTreeNode first;
    first.Name = "a";
    first.Kind = -2;
    first.Mark = 1;
    first.State2 = 1;
    first.Owner = "o";
    first.LinkValue = 7;
    first.LinkFlag1 = true;
    TestVaultTreeNode second;
    second.Name = "A"; // shares the record of "a"
    second.State1 = 5; // no bit for a value beyond 4
    second.LinkFlag2 = true;
    root.Children = {first, second};

    TestVaultWriter out;
    TestVaultTree::Write(out, root);
    const QByteArray expected = QByteArray::fromHex("02000000"
                                                    "01000801"
                                                    "fffeff015200"
                                                    "41011082"
                                                    "fffeff016100"
                                                    "fffeff016f00"
                                                    "03000000"
                                                    "00000100"
                                                    "02000000"
                                                    "00000000"
                                                    "07000601"
                                                    "03000000"
                                                    "01000000"
                                                    "01000000"
                                                    "00000402"
                                                    "01000000"
                                                    "01000000");
    EXPECT_EQ(out.Bytes().toHex(), expected.toHex());
}

TEST(TestVaultTree, ADocumentsTextsGoWhereTheNodeDeclaresThem)
{
    // Description, number, revision, owner and status: TextA, TextB, TextC,
    // Owner and TextD. On the wire the strings follow their flag bits: name
    // (bit 0), TextC (1), TextA (2), TextB (3), TextD (4), Owner (6).
    TestVaultDocument plate;
    plate.Name = "p";
    plate.Description = "d";
    plate.Number = "n";
    plate.Owner = "o";
    TestVaultRevision revision;
    revision.Record.Rev = "r";
    revision.Status = "s";
    plate.Revisions = {revision};
    const QList<TestVaultDocument> documents{plate};
    const TestVaultTreeReferences references(documents);
    TestVaultTreeNode root;
    root.Name = "R";
    root.Kind = 1;
    root.Children = {references.DocumentNode(plate)};

    TestVaultWriter out;
    TestVaultTree::Write(out, root);
    const QByteArray expected = QByteArray::fromHex("02000000"
                                                    "01000001"
                                                    "fffeff015200"
                                                    "5f000000"
                                                    "fffeff017000"
                                                    "fffeff017200"
                                                    "fffeff016400"
                                                    "fffeff016e00"
                                                    "fffeff017300"
                                                    "fffeff016f00");
    EXPECT_EQ(out.Bytes().left(expected.size()).toHex(), expected.toHex());
}

TEST(TestVaultDataPort, UploadKeepsExactlyTheAnnouncedBytes)
{
    TestVaultServer server;
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
    // Uploads are kept only for a client whose address logged in.
    server.State().NoteLogin(htonl(INADDR_LOOPBACK));

    // Whole: stored under its name, the answer 0.
    {
        RawClient client(server.DataPort());
        // The header and the contents in two sends, as a client writes them.
        client.Send(ints({2000}) + wideName("A.prt"));
        client.Send(ints({5}) + "hello");
        EXPECT_EQ(client.ReadExactly(4), ints({0}));
    }
    ASSERT_TRUE(server.WaitForConnections(Port::Data, 1));
    TestVaultFile file;
    ASSERT_TRUE(server.State().Files().Find(TestVaultFileStore::UploadKey("a.PRT"), &file));
    EXPECT_EQ(file.Bytes, "hello");
    // The contents are not kept in the connection's record.
    EXPECT_EQ(server.Connections(Port::Data)[0].Received, ints({2000}) + wideName("A.prt") + ints({5}));

    // Cut short: nothing stored.
    {
        RawClient client(server.DataPort());
        client.Send(ints({2000}) + wideName("B.prt") + ints({10}) + "abc");
    }
    ASSERT_TRUE(server.WaitForConnections(Port::Data, 2));
    EXPECT_FALSE(server.State().Files().Find(TestVaultFileStore::UploadKey("B.prt"), nullptr));

    // A negative size is refused at once.
    {
        RawClient client(server.DataPort());
        client.Send(ints({2000}) + wideName("C.prt") + ints({-1}));
        EXPECT_EQ(client.ReadExactly(4), ints({13}));
    }
    // Names that cannot be: odd or oversized byte counts end the connection.
    for (qint32 count : {3, -2, TestVaultDataPort::kMaxNameBytes + 2}) {
        RawClient client(server.DataPort());
        client.Send(ints({2000, count}) + QByteArray(8, 'x'));
        EXPECT_TRUE(client.ReadToEnd().isEmpty());
    }
    ASSERT_TRUE(server.WaitForConnections(Port::Data, 6));
    // Records are filed as connections end, so the three refused names are
    // counted rather than looked for at the end.
    int refused = 0;
    for (const TestVaultRecord& record : server.Connections(Port::Data))
        refused += record.Note.startsWith("protocol error") ? 1 : 0;
    EXPECT_GE(refused, 3);
    EXPECT_EQ(server.State().Files().Keys().size(), 1);
}

TEST(TestVaultDataPort, StoreWithoutBytesServesThePatternOfTheSize)
{
    TestVaultServer server;
    ASSERT_TRUE(server.Start()) << server.LastError().toStdString();
    server.State().Files().SetKeepBytes(false);
    TestVaultFile updater;
    updater.Size = 100000;
    updater.Kept = false;
    server.State().Files().Put(TestVaultFileStore::UpdaterKey(TestVaultFileStore::kUpdaterName), updater);
    RawClient client(server.DataPort());
    TestVaultWriter request;
    request.Int(3000);
    request.NarrowString("LATEST\\kestupdater.exe");
    client.Send(request.Bytes());
    EXPECT_EQ(client.ReadExactly(8), ints({0, 100000}));
    const QByteArray body = client.ReadToEnd();
    ASSERT_EQ(body.size(), 100000);
    for (qint64 offset : {0, 1, 4095, 4096, 99999})
        EXPECT_EQ(body[offset], TestVaultFile::PatternAt(offset));
}
