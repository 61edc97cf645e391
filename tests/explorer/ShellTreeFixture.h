/*
 * Builds a throwaway shell namespace for the tree tests. SetUp makes the folders in a temporary
 * directory, installs a ShellLayout pointing at them and creates a tree command object over one
 * QTreeWidget. TearDown resets the layout. TestShellTreeCmds stubs the tree's virtual hooks, so
 * the tests see only the base layer's own listing, sorting and button logic. The helpers create
 * files, folders and symbolic links by relative path and read the tree back through column-0
 * labels.
 */
#pragma once
// A shell namespace built in a temporary folder: desktop, documents, trash,
// two drives and a share, and a tree with the commands of the base layer.

#include "explorer/qvFileExplorerShellTreeUtils_c.h"
#include "platform/ShellNamespace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/ReachableTempDir.h"
#include <QTreeWidget>

#include <gtest/gtest.h>

class TestShellTreeCmds : public qvFileExplorerShellTreeUtils_c
{
public:
    explicit TestShellTreeCmds(QTreeWidget* tree) : qvFileExplorerShellTreeUtils_c(tree, false) {}
    void RefreshTree(int) override {}
    bool GetStateImage(const QString&, quint32, const std::optional<qint64>*, int*) override { return false; }
    void GetExtension(const QString& path, QString* extension) override
    {
        const QString name = QFileInfo(path).fileName();
        // Takes the text after the last dot of the file name, or nothing when there is no dot:
        // "a.tvrprt" gives "tvrprt", ".hidden" gives "hidden" and "file10" gives an empty string.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        *extension = dot < 0 ? QString() : name.mid(dot + 1);
    }
    bool GetItemImages(QTreeWidgetItem*, const qvFileExplorerShellUtilsFolderContainer_c*, int*,
                       int*) override
    {
        return false;
    }
    int OnTavrinRename(int, const QString&) override { return 0; }
    int OnTavrinReplace(int, const QString&) override { return 0; }
    int OnTavrinMove(int, const QString&) override { return 0; }
    int OnTavrinCopyDesign(int, int, const QString&) override { return 0; }
};

class ShellTreeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Only these six folders exist, so the "gone" volume below has a missing root.
        for (const char* folder : {"Desktop", "Documents", "Trash", "data", "usb", "share"})
            ASSERT_TRUE(QDir(m_dir.path()).mkpath(folder));
        ShellLayout layout;
        layout.desktop = Path("Desktop");
        layout.documents = Path("Documents");
        layout.trash = Path("Trash");
        layout.volumes = {{Path("data"), QStringLiteral("Data Disk"), Shell::DRIVE_FIXED},
                          {Path("usb"), QStringLiteral("Stick"), Shell::DRIVE_REMOVABLE},
                          {Path("gone"), QStringLiteral("Gone"), Shell::DRIVE_FIXED},
                          {Path("share"), QStringLiteral("Team"), Shell::DRIVE_REMOTE}};
        // The share folder is listed both as a remote volume and as the only share, so it can show
        // under Computer and under Network.
        layout.shares = {{Path("share"), QStringLiteral("Team"), Shell::DRIVE_REMOTE}};
        ShellNamespace::SetLayout(layout);
        m_cmds = std::make_unique<TestShellTreeCmds>(&m_tree);
        m_cmds->BuildExcludedList();
    }
    // The layout is set through a static call, so it is reset here to keep it from reaching later
    // tests.
    void TearDown() override { ShellNamespace::ResetLayout(); }

    QString Path(const QString& relative) const { return m_dir.filePath(relative); }
    void MakeFile(const QString& relative) const
    {
        // The parent folders are made first because opening a file for writing does not create
        // them; the empty file is closed when QFile goes out of scope.
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void MakeFolder(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(Path(relative))); }
    void MakeLink(const QString& target, const QString& relative) const
    {
        // The target need not exist, which is how a broken link is made.
        ASSERT_TRUE(QFile::link(Path(target), Path(relative)));
    }

    // The labels of an item's children, in tree order.
    static QStringList Labels(QTreeWidgetItem* item)
    {
        QStringList labels;
        for (int i = 0; i < item->childCount(); ++i)
            labels << item->child(i)->text(0);
        return labels;
    }
    static QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& label)
    {
        for (int i = 0; i < item->childCount(); ++i)
            if (item->child(i)->text(0) == label)
                return item->child(i);
        return nullptr;
    }
    static qvFileExplorerShellTreeItem_c* Shell(QTreeWidgetItem* item)
    {
        return qvFileExplorerShellTreeItem_c::From(item);
    }
    // A root item for a folder, expanded once.
    QTreeWidgetItem* Expanded(const QString& relative)
    {
        QTreeWidgetItem* root = m_cmds->InsertPath(nullptr, Path(relative));
        // EXPECT rather than ASSERT, because gtest's ASSERT only compiles in functions returning
        // void; callers check the null result themselves.
        EXPECT_NE(root, nullptr) << relative.toStdString();
        if (root)
            m_cmds->ExpandItem(root, TVE_EXPAND, false);
        return root;
    }

    // The file operations are also tried as another user.
    ReachableTempDir m_dir;
    QTreeWidget m_tree;
    // Declared after the tree, so it is destroyed first while the tree it points to still exists.
    std::unique_ptr<TestShellTreeCmds> m_cmds;
};
