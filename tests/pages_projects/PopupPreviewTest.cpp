// The popup preview against the test vault: a local file's picture read from
// the file, a vault document's picture drawn by the server with its
// revisions and configurations, and every failure on the way.

#include "app/Screenshot.h"
#include "support/PageFixture.h"

#include "app/controls/CResizingDialog.h"
#include "pages/projects/kestInfoHash.h"
#include "pages/projects/kestPopupPreviewDialog.h"
#include "pages/projects/kestProjectPages.h"
#include "platform/CompoundDocument.h"
#include "testvault/TestVaultPreviewSeed.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>

#include <sys/stat.h>

namespace {

// Short names for the combo ids used throughout.
constexpr int kRevisionList = kestPopupPreviewDialog::kRevisionCombo;
constexpr int kConfigurationList = kestPopupPreviewDialog::kConfigurationCombo;
// RGB without alpha; checks OR it with 0xFF000000 to get the opaque colour the picture shows.
constexpr quint32 kPreviewBlue = 0x3070C0;

class PopupPreviewTest : public PageTestBase
{
protected:
    void SetUp() override
    {
        PageTestBase::SetUp();
        // Vault previews need this connection to the test server's request and data ports; the
        // test stops if it fails.
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann",
                                          "pw", 2, 0));
        // The preview dialog is looked up after the project pages are registered, and every test
        // stops if it is not a kestPopupPreviewDialog.
        RegisterProjectPages();
        dialog = qobject_cast<kestPopupPreviewDialog*>(app.GetPopupPreviewDialog());
        ASSERT_NE(dialog, nullptr);
        // A local item's path is its first column's text, which is what selectLocal puts there.
        app.SetLocalItemPathResolver([](QTreeWidget*, QTreeWidgetItem* item) { return item->text(0); });
        // The item belongs to m_vaultTree, which deletes it.
        m_vaultItem = new QTreeWidgetItem(&m_vaultTree, {"document"});
    }

    void seed(const TestVaultDocument& document)
    {
        // AddDocument answers 0 when the document was added.
        ASSERT_EQ(m_server.State().Documents().AddDocument(document), 0);
    }
    // A document whose revisions all carry a blue bitmap preview.
    void seed(const QString& name, const QStringList& revisions, const QStringList& obsolete = {},
              const QStringList& configurations = {"Default"})
    {
        // Every revision gets the same 60 by 40 packed bitmap filled with kPreviewBlue.
        seed(TestVaultPreviewSeed::Document(name, "Pump", revisions, obsolete, configurations,
                                            TestVaultPreviewSeed::kPackedDib,
                                            TestVaultPreviewSeed::PackedDib(60, 40, kPreviewBlue, 0)));
    }

    void selectVault(const QString& name, qint32 kind = 2)
    {
        // The item carries a pointer to m_record, a member that lives as long as the test.
        m_record.SetName(name);
        // Kind 2 is the default that makes a document; tests pass 0 and 3 for entries that are not
        // documents.
        m_record.SetKind(kind);
        m_vaultItem->setData(0, CKestServerAdminApp::kTreeItemDataRole, quintptr(&m_record));
        app.m_pPreviewTree = &m_vaultTree;
        app.m_hPreviewItem = m_vaultItem;
        // A null local tree marks the selection as a vault item; selectLocal sets it.
        app.m_pPreviewLocalTree = nullptr;
    }
    void selectLocal(const QString& path)
    {
        // Each call adds a new item to m_localTree and makes it current; a later
        // setCurrentItem(nullptr) leaves no selection.
        auto* item = new QTreeWidgetItem(&m_localTree, {path});
        m_localTree.setCurrentItem(item);
        app.m_pPreviewTree = &m_localTree;
        app.m_hPreviewItem = item;
        app.m_pPreviewLocalTree = &m_localTree;
    }

    QComboBox* combo(int id) const { return dialog->GetDlgItemAs<QComboBox>(id); }
    QStringList entries(int id) const
    {
        QStringList texts;
        for (int i = 0; i < combo(id)->count(); ++i)
            texts << combo(id)->itemText(i);
        return texts;
    }
    QString chosen(int id) const { return combo(id)->currentText(); }
    QString itemText() const { return dialog->GetDlgItemText(kestPopupPreviewDialog::kItemText); }
    // What the administrator does: pick an entry from the open list.
    void choose(int id, int index)
    {
        combo(id)->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, so it is emitted by hand, as a pick from the
        // open list would.
        emit combo(id)->activated(index);
    }
    bool showsPixmap(const QPixmap& expected) const
    {
        // Compared as images, by pixel content.
        return dialog->GetPicture().toImage() == expected.toImage();
    }

    // The request codes the vault answered from the n-th connection on, in
    // the order they were opened.
    QList<int> requests(int from = 0) const
    {
        // Waits until every accepted request connection is recorded, so the list read next is
        // complete.
        m_server.WaitForConnections(TestVaultServer::Port::Request,
                                    m_server.Accepted(TestVaultServer::Port::Request));
        QList<TestVaultRecord> records = m_server.Connections(TestVaultServer::Port::Request);
        // Sorted by Sequence so that from counts connections in the order they were opened.
        std::sort(records.begin(), records.end(),
                  [](const TestVaultRecord& a, const TestVaultRecord& b) { return a.Sequence < b.Sequence; });
        QList<int> codes;
        for (int i = from; i < records.size(); ++i)
            codes << records[i].Header.Request;
        return codes;
    }
    // Accepted request connections; an unchanged count means nothing was sent.
    int sent() const { return m_server.Accepted(TestVaultServer::Port::Request); }

    QString localDocumentWithPreview(const QString& name)
    {
        // A 30 by 20 PNG filled with the colour the local test later reads at pixel (10, 10).
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(QColor(200, 30, 30));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        const QString path = m_files.filePath(name);
        CompoundDocument document;
        EXPECT_TRUE(SUCCEEDED(document.Create(path)));
        // The picture goes into the compound document's "PreviewPNG" stream.
        EXPECT_TRUE(document.WriteStream({QStringLiteral("PreviewPNG")}, png));
        EXPECT_TRUE(SUCCEEDED(document.Commit()));
        document.Close();
        return path;
    }

    kestPopupPreviewDialog* dialog = nullptr;
    QTreeWidget m_vaultTree;
    QTreeWidget m_localTree;
    QTreeWidgetItem* m_vaultItem = nullptr;
    // The record the vault item's data points to.
    kestTreeItem m_record;
    // Holds the local files and the pipe for the length of the test.
    QTemporaryDir m_files;
};

