/*
 * Tests the network browse dialog, the local mount-table enumerator and the host-name check that
 * guards a chosen name. A FakeNetwork installed through SetNetworkEnumerator feeds the dialog's
 * tree, and it can hold its answer to exercise the wait animation and the time limit. Browse
 * starts a polling timer before BrowseForNetworkPath enters its modal loop, so the test's action
 * runs on the open dialog. The mount tests write a table to a temporary file and point a
 * kestLocalNetworkEnumerator at it. SetUp must load the resources before any dialog reads its
 * strings, and TearDown releases a held call before removing the enumerator.
 */
#include "app/AppFixture.h"
#include "app/CKestServerAdminApp.h"
#include "app/RecordingHelpOpener.h"
#include "app/Screenshot.h"
#include "explorer/BrowseForNetworkPath.h"
#include "explorer/CNetDlg.h"
#include "explorer/kestHostName.h"
#include "explorer/kestMountTable.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

// Sets only the remote name, display type and usage; every other field keeps its default.
kestNetResource Resource(const QString& remote, int displayType, int usage = 0)
{
    kestNetResource resource;
    resource.remoteName = remote;
    resource.displayType = displayType;
    resource.usage = usage;
    return resource;
}

// A network of one workgroup with three computers and a domain; it can hold
// its answer until released.
class FakeNetwork : public kestNetworkEnumerator
{
public:
    // calls is counted before the wait and answered after it, so calls minus answered is the
    // number of calls still held. A null parent gets the single workgroup; any other parent gets
    // the same four children, deliberately out of order.
    QList<kestNetResource> Enumerate(const kestNetResource* parent, QString*) override
    {
        ++calls;
        // Polls hang every 10 ms, at most 6000 times, so a held call returns after about a minute
        // even if never released.
        for (int waited = 0; hang && waited < 60000; waited += 10)
            QThread::msleep(10);
        ++answered;
        if (!parent)
            return {Resource("Workgroup", RESOURCEDISPLAYTYPE_NETWORK, RESOURCEUSAGE_CONTAINER)};
        // "//alpha " has forward slashes and a trailing space, so the tests see the label keep the
        // space while the answered name loses it.
        return {Resource("\\\\zeta", RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER),
                Resource("//alpha ", RESOURCEDISPLAYTYPE_SERVER),
                Resource("\\\\mid", RESOURCEDISPLAYTYPE_SERVER),
                Resource("Office", RESOURCEDISPLAYTYPE_GROUP, RESOURCEUSAGE_CONTAINER)};
    }
    // Atomic because the test's thread reads and sets these while a call may be held inside
    // Enumerate.
    std::atomic<int> calls{0};
    std::atomic<int> answered{0};
    std::atomic<bool> hang{false};
};

