/*
 * These tests check kestVaultTreeContent's readers. Each byte image goes through a socket pair
 * inside a kestNetContainer, so every reader runs on the archive the container loads, as the
 * connection would receive it. Images are built from little-endian words, archive strings and
 * records written by the model types themselves. VaultImage lays out server time, tree, project
 * count with project records, then global settings. Each test frees the tree and project chain it
 * got with DeleteTree and DeleteList. Every damaged image must give code 40.
 */
#include "protocol/kestVaultTreeContent.h"

#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "platform/CTime.h"
#include "protocol/kestNetContainer.h"

#include "support/ContainerBytes.h"
#include "support/RecordArchiveBytes.h"
#include "support/SocketPair.h"
#include "support/TempRegistry.h"

#include <gtest/gtest.h>


namespace {

// A tree of the root "Vault" with one child "a.txt".
const QByteArray kTree = Le32(2) + Le32(1) + ArString("Vault") + Le32(1) + ArString("a.txt") + Le32(2) +
                         Le32(0x10000) + Le32(2) + Le32(0) + Le32(0x40000) + Le32(1) + Le32(1);

// Writes one project record whose m_NextName names the project after it; the first test expects
// Read to link P1 to P2 through these names.
QByteArray ProjectBytes(const QString& name, const QString& next)
{
    kestProjects node;
    node.m_Name = name;
    node.m_NextName = next;
    return StoredBytes(node);
}

QByteArray SettingsBytes()
{
    kestGlobalSettings settings;
    settings.m_ArchiveDirectory = "D:\\Archive";
    settings.m_RenameEnabled = 1;
    return StoredBytes(settings);
}

// Uses CTime's own archive form, so the time field is exactly what Read decodes.
QByteArray Time(qint64 seconds)
{
    return ArchiveBytes([&](CArchive& ar) { ar << CTime(seconds); });
}

// The vault answer's image: time, tree, two projects (in an order other
// than their chain's), settings.
QByteArray VaultImage(const QByteArray& tree = kTree)
{
    return Time(1300000000) + tree + Le32(2) + ProjectBytes("P1", "P2") + ProjectBytes("P2", "") +
           SettingsBytes();
}

// Receives the container over a socket, as the connection does, and runs read on its archive.
int Decode(const QByteArray& image, const std::function<int(CArchive&)>& read)
{
    TempRegistry registry;
    SocketPair peer;
    // The whole image is wrapped as a container and sent before the client starts receiving it.
    peer.serverSends(ContainerBytes(image), true);
    kestNetContainer container(peer.client, kestNetContainer::modeLoad);
    // A failed receive is reported here, but read still runs, so the reader's own result shows up
    // as well.
    EXPECT_EQ(container.Receive(), 0);
    return read(container.GetArchive());
}

} // namespace

TEST(kestVaultTreeContent, ReadsTimeTreeProjectsAndSettingsFromTheContainer)
{
    CTime time;
    kestTreeItem root;
    kestProjects first;
    kestGlobalSettings settings;
    EXPECT_EQ(
        Decode(VaultImage(),
               [&](CArchive& ar) { return kestVaultTreeContent::Read(ar, root, &time, &first, &settings); }),
        0);
    EXPECT_EQ(time.GetTime(), 1300000000);
    EXPECT_EQ(root.Name(), "Vault");
    ASSERT_NE(root.m_Child, nullptr);
    EXPECT_EQ(root.m_Child->Name(), "a.txt");
    // The child's parent must point back at the caller's root object itself.
    EXPECT_EQ(root.m_Child->m_Parent, &root);
    EXPECT_EQ(first.m_Name, "P1");
    ASSERT_NE(first.m_Next, nullptr);
    EXPECT_EQ(first.m_Next->m_Name, "P2");
    EXPECT_EQ(settings.m_ArchiveDirectory, "D:\\Archive");
    EXPECT_EQ(settings.m_RenameEnabled, 1);
    kestProjects::DeleteList(first);
    kestTreeItem::DeleteTree(&root, false);

    // The whole-tree form keeps the tree and drops the rest.
    kestTreeItem only;
    // The two-argument form takes only the tree; the time, projects and settings that follow in
    // the image are left unread.
    EXPECT_EQ(Decode(VaultImage(), [&](CArchive& ar) { return kestVaultTreeContent::Read(ar, only); }), 0);
    EXPECT_EQ(only.m_Child->Name(), "a.txt");
    kestTreeItem::DeleteTree(&only, false);
}

TEST(kestVaultTreeContent, ACountOfZeroStillReadsTheFirstProject)
{
    // The count word is 0, yet one project record follows; Read is expected to take that record
    // and then the settings after it.
    const QByteArray image = Time(0) + kTree + Le32(0) + ProjectBytes("Only", "") + SettingsBytes();
    kestTreeItem root;
    kestProjects first;
    kestGlobalSettings settings;
    EXPECT_EQ(Decode(image,
                     [&](CArchive& ar) {
                         return kestVaultTreeContent::Read(ar, root, nullptr, &first, &settings);
                     }),
              0);
    EXPECT_EQ(first.m_Name, "Only");
    EXPECT_EQ(first.m_Next, nullptr);
    EXPECT_EQ(settings.m_RenameEnabled, 1);
    kestTreeItem::DeleteTree(&root, false);
}

TEST(kestVaultTreeContent, DamagedContentsBecomeTheCommunicationCode)
{
    QByteArray badLink = kTree;
    // Drops the last 32-bit word of kTree so a different value can take its place.
    badLink.chop(4);
    badLink += Le32(9); // a document index past the table
    const struct
    {
        const char* fault;
        QByteArray image;
    } cases[] = {
        {"empty container read as a tree", QByteArray()},
        {"bad tree link taken", VaultImage(badLink)},
        {"settings cut short taken", VaultImage().chopped(3)},
    };
    for (const auto& c : cases) {
        kestTreeItem root;
        // Gives root a name before the read; only the returned code is checked here.
        root.SetName("kept");
        kestProjects first;
        EXPECT_EQ(Decode(c.image,
                         [&](CArchive& ar) { return kestVaultTreeContent::Read(ar, root, nullptr, &first); }),
                  40)
            << c.fault;
        kestProjects::DeleteList(first);
        kestTreeItem::DeleteTree(&root, false);
    }
}

TEST(kestVaultTreeContent, SingleTreeAnswerReadsTheTreeOnlyAfterResultZero)
{
    kestTreeItem root;
    qint32 result = -1;
    // A result word of 0 comes before the tree, so the tree is read.
    EXPECT_EQ(Decode(Le32(0) + kTree,
                     [&](CArchive& ar) { return kestVaultTreeContent::ReadResultAndTree(ar, result, root); }),
              0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(root.m_Child->Name(), "a.txt");
    kestTreeItem::DeleteTree(&root, false);

    kestTreeItem untouched;
    EXPECT_EQ(
        Decode(Le32(7),
               [&](CArchive& ar) { return kestVaultTreeContent::ReadResultAndTree(ar, result, untouched); }),
        0);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(untouched.m_Child, nullptr);
}
