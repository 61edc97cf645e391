#pragma once
// The local tree of the administration tool on a shell namespace built in a
// temporary folder (desktop, documents, trash, a data volume), with the
// application's English resources, scripted message boxes and a default
// folder of its own.

#include "app/AppFixture.h"
#include "explorer/kestLocalCTreeCtrl.h"
#include "explorer/kestLocalServerAdminTreeCmds.h"
#include "explorer/qvFileExplorerShellTreeItem_c.h"
#include "platform/ShellNamespace.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

class LocalTreeFixture : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(m_root.isValid());
        for (const char* folder : {"Desktop", "Documents", "Trash", "data", "default", "share-data"})
            ASSERT_TRUE(QDir(m_root.path()).mkpath(folder));
        ShellLayout layout;
        layout.desktop = Path("Desktop");
        layout.documents = Path("Documents");
        layout.trash = Path("Trash");
        // One volume holds everything, as the root file system does.
        layout.volumes = {{m_root.path(), QStringLiteral("Data Disk"), Shell::DRIVE_FIXED}};
        ShellNamespace::SetLayout(layout);
        m_oldHome = qgetenv("HOME");
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", m_root.path().toUtf8());
        qputenv("XDG_DATA_HOME", Path("share-data").toUtf8());
        app.m_strSaveInFolder = Path("default");
        app.m_strComputerName = QStringLiteral("WORKSHOP");
    }
    void TearDown() override
    {
        m_tree.reset();
        qputenv("HOME", m_oldHome);
        qputenv("XDG_DATA_HOME", m_oldDataHome);
        ShellNamespace::ResetLayout();
        AppTest::TearDown();
    }

    QString Path(const QString& relative) const { return m_root.filePath(relative); }
    void MakeFile(const QString& relative, const QByteArray& bytes = QByteArray()) const
    {
        QDir().mkpath(QFileInfo(Path(relative)).absolutePath());
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    bool Exists(const QString& relative) const { return QFileInfo::exists(Path(relative)); }

    // A shown, initialised tree.
    kestLocalCTreeCtrl* Tree()
    {
        if (!m_tree) {
            m_tree = std::make_unique<kestLocalCTreeCtrl>();
            m_tree->resize(360, 420);
            m_tree->show();
            m_tree->Initialize();
        }
        return m_tree.get();
    }
    kestLocalServerAdminTreeCmds* Cmds() { return Tree()->GetCommands(); }
    QTreeWidgetItem* DefaultRoot() { return Tree()->topLevelItem(1); }
    static QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& label)
    {
        for (int i = 0; item && i < item->childCount(); ++i)
            if (item->child(i)->text(0) == label)
                return item->child(i);
        return nullptr;
    }
    static QStringList Labels(QTreeWidgetItem* item)
    {
        QStringList labels;
        for (int i = 0; item && i < item->childCount(); ++i)
            labels << item->child(i)->text(0);
        return labels;
    }
    // Expands an item as the user does: through the control, whose open
    // comes from a queued call, run here.
    static void Expand(QTreeWidgetItem* item)
    {
        const QPointer<QTreeWidget> tree(item->treeWidget());
        item->setExpanded(true);
        if (tree)
            QCoreApplication::sendPostedEvents(tree, QEvent::MetaCall);
    }
    // A key as the user presses it, with the open it may queue run.
    bool Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const bool handled = Tree()->OnKeyDown(key, modifiers);
        QCoreApplication::sendPostedEvents(Tree(), QEvent::MetaCall);
        return handled;
    }
    // The texts of the message boxes shown.
    QStringList Asked() const
    {
        QStringList texts;
        for (const MessageBoxRequest& request : asked)
            texts << request.text;
        return texts;
    }
    static QString Str(unsigned int id) { return CKestServerAdminApp::LoadString(id); }
    // A point on an item's label, in the viewport's coordinates.
    QPoint OnLabel(QTreeWidgetItem* item) { return Tree()->visualItemRect(item).topLeft() + QPoint(24, 8); }

    QTemporaryDir m_root;
    std::unique_ptr<kestLocalCTreeCtrl> m_tree;
    QByteArray m_oldHome;
    QByteArray m_oldDataHome;
};