class NetworkBrowseTest : public AppTest
{
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // An ASSERT failing here ends SetUp, and the test body does not run.
        ASSERT_TRUE(LoadUiUtilResourceLibraryFrom(EnglishResourceFolder()));
        ResourceSet::SetCurrentRoot(MainResourceRoot());
        // A fresh fake per test, so each test's call count starts at zero.
        m_network = std::make_shared<FakeNetwork>();
        SetNetworkEnumerator(m_network);
    }
    void TearDown() override
    {
        // Cleared first so any call still held returns within 10 ms instead of running to its
        // minute.
        m_network->hang = false;
        SetNetworkEnumerator(nullptr);
        AppTest::TearDown();
    }
    // Runs the browse with `act` on the open dialog.
    HRESULT Browse(QString* path, std::function<void(CNetDlg*)> act)
    {
        // The dialog fills its top level before it shows: wait for it.
        QTimer poll;
        poll.setInterval(20);
        // Capturing poll by reference holds because BrowseForNetworkPath runs its modal loop
        // inside this function. Ticks every 20 ms are ignored until a visible CNetDlg is the
        // active modal widget, which is after its top level is filled.
        QObject::connect(&poll, &QTimer::timeout, [&poll, act] {
            auto* dialog = dynamic_cast<CNetDlg*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before act so the action runs exactly once, even if act itself spins the
            // event loop.
            poll.stop();
            act(dialog);
            // Cancels a dialog that act left open, so BrowseForNetworkPath returns instead of
            // blocking the test.
            if (dialog->isVisible())
                dialog->EndDialog(IDCANCEL);
        });
        poll.start();
        return BrowseForNetworkPath(nullptr, path, 0);
    }
    static QStringList Labels(QTreeWidgetItem* item)
    {
        QStringList labels;
        // A null item gives an empty list.
        for (int i = 0; item && i < item->childCount(); ++i)
            labels << item->child(i)->text(0);
        return labels;
    }
    static QTreeWidgetItem* Workgroup(CNetDlg* dialog)
    {
        // The fake's only top-level entry; expanding it makes the dialog ask for the workgroup's
        // level, which is the fake's second call.
        QTreeWidgetItem* top = dialog->Tree().GetTree()->topLevelItem(0);
        top->setExpanded(true);
        return top;
    }
    // The mounted folders' level of the dialog, expanded; null when missing.
    static QTreeWidgetItem* Mounts(CNetDlg& dialog)
    {
        // findItems without MatchRecursive searches only top-level items, so this finds the level
        // by its resource string among the top entries.
        const QList<QTreeWidgetItem*> found = dialog.Tree().GetTree()->findItems(
            ResourceSet::LoadString(UiUtilResourceRoot(), 503), Qt::MatchExactly);
        // Zero or several matches both count as missing.
        if (found.size() != 1)
            return nullptr;
        found.first()->setExpanded(true);
        return found.first();
    }
    // The machine's enumerator over a mount table of the test's own.
    std::shared_ptr<kestLocalNetworkEnumerator> MountsFrom(const QByteArray& table)
    {
        // The temporary file lives as long as the fixture, so the path handed to the enumerator
        // stays valid for the whole test.
        if (m_mountTable.open()) {
            m_mountTable.write(table);
            m_mountTable.flush();
        }
        auto enumerator = std::make_shared<kestLocalNetworkEnumerator>();
        enumerator->m_mountTablePath = m_mountTable.fileName();
        return enumerator;
    }
    std::shared_ptr<FakeNetwork> m_network;
    QTemporaryFile m_mountTable;
};

TEST_F(NetworkBrowseTest, ListsComputersSortedAndAnswersTheChosenOne)
{
    QString path = QStringLiteral("old");
    QStringList labels;
    QString afterDomain;
    const HRESULT result = Browse(&path, [&](CNetDlg* dialog) {
        QTreeWidget* tree = dialog->Tree().GetTree();
        QTreeWidgetItem* group = Workgroup(dialog);
        labels = Labels(group);
        EXPECT_EQ(group->child(0)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless)
            << "a computer has no children";
        // A workgroup chosen after a computer empties the name again.
        tree->setCurrentItem(group->child(3));
        tree->setCurrentItem(group->child(2));
        afterDomain = dialog->GetChosenName();
        // Child 0 is "alpha ", answered below without its trailing space.
        tree->setCurrentItem(group->child(0));
        SaveScreenshot(dialog, QStringLiteral("network_dialog_filled"));
        dialog->EndDialog(IDOK);
    });
    // Sorted case-insensitively ("Office" falls between "mid" and "zeta"), with slashes stripped
    // from the labels.
    EXPECT_EQ(labels, QStringList({"alpha ", "mid", "Office", "zeta"}));
    EXPECT_EQ(afterDomain, QString());
    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(path, QStringLiteral("alpha"));
    // One call for the top level and one for the workgroup's level.
    EXPECT_EQ(m_network->calls, 2);
}