TEST_F(PopupPreviewTest, TheProgramMakesThePreviewHiddenOnItsTemplateWithoutAGrip)
{
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsCreated());
    EXPECT_FALSE(dialog->IsGripShown());
    // The two combos, the item text and the picture all exist before any preview is drawn.
    for (int id : {kRevisionList, kConfigurationList, int(kestPopupPreviewDialog::kItemText),
                   int(kestPopupPreviewDialog::kPicture)})
        EXPECT_NE(dialog->GetDlgItem(id), nullptr) << id;
    // Asking again gives the same dialog.
    EXPECT_EQ(app.GetPopupPreviewDialog(), dialog) << "one preview for the run";
}

TEST_F(PopupPreviewTest, ALocalFileShowsItsPathAndADashInBothListsAndSendsNothing)
{
    const int before = sent();
    selectLocal(localDocumentWithPreview("bracket.tvrprt"));
    dialog->RefreshPreview();
    EXPECT_EQ(itemText(), m_files.filePath("bracket.tvrprt"));
    EXPECT_EQ(entries(kRevisionList), QStringList{"-"});
    EXPECT_EQ(entries(kConfigurationList), QStringList{"-"});
    EXPECT_EQ(chosen(kRevisionList), "-");
    // A local file's picture is read from the file as a bitmap.
    EXPECT_EQ(dialog->GetPreviewInfo()->m_nKind, kestPreviewInfo::kindBitmap);
    EXPECT_EQ(dialog->GetPicture().toImage().pixelColor(10, 10), QColor(200, 30, 30));

    // A file without a picture falls back on the default one.
    QFile plain(m_files.filePath("notes.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("text");
    plain.close();
    selectLocal(plain.fileName());
    dialog->RefreshPreview();
    EXPECT_EQ(itemText(), plain.fileName());
    // A file without a picture shows the application's default bitmap.
    EXPECT_TRUE(showsPixmap(app.GetDefaultPreviewBitmap()));

    // The local tree without a selected item: nothing is shown at all.
    m_localTree.setCurrentItem(nullptr);
    // With no current item the text and lists stay empty, and the unchanged count shows that no
    // local case asks the server anything.
    dialog->RefreshPreview();
    EXPECT_EQ(itemText(), "");
    EXPECT_TRUE(entries(kRevisionList).isEmpty());
    EXPECT_EQ(sent(), before);
}

// A local entry with no picture for a reason the default picture does not
// tell says why; a folder or a plain file without a picture says nothing.
TEST_F(PopupPreviewTest, ALocalPipeOrVanishedFileSaysWhyItShowsNoPicture)
{
    const QString pipe = m_files.filePath("feed.tvrprt");
    // A named pipe, which must say why it shows no picture.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile plain(m_files.filePath("notes.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const int before = sent();
    const struct
    {
        QString path;
        QStringList said;
    } cases[] = {
        {pipe, {str(9761).arg(pipe)}},
        {m_files.filePath("gone.tvrdrw"), {str(9760).arg(m_files.filePath("gone.tvrdrw"))}},
        {m_files.path(), {}},
        {plain.fileName(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        asked.clear();
        selectLocal(c.path);
        dialog->RefreshPreview();
        EXPECT_EQ(itemText(), c.path);
        EXPECT_TRUE(showsPixmap(app.GetDefaultPreviewBitmap()));
        EXPECT_EQ(askedTexts(), c.said);
    }
    EXPECT_EQ(sent(), before);
}

TEST_F(PopupPreviewTest, AVaultDocumentListsItsRevisionsNewestFirstWithTheirMarks)
{
    // Four revisions with B obsolete, and four configurations, one of them with an empty name.
    seed("bracket.tvrprt", {"A", "B", "C", "D"}, {"B"}, {"Default", "Large", "anchor", ""});
    selectVault("bracket.tvrprt");
    // Set beforehand, so the check below shows a drawn preview clearing it.
    app.m_bConnectionLost = true;
    const int from = sent();
    dialog->RefreshPreview();

    // One refresh asks for the preview (13), then 12, 60 and 14, in that order.
    EXPECT_EQ(requests(from), (QList<int>{13, 12, 60, 14}));
    EXPECT_FALSE(app.m_bConnectionLost) << "a preview drawn marks the tree connected";
    EXPECT_EQ(itemText(), "bracket.tvrprt");
    // Newest first: the newest revision, D, is marked with str(535), and the obsolete B with
    // str(400).
    EXPECT_EQ(entries(kRevisionList), (QStringList{"D " + str(535), "C", "B " + str(400), "A"}));
    EXPECT_EQ(chosen(kRevisionList), "D " + str(535));
    // The selected revision is the name without its mark.
    EXPECT_EQ(dialog->GetSelectedRevision(), "D");
    // The first configuration is the active one; empty names are left out.
    EXPECT_EQ(entries(kConfigurationList), (QStringList{str(379), "anchor", "Default " + str(380), "Large"}));
    EXPECT_EQ(combo(kConfigurationList)->currentIndex(), 0);
    EXPECT_EQ(dialog->GetSelectedConfiguration(), "");
    EXPECT_EQ(dialog->GetPictureStyle(), int(kestPopupPreviewDialog::SS_BITMAP));
    // A point inside the 60 by 40 bitmap shows the seeded blue.
    EXPECT_EQ(dialog->GetPicture().toImage().pixelColor(20, 20), QColor(QRgb(0xFF000000 | kPreviewBlue)));
    // The flag is set before show, since a paint while it is false hides the dialog.
    app.m_bPreviewShown = true;
    dialog->show();
    EXPECT_FALSE(SaveScreenshot(dialog, "popup_preview_bitmap").isEmpty());
}

TEST_F(PopupPreviewTest, ChoosingARevisionDropsTheConfigurationAndChoosingAConfigurationKeepsTheRevision)
{
    seed("bracket.tvrprt", {"A", "B", "C"}, {"B"}, {"Default", "Large"});
    selectVault("bracket.tvrprt");
    dialog->RefreshPreview();

    // Index 2 is A because the list runs C, B, A.
    choose(kRevisionList, 2); // A
    EXPECT_EQ(chosen(kRevisionList), "A");
    // Index 2 is Large, after str(379) and Default.
    choose(kConfigurationList, 2); // Large
    EXPECT_EQ(chosen(kRevisionList), "A");
    EXPECT_EQ(chosen(kConfigurationList), "Large");
    EXPECT_EQ(dialog->GetSelectedConfiguration(), "Large");
    choose(kConfigurationList, 1);
    EXPECT_EQ(dialog->GetSelectedConfiguration(), "Default") << "the active mark is not part of the name";

    // A new revision sets the configuration list back to index 0.
    choose(kRevisionList, 0); // C
    EXPECT_EQ(chosen(kRevisionList), "C " + str(535));
    EXPECT_EQ(combo(kConfigurationList)->currentIndex(), 0);

    // An obsolete revision offers no configurations.
    choose(kRevisionList, 1);
    EXPECT_EQ(dialog->GetSelectedRevision(), "B");
    // An obsolete revision lists only str(379).
    EXPECT_EQ(entries(kConfigurationList), QStringList{str(379)});
}

TEST_F(PopupPreviewTest, AChosenRevisionIsFoundAgainByItsWholeName)
{
    // "A" begins "AB", listed before it; a name may hold a mark's text.
    const QString marked = "R " + str(400) + " 2";
    seed("plate.tvrprt", {"A", "AB", marked, "a"});
    selectVault("plate.tvrprt");
    dialog->RefreshPreview();
    const QStringList listed = entries(kRevisionList);
    for (const QString& name : {QString("A"), QString("AB"), marked, QString("a")}) {
        // An entry matches when it is the name itself or the name followed by a space and its
        // mark.
        const int index = int(std::find_if(listed.begin(), listed.end(),
                                           [&](const QString& entry) {
                                               return entry.startsWith(name + " ") || entry == name;
                                           }) -
                              listed.begin());
        ASSERT_LT(index, listed.size()) << name.toStdString();
        choose(kRevisionList, index);
        // The index stays where it was chosen, so "A" is not taken for "AB" and the marked name is
        // not split at its mark.
        EXPECT_EQ(combo(kRevisionList)->currentIndex(), index) << name.toStdString();
        EXPECT_EQ(dialog->GetSelectedRevision(), name) << name.toStdString();
    }
}

TEST_F(PopupPreviewTest, EntriesThatAreNoDocumentAndAnEmptySelectionShowTheDefaultPictureAndSendNothing)
{
    const int before = sent();
    // Kinds 0 and 3 are not documents: default picture, no text, no lists.
    for (qint32 kind : {0, 3}) {
        selectVault("Pump", kind);
        dialog->RefreshPreview();
        EXPECT_TRUE(showsPixmap(app.GetDefaultPreviewBitmap())) << kind;
        EXPECT_EQ(itemText(), "") << kind;
        EXPECT_TRUE(entries(kRevisionList).isEmpty()) << kind;
    }
    // No selected item at all also shows the default picture, and none of these cases sends
    // anything.
    app.m_hPreviewItem = nullptr;
    dialog->RefreshPreview();
    EXPECT_TRUE(showsPixmap(app.GetDefaultPreviewBitmap()));
    EXPECT_EQ(sent(), before);
    // Both fallback bitmaps exist.
    EXPECT_FALSE(app.GetDefaultPreviewBitmap().isNull());
    EXPECT_FALSE(app.GetConnectionLostPreviewBitmap().isNull());
}

TEST_F(PopupPreviewTest, AMetafilePreviewIsPlayedIntoThePicture)
{
    // A 400 by 300 metafile drawn with the two colours checked below.
    seed(TestVaultPreviewSeed::Document("layout.tvrdrw", "Pump", {"A"}, {}, {"Sheet1"},
                                        TestVaultPreviewSeed::kMetafileBits,
                                        TestVaultPreviewSeed::Metafile(400, 300, 0xE0C060, kPreviewBlue)));
    selectVault("layout.tvrdrw");
    dialog->RefreshPreview();
    EXPECT_EQ(dialog->GetPreviewInfo()->m_nKind, kestPreviewInfo::kindMetafile);
    EXPECT_EQ(dialog->GetPictureStyle(), int(kestPopupPreviewDialog::SS_ENHMETAFILE));
    const QImage shown = dialog->GetPicture().toImage();
    // The centre shows kPreviewBlue and the point at 30 % shows the other colour.
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2),
              QColor(QRgb(0xFF000000 | kPreviewBlue)));
    EXPECT_EQ(shown.pixelColor(shown.width() * 3 / 10, shown.height() * 3 / 10), QColor(0xE0, 0xC0, 0x60));
    app.m_bPreviewShown = true;
    dialog->show();
    EXPECT_FALSE(SaveScreenshot(dialog, "popup_preview_metafile").isEmpty());

    // The next preview goes back to the bitmap style.
    selectVault("Pump", 0);
    dialog->RefreshPreview();
    EXPECT_EQ(dialog->GetPictureStyle(), int(kestPopupPreviewDialog::SS_BITMAP));
}

TEST_F(PopupPreviewTest, EachFailedReadShowsItsBoxAndLeavesTheListsEmpty)
{
    seed("bracket.tvrprt", {"A", "B"});
    // A document with no preview data whose only revision has no modified time.
    TestVaultDocument unsaved =
        TestVaultPreviewSeed::Document("draft.tvrprt", "Pump", {"A"}, {}, {"Default"}, 0, QByteArray());
    // With the time cleared it counts as never saved, and str(368) is shown without a request
    // failing.
    unsaved.Revisions[0].ModifiedDateTime.clear();
    seed(unsaved);
    // The box text for a server error with code 77.
    const QString serverError77 = str(134).arg(77);
    const struct
    {
        const char* name;
        const char* document;
        qint32 request;
        QList<int> sent;
        QString box;
    } cases[] = {
        {"summary", "bracket.tvrprt", 12, {13, 12}, str(33)},
        {"never saved", "draft.tvrprt", 0, {13, 12}, str(368)},
        {"document information", "bracket.tvrprt", 60, {13, 12, 60}, serverError77},
        {"revision list", "bracket.tvrprt", 14, {13, 12, 60, 14}, serverError77},
    };
    for (const auto& c : cases) {
        // Request 0 means nothing is injected.
        if (c.request)
            m_server.State().InjectError(c.request, 77, 1);
        selectVault(c.document);
        asked.clear();
        // Counts connections before the refresh, so requests(from) lists only this refresh's
        // requests.
        const int from = m_server.Connections(TestVaultServer::Port::Request).size();
        dialog->RefreshPreview();
        EXPECT_EQ(requests(from), c.sent) << c.name;
        ASSERT_EQ(asked.size(), 1) << c.name;
        EXPECT_TRUE(asked[0].text.startsWith(c.box)) << c.name << ": " << asked[0].text.toStdString();
        // A failed document information or revision list read also ends its box with str(33).
        if (c.request == 60 || c.request == 14) {
            EXPECT_TRUE(asked[0].text.endsWith(str(33))) << c.name;
        }
        EXPECT_TRUE(entries(kRevisionList).isEmpty()) << c.name;
        EXPECT_TRUE(entries(kConfigurationList).isEmpty()) << c.name;
        // The item text still names the document after a failed read.
        EXPECT_EQ(itemText(), c.document) << c.name;
    }

    // A preview the server refuses shows the default picture, and the lists
    // are filled all the same.
    m_server.State().InjectError(13, 77, 1);
    selectVault("bracket.tvrprt");
    asked.clear();
    dialog->RefreshPreview();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(showsPixmap(app.GetDefaultPreviewBitmap()));
    EXPECT_EQ(entries(kRevisionList).size(), 2);
}

TEST_F(PopupPreviewTest, ALostConnectionShowsTheLostPictureAndOneBoxThenAsksNothingMore)
{
    seed("bracket.tvrprt", {"A"});
    selectVault("bracket.tvrprt");
    // Error 41 on the preview request is taken as a lost connection: the lost bitmap, one str(133)
    // box, and no further request.
    m_server.State().InjectError(13, 41, 1);
    const int from = sent();
    dialog->RefreshPreview();
    EXPECT_TRUE(showsPixmap(app.GetConnectionLostPreviewBitmap()));
    EXPECT_EQ(requests(from), QList<int>{13}) << "nothing is asked of a lost server";
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, str(133));
    EXPECT_EQ(itemText(), "bracket.tvrprt");
    EXPECT_TRUE(entries(kRevisionList).isEmpty());

    // A server that is gone refuses the request connection's connects, which
    // that connection reports as a failed exchange (40): that too is a lost
    // server, said once with its name and port, and nothing more is asked.
    app.m_bLoggedIn = true;
    app.m_strServer = "127.0.0.1";
    // The port is read before Stop, since the box names it.
    const quint16 port = m_server.RequestPort();
    m_server.Stop();
    asked.clear();
    dialog->RefreshPreview();
    EXPECT_TRUE(showsPixmap(app.GetConnectionLostPreviewBitmap()));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, str(9150).arg("127.0.0.1").arg(port));
    EXPECT_TRUE(entries(kRevisionList).isEmpty());
}