TEST_F(NetworkBrowseTest, CancelAndNonServersLeaveTheNameAlone)
{
    QString path = QStringLiteral("old");
    EXPECT_EQ(Browse(&path,
                     [](CNetDlg* dialog) {
                         // Cancel returns E_FAIL even though a computer is selected.
                         QTreeWidgetItem* group = Workgroup(dialog);
                         dialog->Tree().GetTree()->setCurrentItem(group->child(0));
                         dialog->EndDialog(IDCANCEL);
                     }),
              E_FAIL);
    EXPECT_EQ(Browse(&path,
                     [](CNetDlg* dialog) {
                         // Child 2 is the group "Office": OK on a non-computer also gives E_FAIL,
                         // and path stays "old" across both browses.
                         dialog->Tree().GetTree()->setCurrentItem(Workgroup(dialog)->child(2));
                         dialog->EndDialog(IDOK);
                     }),
              E_FAIL);
    EXPECT_EQ(path, QStringLiteral("old"));
}

TEST_F(NetworkBrowseTest, ALevelIsAskedForOnce)
{
    CNetDlg dialog;
    ASSERT_TRUE(dialog.Create());
    // Create asks for the top level and expanding asks for the workgroup; collapsing and expanding
    // again must reuse the four children already there.
    QTreeWidgetItem* group = Workgroup(&dialog);
    group->setExpanded(false);
    group->setExpanded(true);
    EXPECT_EQ(m_network->calls, 2);
    EXPECT_EQ(group->childCount(), 4);
}

TEST_F(NetworkBrowseTest, TheWaitTurnsWhileALevelIsSlowAndEndsAtTheTimeLimit)
{
    CNetDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    QTreeWidgetItem* group = dialog.Tree().GetTree()->topLevelItem(0);
    // The level answers once the wait has been seen turning, however long
    // a busy machine takes to draw three frames.
    m_network->hang = true;
    // Frames are counted from here, so only frames drawn during this expansion count toward the
    // three.
    const int framesBefore = dialog.Tree().GetFramesDrawn();
    QString waitText;
    QTimer watch;
    watch.setInterval(20);
    // The watcher can fire while setExpanded blocks only because the dialog keeps processing
    // events while the level is held; it releases the level once the wait item exists and has
    // drawn three frames.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QTreeWidgetItem* wait = dialog.Tree().GetWaitItem();
        if (!wait || dialog.Tree().GetFramesDrawn() - framesBefore < 3)
            return;
        waitText = wait->text(0);
        SaveScreenshot(&dialog, QStringLiteral("network_dialog_waiting"));
        watch.stop();
        m_network->hang = false;
    });
    watch.start();
    group->setExpanded(true);
    // Stopped and released again in case the watcher never fired, so no held call outlives the
    // test.
    watch.stop();
    m_network->hang = false;
    EXPECT_EQ(waitText, ResourceSet::LoadString(UiUtilResourceRoot(), 500));
    EXPECT_GE(dialog.Tree().GetFramesDrawn() - framesBefore, 3);
    // Whatever the count of frames drawn, the current frame index stays below kFrameCount.
    EXPECT_LT(dialog.Tree().GetFrame(), CWaitTreeCtrl::kFrameCount);
    EXPECT_EQ(group->childCount(), 4);
    EXPECT_EQ(dialog.Tree().GetWaitItem(), nullptr);

    // A level that does not answer ends empty at the limit.
    CNetDlg silent;
    // A 200 ms limit against a top level that is held for up to a minute.
    silent.m_timeLimitMs = 200;
    m_network->hang = true;
    const int answered = m_network->answered;
    ASSERT_TRUE(silent.Create());
    // The limit ended it, not the level: that is still held.
    EXPECT_EQ(m_network->answered, answered);
    EXPECT_EQ(silent.Tree().GetTree()->topLevelItemCount(), 0);
    m_network->hang = false;
}

TEST_F(NetworkBrowseTest, FindsTheHostsOfMountedNetworkFolders)
{
    // Only the cifs, nfs4 and sshfs lines name hosts: the "NAS" line repeats "nas" in another case
    // and is dropped, the "ann@" part is dropped, and the device and tmpfs lines are ignored;
    // hosts keep table order.
    const QByteArray table = "/dev/sda1 / ext4 rw 0 0\n"
                             "//nas/plans /mnt/plans cifs rw 0 0\n"
                             "//NAS/other\\040share /mnt/o cifs rw 0 0\n"
                             "store.local:/export /mnt/s nfs4 rw 0 0\n"
                             "ann@box:/home/ann /mnt/b fuse.sshfs rw 0 0\n"
                             "tmpfs /tmp tmpfs rw 0 0\n";
    EXPECT_EQ(kestLocalNetworkEnumerator::MountedHosts(table), QStringList({"nas", "store.local", "box"}));

    const std::shared_ptr<kestLocalNetworkEnumerator> machine = MountsFrom(table);
    kestLocalNetworkEnumerator& enumerator = *machine;
    // The top has two levels: index 0 lists the mounted hosts and index 1 the discovered ones.
    const QList<kestNetResource> top = enumerator.Enumerate(nullptr, nullptr);
    ASSERT_EQ(top.size(), 2);
    const QList<kestNetResource> mounted = enumerator.Enumerate(&top[0], nullptr);
    ASSERT_EQ(mounted.size(), 3);
    EXPECT_EQ(mounted[0].remoteName, QStringLiteral("//nas"));
    EXPECT_EQ(mounted[0].displayType, RESOURCEDISPLAYTYPE_SERVER);

    // Without a discovery daemon the level is empty and says why.
    QString note;
    // Discovery is capped at 300 ms; when a daemon does answer on the test machine, the note check
    // is skipped.
    enumerator.m_discoveryMs = 300;
    if (enumerator.Enumerate(&top[1], &note).isEmpty()) {
        EXPECT_FALSE(note.isEmpty());
    }
}

TEST_F(NetworkBrowseTest, TheWholeMountTableIsReadAndNamesNoComputerHasAreLeftOut)
{
    // Hosts past the first MiB are found; a name of a million characters,
    // and one longer than any computer's, never reach the dialog.
    QByteArray table;
    // (3 << 20) / 2 is 1572864 bytes of filler, so "far-nas" lies past the first MiB.
    while (table.size() < (3 << 20) / 2)
        table += "/dev/sdb1 /srv/data ext4 rw,relatime 0 0\n";
    table += "//far-nas/plans /mnt/far cifs rw 0 0\n";
    table += "//" + QByteArray(1000000, 'h') + "/s /mnt/huge cifs rw 0 0\n";
    // Names of labels of 63 characters, 253 and 254 characters long.
    const auto dotted = [](int length) {
        // Three labels of 63 plus their dots make 192 characters, so a length of 253 appends 61
        // n's and a length of 254 appends 62.
        QByteArray name = QByteArray(63, 'n') + '.' + QByteArray(63, 'n') + '.' + QByteArray(63, 'n') + '.';
        return name + QByteArray(length - name.size(), 'n');
    };
    const QString longest = QString::fromLatin1(dotted(253));
    table += dotted(254) + ":/export /mnt/long nfs rw 0 0\n";
    table += dotted(253) + ":/export /mnt/longest nfs rw 0 0\n";
    table += "[fd00::7]:/export /mnt/v6 nfs4 rw 0 0\n";
    table += "//file_server\\040a/docs /mnt/u cifs rw 0 0\n";
    const std::shared_ptr<kestLocalNetworkEnumerator> machine = MountsFrom(table);
    kestLocalNetworkEnumerator& enumerator = *machine;
    const QList<kestNetResource> top = enumerator.Enumerate(nullptr, nullptr);
    QString note;
    QStringList names;
    for (const kestNetResource& resource : enumerator.Enumerate(&top[0], &note))
        names << resource.remoteName;
    // Left out are the million-character name, the 254-character name and "file_server a" after
    // \040 becomes a space: three, as the note says. The IPv6 host loses its brackets.
    EXPECT_EQ(names, QStringList({"//far-nas", "//" + longest, "//fd00::7"}));
    EXPECT_EQ(note, CKestServerAdminApp::LoadString(9405).arg(3));

    // The dialog lists what was found and says what it left out.
    SetNetworkEnumerator(machine);
    CNetDlg dialog;
    ASSERT_TRUE(dialog.Create());
    QTreeWidgetItem* mounts = Mounts(dialog);
    ASSERT_TRUE(mounts);
    // In the dialog the hosts are sorted and lose their "//", and the note is added as the level's
    // last row.
    EXPECT_EQ(Labels(mounts), QStringList({"far-nas", "fd00::7", longest,
                                           CKestServerAdminApp::LoadString(9405).arg(3)}));
}