TEST_F(PopupPreviewTest, TheListsShareTheWidthChangeAndThePreviewFollowsTheApplicationsFlag)
{
    app.m_bPreviewShown = true;
    dialog->show();
    QApplication::processEvents();
    // Sizes taken after show so the layout has run.
    const QSize created = dialog->size();
    const QRect revisions = combo(kRevisionList)->geometry();
    const QRect text = dialog->GetDlgItem(kestPopupPreviewDialog::kItemText)->geometry();
    dialog->resize(created + QSize(100, 40));
    QApplication::processEvents();
    // Growing by 100 wide widens each combo by half of it, 50, with its left edge fixed.
    EXPECT_EQ(combo(kRevisionList)->geometry(), revisions.adjusted(0, 0, 50, 0));
    EXPECT_EQ(combo(kConfigurationList)->width(), revisions.width() + 50);
    // The item text moves right by 50 and widens by 50.
    EXPECT_EQ(dialog->GetDlgItem(kestPopupPreviewDialog::kItemText)->geometry(),
              text.adjusted(50, 0, 100, 0));

    // Painted while the application says it is not shown: it hides itself.
    app.m_bPreviewShown = false;
    // A paint while the flag is false hides the dialog.
    dialog->repaint();
    QApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());

    // F1 asks for the preview's own help topic.
    QList<int> contexts;
    // Records the command and context of each help call, and reports the call as handled.
    app.SetWebHelpViewer([&](unsigned int command, int context, const QString&, int, const QString&) {
        contexts << int(command) << context;
        return true;
    });
    app.m_bPreviewShown = true;
    dialog->show();
    QTest::keyClick(dialog, Qt::Key_F1);
    // One call, command 1, with the preview's context.
    EXPECT_EQ(contexts, (QList<int>{1, 0x10000 + 114}));

    // Closing it clears the flag and keeps the window for the next time.
    dialog->close();
    EXPECT_FALSE(app.m_bPreviewShown);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(app.GetPopupPreviewDialog(), dialog);
}