TEST_F(NetworkBrowseTest, AListCutAtItsBoundSaysHowManyComputersWereLeftOut)
{
    // Six computers past the bound, one of them mounted twice (in another
    // case): each left out is counted once.
    QByteArray table;
    // kMaxHosts + 6 distinct hosts plus the last one again in capitals, which must not be counted
    // as a seventh.
    const int total = kestMountTable::kMaxHosts + 6;
    for (int i = 0; i < total; ++i)
        table +=
            "//host" + QByteArray::number(i) + "/share /mnt/m" + QByteArray::number(i) + " cifs rw 0 0\n";
    table += "//HOST" + QByteArray::number(total - 1) + "/again /mnt/again cifs rw 0 0\n";
    const std::shared_ptr<kestLocalNetworkEnumerator> machine = MountsFrom(table);
    const QList<kestNetResource> top = machine->Enumerate(nullptr, nullptr);
    QString note;
    const QList<kestNetResource> mounted = machine->Enumerate(&top[0], &note);
    EXPECT_EQ(mounted.size(), kestMountTable::kMaxHosts);
    // The arguments are the count left out, then the bound.
    EXPECT_EQ(note, CKestServerAdminApp::LoadString(9600).arg(6).arg(kestMountTable::kMaxHosts));

    // The dialog's list ends with the word on what it left out.
    SetNetworkEnumerator(machine);
    CNetDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    QTreeWidgetItem* mounts = Mounts(dialog);
    ASSERT_TRUE(mounts);
    const QStringList labels = Labels(mounts);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.last(), note);
    // The note is both the last row's label and its tooltip.
    EXPECT_EQ(mounts->child(mounts->childCount() - 1)->toolTip(0), note);
    dialog.Tree().GetTree()->scrollToItem(mounts->child(mounts->childCount() - 1));
    SaveScreenshot(&dialog, QStringLiteral("network_dialog_hosts_left_out"));
}

TEST_F(NetworkBrowseTest, F1OpensTheDialogsHelpPage)
{
    RecordingHelpOpener opener;
    app.SetHelpOpener(&opener);
    // 0 selects the local help file set on the next line rather than web help.
    app.m_bUseWebHelp = 0;
    app.m_strHelpFilePath = EnglishResourceFolder() + QStringLiteral("/Morvane.chm");
    CNetDlg dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.show();
    // Pressed where the user is: in the tree, which passes the key on.
    QTest::keyClick(dialog.Tree().GetTree(), Qt::Key_F1);
    // Detached before the ASSERT so a failure cannot leave the app holding a pointer to this stack
    // object.
    app.SetHelpOpener(nullptr);
    ASSERT_EQ(opener.run.size(), 1);
    EXPECT_EQ(QFileInfo(opener.run[0].url.toLocalFile()).fileName(),
              QStringLiteral("HIDD_NETWORK_BROWSE.htm"));
    // The opened page must exist as a file beside the help path, not just be named.
    EXPECT_TRUE(QFileInfo(opener.run[0].url.toLocalFile()).isFile());
}