TEST(InfoHash, KeepsNamesByTheirLowerCaseAndResetsTheWorkingCopy)
{
    kestInfoHash names;
    // AddName fills the saved names; GetNames reads a working copy that stays empty until
    // ResetNames.
    names.AddName("Default");
    names.AddName("Large");
    // "Large" and "LARGE" share one lowercase key, and the later one is kept.
    names.AddName("LARGE");
    QStringList got;
    names.GetNames(got);
    EXPECT_TRUE(got.isEmpty()) << "names are saved, not yet worked on";
    names.ResetNames();
    // Removal is by lowercase name, so "default" removes "Default" from the working copy only.
    names.RemoveName("default");
    got = {"first"};
    // GetNames appends, so "first" stays in front.
    names.GetNames(got);
    EXPECT_EQ(got, (QStringList{"first", "LARGE"}));
    // ResetNames copies the saved names back, bringing "Default" back.
    names.ResetNames();
    got.clear();
    names.GetNames(got);
    got.sort();
    EXPECT_EQ(got, (QStringList{"Default", "LARGE"}));
    // After ClearAll nothing is saved, so ResetNames leaves the working copy empty.
    names.ClearAll();
    names.ResetNames();
    got.clear();
    names.GetNames(got);
    EXPECT_TRUE(got.isEmpty());
}

} // namespace