TEST_F(NetworkBrowseTest, AChosenNameIsTakenAsTheResolverTakesItOrRefusedWithAWord)
{
    struct Case
    {
        QString chosen;
        QString said; // empty: taken
    };
    const QString huge(1000000, 'h');
    // Accepted names come back verbatim, including a trailing dot, an IPv6 zone and brackets.
    // Refused ones show one box: 9400 with the length, 9401 with the name and its offending
    // character, and 9402 with the name, shown as its first 64 characters and an ellipsis when the
    // label is too long.
    const QList<Case> cases = {
        {"file_server", {}},
        {"vault02.example.org.", {}},
        {"fe80::1%eth0", {}},
        {"[2001:db8::5]", {}},
        {"192.168.1.20", {}},
        {"b\u00fcro", {}},
        {huge, CKestServerAdminApp::LoadString(9400).arg(1000000)},
        {"two words", CKestServerAdminApp::LoadString(9401).arg("two words", " ")},
        {"a/b", CKestServerAdminApp::LoadString(9401).arg("a/b", "/")},
        // Look-alikes: a space that is not one, a slash drawn over a letter.
        {QString::fromUtf16(u"desk\u3000two"),
         CKestServerAdminApp::LoadString(9401).arg(QString::fromUtf16(u"desk\u3000two"),
                                                   QString::fromUtf16(u"\u3000"))},
        {QString::fromUtf16(u"plans\u0338server"),
         CKestServerAdminApp::LoadString(9401).arg(QString::fromUtf16(u"plans\u0338server"),
                                                   QString::fromUtf16(u"\u0338"))},
        {QString::fromUtf16(u"b\u20D2ro"),
         CKestServerAdminApp::LoadString(9401).arg(QString::fromUtf16(u"b\u20D2ro"),
                                                   QString::fromUtf16(u"\u20D2"))},
        {"a..b", CKestServerAdminApp::LoadString(9402).arg("a..b")},
        {QString(64, 'x') + ".org",
         CKestServerAdminApp::LoadString(9402).arg(QString(64, 'x') + QChar(0x2026))},
    };
    for (const Case& c : cases) {
        // Cleared per case so texts holds only this case's message boxes.
        asked.clear();
        // The picker stands in for the dialog and returns the case's name, so BrowseForNetworkPath
        // checks only the name.
        SetNetworkPicker([&c](QWidget*) { return std::optional<QString>(c.chosen); });
        QString path = QStringLiteral("old");
        const HRESULT result = BrowseForNetworkPath(nullptr, &path, 0);
        // Trace output is cut to 40 characters so the million-character case stays readable.
        const QString shown = c.chosen.left(40);
        EXPECT_EQ(result, c.said.isEmpty() ? S_OK : E_FAIL) << shown.toStdString();
        EXPECT_EQ(path, c.said.isEmpty() ? c.chosen : QStringLiteral("old")) << shown.toStdString();
        QStringList texts;
        for (const MessageBoxRequest& request : asked)
            texts << request.text;
        EXPECT_EQ(texts, c.said.isEmpty() ? QStringList() : QStringList({c.said})) << shown.toStdString();
    }
    SetNetworkPicker(nullptr);
}

// The resolver reads an address up to its first NUL: a text that begins with
// an address and hides more behind a NUL or a control character names no
// computer, whatever the address before it.
TEST(HostNameCheckTest, AnAddressWithAnythingHiddenBehindItIsNoName)
{
    const QChar nul(0);
    const struct
    {
        QString name;
        kestHostName::Verdict verdict;
        QChar offending;
    } cases[] = {
        {QStringLiteral("fe80::") + nul + QStringLiteral(" junk%eth0"), kestHostName::Verdict::BadCharacter, u':'},
        {QStringLiteral("[1.2.3.4") + nul + QStringLiteral("x]"), kestHostName::Verdict::BadCharacter, u'['},
        {QStringLiteral("[::1") + QChar(0x7F) + QStringLiteral("]"), kestHostName::Verdict::BadCharacter, u'['},
        {QStringLiteral("10.0.0.1") + nul, kestHostName::Verdict::BadCharacter, nul},
        {QStringLiteral("fe80::1%eth0"), kestHostName::Verdict::Valid, QChar()},
        {QStringLiteral("[2001:db8::5]"), kestHostName::Verdict::Valid, QChar()},
    };
    for (const auto& c : cases) {
        // Reset to a null QChar for each case, and compared even when the verdict is Valid.
        QChar offending;
        EXPECT_EQ(kestHostName::Check(c.name, &offending), c.verdict) << c.name.toStdString();
        EXPECT_EQ(offending, c.offending) << c.name.toStdString();
    }
}

} // namespace
