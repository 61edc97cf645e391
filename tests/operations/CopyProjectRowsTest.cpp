// The copy-project rows against a running test vault: the vault tree read
// with the vault request, rows made from a project's documents, references
// and sub-projects, new names checked against the vault, and the grid's
// column rules, check boxes and header choices.

#include "CopyProjectFixtures.h"
#include "app/Screenshot.h"
#include "app/controls/kestIconStore.h"
#include "model/kestGlobalSettings.h"
#include "model/kestProjects.h"
#include "model/kestTreeItem.h"
#include "operations/kestCopyProjectRows.h"
#include "operations/kestSelectReplaceDialog.h"
#include "platform/CStringArray.h"
#include "platform/CTime.h"
#include "platform/ui/CImageList.h"
#include "support/PageFixture.h"
#include "support/RecordArchiveBytes.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

namespace {

// Walks a sibling chain depth first, each node before its children, and returns the first project
// of that name, or nullptr. A document that has the name is passed over by the kind test.
const kestTreeItem* findProject(const kestTreeItem* node, const QString& name)
{
    for (; node; node = node->m_Sibling) {
        if (node->Kind() == kestTreeItem::kKindProject && node->Name() == name)
            return node;
        if (const kestTreeItem* below = findProject(node->m_Child, name))
            return below;
    }
    return nullptr;
}

using Rows = kestCopyProjectRows;

} // namespace

class CopyProjectRowsTest : public PageTestBase
{
protected:
    void SetUp() override
    {
        PageTestBase::SetUp();
        ASSERT_TRUE(app.m_connection.Init("127.0.0.1", m_server.RequestPort(), m_server.DataPort(), "ann",
                                          "pw", 2, 0));
        TestVaultState& state = m_server.State();
        TestVaultProjectInfo main;
        main.Description = QStringLiteral("Main");
        // Main is made before Sub, since Sub names Main as its parent.
        ASSERT_EQ(state.CreateProject("Main", main), 0);
        TestVaultProjectInfo sub;
        sub.Description = QStringLiteral("Below");
        sub.Parent = QStringLiteral("Main");
        ASSERT_EQ(state.CreateProject("Sub", sub), 0);
        // The vault's tree gives bolt a state of its own; it must not keep
        // bolt out of the copy.
        TestVaultDocument bolt = CopySourceDocument("bolt.tvrprt", "Main", {"nut.tvrprt"});
        bolt.TreeState = 2;
        // frame and stand both use bolt, and bolt uses nut. frame_Copy.tvrasm sits in Sub, so
        // frame's new name with the _Copy suffix is already taken.
        for (const TestVaultDocument& d :
             {CopySourceDocument("frame.tvrasm", "Main", {"bolt.tvrprt"}),
              CopySourceDocument("stand.tvrasm", "Main", {"bolt.tvrprt"}), bolt,
              CopySourceDocument("nut.tvrprt", "Main"), CopySourceDocument("lid.tvrprt", "Sub"),
              CopySourceDocument("frame_Copy.tvrasm", "Sub")})
            ASSERT_EQ(state.Documents().AddDocument(d), 0);

        CTime serverTime;
        CStringArray none1, none2;
        kestProjects projects;
        kestGlobalSettings settings;
        int code = -1;
        // The tree is read through the same request the dialog uses; code holds the server's
        // result and is printed if the call fails.
        ASSERT_TRUE(
            app.m_connection.GetVaultTree(0, serverTime, &m_root, &projects, &settings, none1, none2, code))
            << code;
        // Only the tree is kept; the project list the call filled is freed right away.
        kestProjects::DeleteList(projects);
        m_source = findProject(&m_root, "Main");
        ASSERT_NE(m_source, nullptr);

        m_grid = std::make_unique<kestCopyProjectGrid>();
        m_grid->resize(900, 320);
        // The rows work on the grid made above; TearDown resets them before the grid, the reverse
        // order.
        m_rows = std::make_unique<kestCopyProjectRows>(m_grid.get());
        m_rows->m_strSuffix = QStringLiteral("_Copy");
        // The user list and the owner header list are newline separated. The owner test picks
        // header entries by index, 0 to 3, from the second list.
        m_rows->m_strUserList = QStringLiteral("\nann\nbob\n");
        m_rows->m_strOwnerHeaderList = QStringLiteral("(No change)\n(Nobody)\nann\nbob\n");
        // Each report of checked and total rows lands in m_status. It starts at -1, -1, so a test
        // can tell that no report came.
        m_rows->m_onCounted = [this](int checked, int rows) { m_status = {checked, rows}; };
        // Every name in the vault tree, and every project's description, is given to the rows
        // before the grid is set up; new names and descriptions are checked for conflicts against
        // these.
        collectNames(&m_root);
        m_rows->SetupGrid();
    }

    void collectNames(const kestTreeItem* node)
    {
        for (; node; node = node->m_Sibling) {
            m_rows->m_vaultNames.Add(node->Name(), 1);
            if (node->Kind() == kestTreeItem::kKindProject)
                m_rows->m_projectDescriptions.Add(node->TextA(), 1);
            collectNames(node->m_Child);
        }
    }

    // Reads one column id for rows 1 to the row count; row 0 is the header. Cell takes the column
    // id, while the grid takes Col(id), the 1-based grid column.
    QStringList column(ROWCOL id) const
    {
        QStringList values;
        for (ROWCOL row = 1; row <= m_grid->GetRowCount(); ++row)
            values.append(m_rows->Cell(row, id));
        return values;
    }
    ROWCOL rowOf(const QString& oldName) const
    {
        // indexOf gives -1 for a name not in the column, so a missing name yields row 0, the
        // header row.
        return ROWCOL(column(kestCopyProjectRows::kOldName).indexOf(oldName) + 1);
    }

    void TearDown() override
    {
        m_rows.reset();
        m_grid.reset();
        // The tree is freed after the rows and grid that were loaded from it, and before the base
        // class tears down.
        kestTreeItem::DeleteTree(&m_root, false);
        PageTestBase::TearDown();
    }

    // m_root owns the tree read in SetUp; m_source points into it, at Main.
    kestTreeItem m_root;
    const kestTreeItem* m_source = nullptr;
    std::unique_ptr<kestCopyProjectGrid> m_grid;
    std::unique_ptr<kestCopyProjectRows> m_rows;
    std::pair<int, int> m_status{-1, -1};
};

TEST_F(CopyProjectRowsTest, RowsFollowTheTreeWithEachDocumentOnceAndSubProjectsOnRequest)
{
    struct Case
    {
        bool includeSub;
        QStringList names;
        QStringList indented;
    };
    // Main's first child is the sub-project: left out, it must not take the
    // documents beside it along. frame and stand both use bolt, which uses
    // nut: each document is listed once, at its first place in the walk,
    // below frame, and what it uses below it there only.
    const Case cases[] = {
        {false,
         {"frame.tvrasm", "bolt.tvrprt", "nut.tvrprt", "stand.tvrasm"},
         {"frame_Copy.tvrasm", "  bolt_Copy.tvrprt", "    nut_Copy.tvrprt", "stand_Copy.tvrasm"}},
        {true,
         {"Sub", "lid.tvrprt", "frame_Copy.tvrasm", "frame.tvrasm", "bolt.tvrprt", "nut.tvrprt",
          "stand.tvrasm"},
         {"Sub_Copy", "  lid_Copy.tvrprt", "  frame_Copy_Copy.tvrasm", "frame_Copy.tvrasm", "  bolt_Copy.tvrprt",
          "    nut_Copy.tvrprt", "stand_Copy.tvrasm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.includeSub);
        // Each case reloads all rows, so the second case's seven rows replace the first case's
        // four rather than adding to them.
        m_rows->LoadRows(*m_source, c.includeSub);
        EXPECT_EQ(column(kestCopyProjectRows::kOldName), c.names);
        EXPECT_EQ(column(kestCopyProjectRows::kIndentedName), c.indented);
        // Each loaded row starts checked, so the reported checked count equals the row count: 4
        // and 4, then 7 and 7.
        EXPECT_EQ(m_status, std::make_pair(int(c.names.size()), int(c.names.size())));
    }
    // Old values come from the vault; the project column names the owning project.
    const ROWCOL bolt = rowOf("bolt.tvrprt");
    // The old revision, the description and the owner come from the fixture's document.
    EXPECT_EQ(m_rows->Cell(bolt, kestCopyProjectRows::kOldRevision), "A");
    EXPECT_EQ(m_rows->Cell(bolt, kestCopyProjectRows::kNewDescription), "bolt.tvrprt description");
    EXPECT_EQ(m_rows->Cell(bolt, kestCopyProjectRows::kNewOwner), "ann");
    EXPECT_EQ(m_rows->Cell(bolt, kestCopyProjectRows::kProject), "Main");
    // Sub's new description is its old one, Below, with the suffix added.
    EXPECT_EQ(m_rows->Cell(rowOf("Sub"), kestCopyProjectRows::kNewDescription), "Below_Copy");
    // "frame_Copy.tvrasm" already is in the vault: the one conflict.
    EXPECT_FALSE(m_rows->GetRowFlags(rowOf("frame.tvrasm")).NameFree);
    EXPECT_EQ(m_rows->ConflictCount(), 1);
    EXPECT_EQ(m_grid->CellTooltip(rowOf("frame.tvrasm"), m_rows->Col(kestCopyProjectRows::kIndentedName)),
              CKestServerAdminApp::LoadString(662));
    // The new names' column fits the longest of them.
    EXPECT_GE(m_grid->columnWidth(int(m_rows->Col(kestCopyProjectRows::kIndentedName)) - 1),
              m_grid->fontMetrics().horizontalAdvance(QStringLiteral("  frame_Copy_Copy.tvrasm")));
    // How each kind of cell is drawn and edited, for a project row and a document row.
    using R = kestCopyProjectRows;
    struct LookCase
    {
        const char* row;
        ROWCOL id;
        unsigned int control;
        bool readOnly;
        bool enabled;
        QString choices;
    } const looks[] = {
        {"Sub", R::kOldName, CGridWnd::kStaticTextControl, false, true, {}},
        {"bolt.tvrprt", R::kOldRevision, CGridWnd::kStaticTextControl, true, true, {}},
        {"bolt.tvrprt", R::kLevel, kestCopyProjectGrid::kEditControl, true, true, {}},
        {"bolt.tvrprt", R::kCheck, kestCopyProjectGrid::kCheckBoxControl, false, true, {}},
        {"Sub", R::kIcon, kestCopyProjectGrid::kImageControl, false, false, {}},
        {"bolt.tvrprt", R::kIndentedName, kestCopyProjectGrid::kEditControl, false, true, {}},
        {"bolt.tvrprt", R::kNewOwner, kestCopyProjectGrid::kComboControl, false, true, "\nann\nbob\n"},
    };
    for (const LookCase& c : looks) {
        // Col maps a column id to its grid column for each row and id in the table.
        const CGridLook& look = m_grid->Model()->GetLook(rowOf(c.row), m_rows->Col(c.id));
        EXPECT_EQ(look.controlId, c.control) << c.row << " " << c.id;
        EXPECT_EQ(look.readOnly, c.readOnly) << c.row << " " << c.id;
        EXPECT_EQ(look.enabled, c.enabled) << c.row << " " << c.id;
        EXPECT_EQ(look.choiceList, c.choices) << c.row << " " << c.id;
    }
    // A name that is taken is drawn in red; a free one, such as bolt's, in the palette's window
    // text colour.
    EXPECT_EQ(m_grid->Model()->GetLook(rowOf("frame.tvrasm"), m_rows->Col(R::kIndentedName)).textColor,
              QColor(255, 0, 0));
    EXPECT_EQ(m_grid->Model()->GetLook(bolt, m_rows->Col(R::kIndentedName)).textColor,
              m_grid->palette().color(QPalette::WindowText));
    // A project row's check cell is filled with the palette's base colour.
    EXPECT_EQ(m_grid->Model()->GetLook(rowOf("Sub"), m_rows->Col(R::kCheck)).interior,
              m_grid->palette().color(QPalette::Base));
    // The conflict's tip is what the cell shows, not its text.
    m_grid->show();
    // A real tooltip event at the centre of the cell must show the same text that CellTooltip
    // gives for the conflict.
    const ROWCOL frame = rowOf("frame.tvrasm");
    const QModelIndex cell = m_grid->Model()->IndexOf(frame, m_rows->Col(kestCopyProjectRows::kIndentedName));
    const QPoint over = m_grid->visualRect(cell).center();
    QHelpEvent help(QEvent::ToolTip, over, m_grid->viewport()->mapToGlobal(over));
    // The event goes to the viewport, where the grid's cells get their mouse and help events.
    QApplication::sendEvent(m_grid->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), CKestServerAdminApp::LoadString(662));
    // Shown, the grid fits its cut columns to the room it has.
    QCoreApplication::processEvents();
    // The screenshot is taken after the events above, once the shown grid has laid out its
    // columns.
    SaveScreenshot(m_grid.get(), QStringLiteral("CopyProjectGrid"));
}

TEST_F(CopyProjectRowsTest, ALinkIsLeftOutWithWhatHangsBelowItWhateverTheDocumentsState)
{
    // Main: frame (a state of 2) with a link to bolt (nut below it) and a
    // plain child washer; then bolt and washer at their own places.
    auto node = [](const char* name, kestTreeItem* parent, qint32 kind, bool link, qint32 state) {
        // Each new node is appended at the end of its parent's child chain, so the children keep
        // the order of the calls. The nodes are heap made and freed by DeleteTree at the end.
        auto* made = new kestTreeItem;
        made->SetName(name);
        made->SetKind(kind);
        made->SetLinkFlag1(link ? 1 : 0);
        made->SetState2(state);
        made->m_Parent = parent;
        if (parent) {
            kestTreeItem** last = &parent->m_Child;
            while (*last)
                last = &(*last)->m_Sibling;
            *last = made;
        }
        return made;
    };
    kestTreeItem root;
    root.SetName("Main");
    root.SetKind(kestTreeItem::kKindProject);
    kestTreeItem* frame = node("frame.tvrasm", &root, 0, false, 2);
    // bolt under frame is a link, and nut hangs below that link; neither may show up under frame.
    kestTreeItem* boltLink = node("bolt.tvrprt", frame, 0, true, 0);
    node("nut.tvrprt", boltLink, 0, true, 0);
    node("washer.tvrprt", frame, 0, false, 0);
    // bolt at Main's own level, with a state of 3, still gets its row: the state does not keep it
    // out.
    node("bolt.tvrprt", &root, 0, false, 3);
    // washer was already listed below frame, so its second place does not add a row.
    node("washer.tvrprt", &root, 0, false, 0);
    m_rows->LoadRows(root, false);
    EXPECT_EQ(column(kestCopyProjectRows::kIndentedName),
              (QStringList{"frame_Copy.tvrasm", "  washer_Copy.tvrprt", "bolt_Copy.tvrprt"}));
    kestTreeItem::DeleteTree(&root, false);
}

TEST_F(CopyProjectRowsTest, EditedNamesAreCheckedAndNeverBecomePaths)
{
    m_rows->LoadRows(*m_source, false);
    const ROWCOL frame = rowOf("frame.tvrasm");
    const ROWCOL col = m_rows->Col(kestCopyProjectRows::kIndentedName);
    struct Case
    {
        QString typed;
        QString newName;
        bool free;
    };
    const Case cases[] = {
        {"frame_New", "frame_New.tvrasm", true},
        {"", "frame.tvrasm", false},                   // empty: the old name, which is taken
        {"other.tvrasm", "other.tvrasm.tvrasm", true}, // the typed text is the base
        {"../escape", "../escape.tvrasm", false},
        {"a\\b", "a\\b.tvrasm", false},
        {"  stand_Copy ", "stand_Copy.tvrasm", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        m_rows->OnGridStartEditing(frame, col);
        // The editor starts on the base, the new name up to its extension, not on the indented
        // text.
        EXPECT_EQ(m_grid->GetValueRowCol(frame, col), "frame_Copy") << "editing starts on the base";
        // The typed text is the base: the row's extension is added to it, so other.tvrasm becomes
        // other.tvrasm.tvrasm, an empty text brings back the old name, and surrounding spaces are
        // trimmed.
        m_grid->Model()->SetValue(frame, col, c.typed);
        m_rows->OnGridEndEditing(frame, col);
        EXPECT_EQ(m_rows->Cell(frame, kestCopyProjectRows::kNewName), c.newName);
        EXPECT_EQ(m_rows->GetRowFlags(frame).NameFree, c.free);
        EXPECT_EQ(m_rows->ConflictCount(), c.free ? 0 : 1);
        // Put the starting name back for the next case.
        m_rows->OnGridStartEditing(frame, col);
        // The base is set back to frame_Copy so that each case starts from the same name and
        // conflict count.
        m_grid->Model()->SetValue(frame, col, "frame_Copy");
        m_rows->OnGridEndEditing(frame, col);
    }
}

TEST_F(CopyProjectRowsTest, ChecksCountConflictsOfCheckedRowsOnly)
{
    m_rows->LoadRows(*m_source, true);
    const ROWCOL frame = rowOf("frame.tvrasm");
    const ROWCOL check = m_rows->Col(kestCopyProjectRows::kCheck);
    ASSERT_EQ(m_rows->ConflictCount(), 1);
    // Unchecking frame, the one conflict, takes the count to 0, because only checked rows count.
    m_grid->Model()->SetValue(frame, check, "0");
    EXPECT_EQ(m_rows->ConflictCount(), 0);
    // With some rows checked and some not, the header's box holds 2, the third state; once all are
    // checked again it holds 1.
    EXPECT_EQ(m_grid->GetValueRowCol(0, check), "2") << "some checked: tri-state";
    m_grid->Model()->SetValue(frame, check, "1");
    EXPECT_EQ(m_rows->ConflictCount(), 1);
    EXPECT_EQ(m_grid->GetValueRowCol(0, check), "1");
    // SetAllChecks unchecks every row, and the checked count reported through m_onCounted falls to
    // 0.
    m_rows->SetAllChecks("0");
    EXPECT_EQ(m_rows->ConflictCount(), 0);
    EXPECT_EQ(m_status.first, 0);
    // The header box gives every row its value.
    m_grid->Model()->SetValue(0, check, "1");
    // The header value is set first, then the click handler spreads it to all seven rows, and
    // frame's conflict counts again.
    m_rows->OnCheckClicked(0, check);
    EXPECT_EQ(column(kestCopyProjectRows::kCheck), QStringList(7, "1"));
    EXPECT_EQ(m_rows->ConflictCount(), 1);
    // A click on the header box itself.
    m_grid->show();
    QHeaderView* header = m_grid->horizontalHeader();
    // The click falls 5 px into the check column's header section, where its box is drawn; with
    // every row checked, it unchecks them all.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(int(check) - 1) + 5, header->height() / 2));
    EXPECT_EQ(column(kestCopyProjectRows::kCheck), QStringList(7, "0"));
    EXPECT_EQ(m_rows->ConflictCount(), 0);
}

TEST_F(CopyProjectRowsTest, ANodesTextsAreReadInTheOrderTheNodeDeclaresThem)
{
    // A project "Main" holding one document, its record spelled by hand: the
    // flag word, then the strings by flag bit: name (0), TextC (1), TextA
    // (2), TextB (3), TextD (4), Owner (6).
    const QByteArray tree = Le32(2) + Le32(0x01000005) + ArString("Main") + ArString("Main parts") +
                            Le32(0x5F) + ArString("plate.tvrprt") + ArString("C") + ArString("Base plate") +
                            ArString("BP-7") + ArString("Released") + ArString("bob") + Le32(2) +
                            Le32(0x10000) + Le32(2) + Le32(0) + Le32(0x40000) + Le32(1) + Le32(1);
    // The hand-spelled bytes are read by SerializeTree through an archive, as the vault's reply
    // would be.
    kestTreeItem root;
    LoadArchive(tree, [&](CArchive& ar) { root.SerializeTree(ar); });
    // A project's description is its TextA, here Main parts.
    EXPECT_EQ(kestCopyProjectRows::NodeDescription(root), "Main parts");
    m_rows->LoadRows(root, false);
    // With sub-projects left out, only plate gets a row; the project itself gets none.
    ASSERT_EQ(m_grid->GetRowCount(), 1u);
    using R = kestCopyProjectRows;
    // The expected values show where each string goes: TextC to the revision, TextA to the
    // description, TextB to the number, TextD to the status, and Owner to the owner. The new
    // number and description start as the old ones.
    const QList<std::pair<ROWCOL, QString>> expected = {{R::kOldName, "plate.tvrprt"},
                                                        {R::kOldNumber, "BP-7"},
                                                        {R::kOldDescription, "Base plate"},
                                                        {R::kOldRevision, "C"},
                                                        {R::kOldOwner, "bob"},
                                                        {R::kOldStatus, "Released"},
                                                        {R::kNewNumber, "BP-7"},
                                                        {R::kNewDescription, "Base plate"}};
    for (const auto& [id, value] : expected) {
        EXPECT_EQ(m_rows->Cell(1, id), value) << id;
    }
    kestTreeItem::DeleteTree(&root, false);
}

TEST_F(CopyProjectRowsTest, OneClickOnTheNumbersOrDescriptionsHeaderOpensSelectAndReplace)
{
    m_rows->LoadRows(*m_source, true);
    // The column ids select-and-replace opened on, as text.
    QStringList opened;
    // The double-click handler is replaced with a recorder that keeps the header cell's item data
    // for the column it was called with.
    m_rows->m_onHeaderDoubleClick = [&](ROWCOL, ROWCOL col) {
        opened.append(QString::number(m_grid->GetCellItemData(0, col)));
    };
    m_grid->show();
    QHeaderView* header = m_grid->horizontalHeader();
    // The point is the middle of a column's header section, inside it whatever the column's width.
    auto at = [&](ROWCOL id) {
        const int section = int(m_rows->Col(id)) - 1;
        return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                      header->height() / 2);
    };
    struct Case
    {
        const char* name;
        ROWCOL id;
        bool doubleClick;
        QStringList opened;
    };
    // A single click on the number or description header opens once, and a double-click there
    // still opens only once. The owner header drops its list instead. The new name opens only on a
    // double-click.
    const Case cases[] = {
        {"number", kestCopyProjectRows::kNewNumber, false, {"15"}},
        {"description", kestCopyProjectRows::kNewDescription, false, {"16"}},
        {"double-click opens once", kestCopyProjectRows::kNewNumber, true, {"15"}},
        {"owner drops its list instead", kestCopyProjectRows::kNewOwner, false, {}},
        {"new name needs a double-click", kestCopyProjectRows::kIndentedName, false, {}},
        {"new name on a double-click", kestCopyProjectRows::kIndentedName, true, {"14"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        if (c.doubleClick) {
            // The double-click comes after a plain click, as a real one does.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at(c.id));
            QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, at(c.id));
        } else {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at(c.id));
        }
        // The window opens once the click is over.
        QCoreApplication::sendPostedEvents();
        // Posted events are handled first, since the window opens only once the click is over.
        QCoreApplication::processEvents();
        EXPECT_EQ(opened, c.opened);
        // Any header list left open is closed, so the next case's click reaches the header.
        for (QComboBox* list : header->viewport()->findChildren<QComboBox*>("headerList"))
            list->hidePopup();
    }
}

TEST_F(CopyProjectRowsTest, OwnerHeaderChoiceChangesDocumentRowsOnly)
{
    m_rows->LoadRows(*m_source, true);
    const ROWCOL owner = m_rows->Col(kestCopyProjectRows::kNewOwner);
    // The combo control registered under this id handles the choices of the owner header.
    auto* combo = static_cast<kestCopyProjectCGXComboBoxWnd*>(m_grid->GetRegisteredControl(622));
    const QString header = m_grid->GetValueRowCol(0, owner);
    struct Case
    {
        int index;
        QString document;
    };
    // 3 gives bob and 1 gives an empty owner. 0 brings ann back even after the empty owner, and so
    // does 2.
    for (const Case& c : {Case{3, "bob"}, Case{1, ""}, Case{0, "ann"}, Case{2, "ann"}}) {
        // The store returns false each time, and the header keeps the text it had.
        EXPECT_FALSE(combo->OnStoreDroppedList(0, owner, c.index));
        EXPECT_EQ(m_rows->Cell(rowOf("bolt.tvrprt"), kestCopyProjectRows::kNewOwner), c.document);
        // A project row's owner stays empty whatever is chosen.
        EXPECT_EQ(m_rows->Cell(rowOf("Sub"), kestCopyProjectRows::kNewOwner), "");
        EXPECT_EQ(m_grid->GetValueRowCol(0, owner), header);
    }
    // A click on the header drops its list.
    m_grid->show();
    // Dropping the header's list makes a QComboBox named headerList in the header's viewport.
    EXPECT_TRUE(m_grid->DropHeaderList(owner));
    EXPECT_NE(m_grid->horizontalHeader()->viewport()->findChild<QComboBox*>("headerList"), nullptr);
}

TEST_F(CopyProjectRowsTest, ColumnsLeftOfTheNewNameStayPutAndHidden)
{
    // Of the 17 grid columns, 1 to 11 are hidden and 12 to 17 are shown.
    EXPECT_EQ(m_grid->GetColCount(), 17u);
    for (ROWCOL col = 1; col <= 11; ++col) {
        EXPECT_TRUE(m_grid->IsColHidden(col)) << col;
    }
    for (ROWCOL col = 12; col <= 17; ++col) {
        EXPECT_FALSE(m_grid->IsColHidden(col)) << col;
    }
    // A column dropped into the leading block lands just right of it.
    kestCopyProjectGrid* probe = m_grid.get();
    // Column 16 dropped onto 12, inside the leading block of 12 to 14, lands at 15, just right of
    // the block. Dropped onto 17 it stays at 17. Column 13, one of the block, gives 0.
    EXPECT_EQ(probe->OnColumnDropped(16, 12), 15u);
    EXPECT_EQ(probe->OnColumnDropped(16, 17), 17u);
    EXPECT_EQ(probe->OnColumnDropped(13, 17), 0u);
}

TEST_F(CopyProjectRowsTest, TheGridsEditorStartsOnTheBaseAndEscapeKeepsTheName)
{
    m_rows->LoadRows(*m_source, false);
    m_grid->show();
    const ROWCOL bolt = rowOf("bolt.tvrprt");
    const ROWCOL col = m_rows->Col(kestCopyProjectRows::kIndentedName);
    struct Case
    {
        Qt::Key key;
        QString typed;
        QString indented;
    };
    // bolt lies below frame, which uses it: one level in.
    for (const Case& c : {Case{Qt::Key_Escape, "ignored", "  bolt_Copy.tvrprt"},
                          Case{Qt::Key_Return, "bolt_B", "  bolt_B.tvrprt"}}) {
        // Each case starts a fresh edit of bolt's new name through the grid's own editor.
        ASSERT_TRUE(m_grid->SetCurrentCell(bolt, col));
        ASSERT_TRUE(m_grid->EditCurrentCell());
        auto* editor = qobject_cast<QLineEdit*>(m_grid->GetControl(bolt, col)->ActiveEditor());
        ASSERT_NE(editor, nullptr);
        // The editor's text is the new name up to its first dot, so bolt_Copy.tvrprt opens as
        // bolt_Copy.
        EXPECT_EQ(editor->text(), m_rows->Cell(bolt, kestCopyProjectRows::kNewName).section('.', 0, 0));
        editor->setText(c.typed);
        // Escape leaves the name as it was; Return stores bolt_B and adds the extension and the
        // row's indent back.
        QTest::keyClick(editor, c.key);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_rows->Cell(bolt, kestCopyProjectRows::kIndentedName), c.indented);
    }
}

TEST_F(CopyProjectRowsTest, AProjectRowsDescriptionIsCheckedAndNeverLeftEmpty)
{
    m_rows->LoadRows(*m_source, true);
    const ROWCOL sub = rowOf("Sub");
    const ROWCOL col = m_rows->Col(kestCopyProjectRows::kNewDescription);
    struct Case
    {
        QString typed;
        QString stored;
        int conflicts;
        QString tip;
    };
    // Main, already a project's description, adds a conflict to frame's, making 2. Fresh leaves
    // frame's alone. Spaces only are refused, and Below comes back, which is taken.
    const Case cases[] = {
        {"Main", "Main", 2, str(660)},    // taken by the source project
        {"Fresh", "Fresh", 1, QString()}, // only the taken name of frame_Copy is left
        {"  ", "Below", 2, str(660)},     // refused: the old description comes back, which is taken
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        m_grid->Model()->SetValue(sub, col, c.typed);
        // Ending the edit is what checks the description and stores it.
        m_rows->OnGridEndEditing(sub, col);
        EXPECT_EQ(m_rows->Cell(sub, kestCopyProjectRows::kNewDescription), c.stored);
        EXPECT_EQ(m_rows->ConflictCount(), c.conflicts);
        EXPECT_EQ(m_grid->CellTooltip(sub, col), c.tip);
    }
    // Over the three cases one message is asked, and only one.
    EXPECT_EQ(askedTexts(), QStringList{str(657)});
}

TEST(CopyProjectNameRule, ModesPlaceTheTextAsTold)
{
    kestCopyProjectGrid grid;
    kestCopyProjectRows rows(&grid);
    rows.m_strPrefix = "Old_";
    rows.m_strSuffix = "_Copy";
    rows.m_strReplaceFrom = "rt";
    rows.m_strReplaceTo = "RT";
    struct Case
    {
        int mode;
        QString name;
        bool keep;
        QString out;
    };
    // Mode 0 puts the prefix in front and 1 the suffix, before the extension when keep is set.
    // Mode 2 replaces the text, and with keep set only in the base: part.tvrprt gives paRT.tvrprt,
    // but paRT.tvrpRT without keep.
    const Case cases[] = {
        {0, "a.tvrprt", true, "Old_a.tvrprt"},   {1, "a.tvrprt", true, "a_Copy.tvrprt"},
        {1, "a.tvrprt", false, "a.tvrprt_Copy"}, {1, "plain", true, "plain_Copy"},
        {2, "part.tvrprt", true, "paRT.tvrprt"}, {2, "part.tvrprt", false, "paRT.tvrpRT"},
    };
    for (const Case& c : cases) {
        rows.m_nRuleMode = c.mode;
        QString out;
        rows.ApplyNameRule(c.name, out, c.keep);
        EXPECT_EQ(out, c.out) << c.mode << " " << c.name.toStdString();
    }
    rows.m_strReplaceFrom.clear();
    QString out;
    // With nothing to replace, mode 2 returns the name unchanged.
    rows.ApplyNameRule("part", out, false);
    EXPECT_EQ(out, "part") << "an empty text to replace changes nothing";
    // WithNewMark appends _NEW.
    EXPECT_EQ(kestCopyProjectRows::WithNewMark("x"), "x_NEW");
}

TEST_F(CopyProjectRowsTest, SelectAndReplaceChangesMatchingCellsAndChecks)
{
    using S = kestSelectReplaceSettings;
    struct Case
    {
        const char* name;
        ROWCOL column;
        S settings;
        ROWCOL shown;
        QStringList values;
        QStringList checks;
    };
    // Builds the settings of one select-and-replace run; the check action defaults to 0.
    auto settings = [](QString search, bool ignoreCase, bool whole, int action, QString text, int check = 0) {
        S s;
        s.SearchText = search;
        s.IgnoreCase = ignoreCase;
        s.WholeCell = whole;
        s.Action = action;
        s.ReplaceText = text;
        s.CheckAction = check;
        return s;
    };
    const QStringList all(7, "1");
    // The number column holds N- and the first four characters of the old name, so lid.tvrprt
    // gives N-lid. and Sub, a project, has an empty number, the only empty cell.
    const Case cases[] = {
        {"an empty text matches every name; the end goes before the extension",
         Rows::kIndentedName,
         settings("", false, false, S::kAddAtEnd, "_x"),
         Rows::kNewName,
         {"Sub_Copy_x", "lid_Copy_x.tvrprt", "frame_Copy_Copy_x.tvrasm", "frame_Copy_x.tvrasm",
          "bolt_Copy_x.tvrprt", "nut_Copy_x.tvrprt", "stand_Copy_x.tvrasm"},
         all},
        {"ignoring case keeps the extension",
         Rows::kIndentedName,
         settings("TVR", true, false, S::kReplace, "q"),
         Rows::kNewName,
         {"Sub_Copy", "lid_Copy.tvrprt", "frame_Copy_Copy.tvrasm", "frame_Copy.tvrasm", "bolt_Copy.tvrprt",
          "nut_Copy.tvrprt", "stand_Copy.tvrasm"},
         all},
        {"with case the extension is searched too",
         Rows::kIndentedName,
         settings("rt", false, false, S::kReplace, "RT"),
         Rows::kNewName,
         {"Sub_Copy", "lid_Copy.tvrpRT", "frame_Copy_Copy.tvrasm", "frame_Copy.tvrasm", "bolt_Copy.tvrpRT",
          "nut_Copy.tvrpRT", "stand_Copy.tvrasm"},
         all},
        {"whole cell ignoring case with no text: only empty cells, checked off",
         Rows::kNewNumber,
         settings("", true, true, S::kNoAction, "", S::kUncheck),
         Rows::kNewNumber,
         {"", "N-lid.", "N-fram", "N-fram", "N-bolt", "N-nut.", "N-stan"},
         {"0", "1", "1", "1", "1", "1", "1"}},
        {"in front of matching descriptions",
         Rows::kNewDescription,
         settings("FRAME", true, false, S::kAddInFront, "Old "),
         Rows::kNewDescription,
         {"Below_Copy", "lid.tvrprt description", "Old frame_Copy.tvrasm description",
          "Old frame.tvrasm description", "bolt.tvrprt description", "nut.tvrprt description",
          "stand.tvrasm description"},
         all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows are reloaded for each case, so one case's replacements do not carry into the next.
        m_rows->LoadRows(*m_source, true);
        // The settings apply to the column given, while the values checked may be in another: an
        // edit of the indented name is read back from the plain new name.
        m_rows->ApplySelectReplaceToColumn(c.settings, c.column);
        EXPECT_EQ(column(c.shown), c.values);
        EXPECT_EQ(column(Rows::kCheck), c.checks);
        // The indented name and the name check follow the plain name.
        EXPECT_EQ(column(Rows::kIndentedName).first().trimmed(), column(Rows::kNewName).first());
        // The checked count reported through m_onCounted follows the check column after each run.
        EXPECT_EQ(m_status.first, int(c.checks.count("1")));
    }
    // "frame_Copy_Copy.tvrasm" is free, "frame_Copy.tvrasm" taken: a name
    // made free by the replacement leaves the count.
    m_rows->LoadRows(*m_source, true);
    ASSERT_EQ(m_rows->ConflictCount(), 1);
    // Only frame's row contains frame_Copy. ; in frame_Copy_Copy.tvrasm it is followed by an
    // underscore, so that row keeps its name.
    m_rows->ApplySelectReplaceToColumn(settings("frame_Copy.", false, false, S::kReplace, "frame_New."),
                                       Rows::kIndentedName);
    EXPECT_EQ(m_rows->ConflictCount(), 0);
}

TEST(SelectReplaceNoCase, ReplacesEveryOccurrenceKeepingTheRest)
{
    struct Case
    {
        QString text, what, with, out;
    } cases[] = {
        {"AbcABCabc", "abc", "x", "xxx"}, {"Bolt-BOLT", "bolt", "Nut", "Nut-Nut"},
        {"aaa", "aa", "b", "ba"}, // left to right, no overlap
        {"Keep", "", "x", "Keep"},        {"Keep", "zz", "x", "Keep"},
    };
    for (const Case& c : cases) {
        // Matching ignores case and runs left to right without overlap: aaa with aa gives b plus
        // the remaining a. An empty or missing search text changes nothing.
        EXPECT_EQ(kestSelectReplaceDialog::ReplaceNoCase(c.text, c.what, c.with), c.out)
            << c.text.toStdString();
    }
}

// The check box, the icon and the new name lead each row as its headers and
// stay where they are while the rest of the row scrolls sideways.
TEST_F(CopyProjectRowsTest, TheCheckIconAndNewNameStayInSightAsTheRowsHeaders)
{
    m_rows->LoadRows(*m_source, true);
    // The grid is made narrow so that a widened column forces a horizontal scroll.
    m_grid->resize(420, 320);
    m_grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_grid.get()));
    const ROWCOL check = m_rows->Col(Rows::kCheck);
    const ROWCOL name = m_rows->Col(Rows::kIndentedName);
    // The check box, icon and new name are frozen as sections, in that order, and count as the
    // grid's three header columns.
    EXPECT_EQ(m_grid->FrozenSections(),
              (QList<int>{int(check) - 1, int(m_rows->Col(Rows::kIcon)) - 1, int(name) - 1}));
    EXPECT_EQ(m_grid->GetHeaderCols(), 3u);
    m_grid->setColumnWidth(int(m_rows->Col(Rows::kNewDescription)) - 1, 600);
    // The frozen area runs from the viewport's left edge to one pixel short of the frozen width,
    // full height.
    const QRect frozen(0, 0, m_grid->FrozenWidth() - 1, m_grid->viewport()->height());
    const QImage before = m_grid->viewport()->grab(frozen).toImage();
    QScrollBar* bar = m_grid->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    // The frozen area's pixels are the same after scrolling to the far right as before.
    EXPECT_TRUE(m_grid->viewport()->grab(frozen).toImage() == before);
    SaveScreenshot(m_grid.get(), QStringLiteral("copy_project_grid_scrolled_right"));

    // A click on a row's box, where it is drawn, unchecks that row alone.
    const ROWCOL bolt = rowOf("bolt.tvrprt");
    // The click falls at the centre of bolt's check cell as drawn, and only that row is unchecked.
    QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {},
                      m_grid->visualRect(m_grid->Model()->IndexOf(bolt, check)).center());
    for (ROWCOL row = 1; row <= m_grid->GetRowCount(); ++row)
        EXPECT_EQ(m_rows->Cell(row, Rows::kCheck), row == bolt ? "0" : "1") << row;
    // The header's box over the frozen columns checks them all again.
    QHeaderView* header = m_grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(m_grid->HeaderSectionPosition(check) + 5, header->height() / 2));
    // One click on the header box rechecks every row, since not all were checked, and the scroll
    // position stays at the far right.
    EXPECT_EQ(column(Rows::kCheck), QStringList(int(m_grid->GetRowCount()), "1"));
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(CopyProjectRowsTest, ANameEditedAndLeftByAnArrowKeyKeepsItsExtensionOnceAndIsDrawnWhole)
{
    m_rows->LoadRows(*m_source, true);
    m_grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_grid.get()));
    // The longest new name, whose column was fitted to it.
    const ROWCOL row = rowOf("frame_Copy.tvrasm");
    // The name column was fitted to this name, so it must be drawn without cutting before the edit
    // and after it.
    const ROWCOL col = m_rows->Col(Rows::kIndentedName);
    const QString indented = m_rows->Cell(row, Rows::kIndentedName);
    ASSERT_EQ(indented, "  frame_Copy_Copy.tvrasm");
    const QModelIndex index = m_grid->Model()->IndexOf(row, col);
    CGridControl* control = m_grid->GetControl(row, col);
    QStyleOptionViewItem option;
    option.initFrom(m_grid->viewport());
    // IsTextCut is asked with the cell's rectangle as it now lies, read again each time.
    const auto drawnCut = [&] {
        option.rect = m_grid->visualRect(index);
        return control->IsTextCut(option, index);
    };
    ASSERT_FALSE(drawnCut());

    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
        SCOPED_TRACE(key);
        // A second click on the current cell opens its editor on the base.
        const QPoint at = m_grid->visualRect(index).center();
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, at);
        // The first click makes the cell current; the second, on the current cell, opens its
        // editor.
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->ActiveEditor() != nullptr; }, 10000));
        auto* editor = qobject_cast<QLineEdit*>(control->ActiveEditor());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "frame_Copy_Copy");
        // An arrow key closes the editor and moves on, the same as Return; both Down and Up are
        // tried.
        QTest::keyClick(editor, key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return control->ActiveEditor() == nullptr; }, 10000));
        // The turn in which the editor closed is over before the next click.
        QCoreApplication::processEvents();
        // The base returns with its extension added once, not twice, and the indent comes back
        // too.
        EXPECT_EQ(m_rows->Cell(row, Rows::kNewName), "frame_Copy_Copy.tvrasm");
        EXPECT_EQ(m_rows->Cell(row, Rows::kIndentedName), indented);
        EXPECT_FALSE(drawnCut());
    }
    SaveScreenshot(m_grid.get(), QStringLiteral("copy_project_grid_name_left_by_arrow"));
}

// The new name, long with deep indentation, can be narrowed by its edge in
// the header, scrolled or not; the check box and icon keep their narrow width.
TEST_F(CopyProjectRowsTest, TheNewNameIsNarrowedByItsEdgeAndTheBoxAndIconStayNarrow)
{
    for (const bool scrolled : {false, true}) {
        SCOPED_TRACE(scrolled ? "scrolled" : "not scrolled");
        // Each pass reloads the rows and shows the grid again; the second pass scrolls to the far
        // right before dragging.
        m_rows->LoadRows(*m_source, true);
        m_grid->resize(600, 320);
        m_grid->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_grid.get()));
        const ROWCOL check = m_rows->Col(Rows::kCheck);
        const ROWCOL icon = m_rows->Col(Rows::kIcon);
        const int name = int(m_rows->Col(Rows::kIndentedName)) - 1;
        // The check box and icon columns start at kNarrowWidth.
        EXPECT_EQ(m_grid->columnWidth(int(check) - 1), Rows::kNarrowWidth);
        EXPECT_EQ(m_grid->columnWidth(int(icon) - 1), Rows::kNarrowWidth);
        m_grid->setColumnWidth(name, 200);
        QScrollBar* bar = m_grid->horizontalScrollBar();
        if (scrolled) {
            // The new description is widened to 900 so that the scroll bar has room to move.
            m_grid->setColumnWidth(int(m_rows->Col(Rows::kNewDescription)) - 1, 900);
            ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0; }));
            bar->setValue(bar->maximum());
            ASSERT_GT(bar->value(), 0);
        }
        QHeaderView* header = m_grid->horizontalHeader();
        // A drag is a press, one move sent with the left button held, and a release at the end
        // point.
        auto drag = [&](const QPoint& from, int by) {
            const QPoint to = from + QPoint(by, 0);
            QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, to, header->viewport()->mapToGlobal(to), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(header->viewport(), &move);
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, to);
        };
        const int y = header->height() / 2;
        // The drag starts on the last pixel of the 200 px name section, its edge, and moves 50 px
        // left, giving 150.
        drag(QPoint(m_grid->HeaderSectionPosition(ROWCOL(name) + 1) + 200 - 1, y), -50);
        EXPECT_EQ(m_grid->columnWidth(name), 150);
        // The icon's edge is no handle: the icon keeps its width.
        drag(QPoint(m_grid->HeaderSectionPosition(icon) + Rows::kNarrowWidth - 1, y), 30);
        // A drag at the icon's edge changes neither the icon nor the name.
        EXPECT_EQ(m_grid->columnWidth(int(icon) - 1), Rows::kNarrowWidth);
        EXPECT_EQ(m_grid->columnWidth(name), 150);
        if (scrolled)
            SaveScreenshot(m_grid.get(), QStringLiteral("copy_project_grid_name_narrowed_scrolled"));
        // The scroll is set back before the next pass.
        bar->setValue(0);
    }
}

// No line parts the check box, the icon and the new name of a row; a blue
// line parts the new name from the new values, and the header cells stand
// out as raised buttons.
TEST_F(CopyProjectRowsTest, TheBoxIconAndNameRunTogetherUpToABlueLineUnderRaisedHeaders)
{
    m_rows->LoadRows(*m_source, true);
    m_grid->resize(700, 320);
    m_grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_grid.get()));
    const QImage cells = m_grid->viewport()->grab().toImage();
    const QColor blue(0, 0, 255);
    for (ROWCOL row = 1; row <= m_grid->GetRowCount(); ++row) {
        SCOPED_TRACE(m_rows->Cell(row, Rows::kOldName).toStdString());
        for (const ROWCOL id : {Rows::kCheck, Rows::kIcon}) {
            const QRect cell = m_grid->visualRect(m_grid->Model()->IndexOf(row, m_rows->Col(id)));
            // Where the grid would draw its line the cell's face goes on.
            const int y = cell.center().y();
            // The pixel just inside the cell's right edge is its face; the edge and the pixel past
            // it must match it, so no grid line is drawn there.
            const QRgb face = cells.pixel(cell.right() - 1, y);
            EXPECT_EQ(cells.pixel(cell.right(), y), face) << id;
            EXPECT_EQ(cells.pixel(cell.right() + 1, y), face) << id;
        }
        const QRect name = m_grid->visualRect(m_grid->Model()->IndexOf(row, m_rows->Col(Rows::kIndentedName)));
        // The pixel just right of the new name's cell is pure blue on every row.
        EXPECT_EQ(cells.pixel(name.right() + 1, name.center().y()), blue.rgb());
    }

    QHeaderView* header = m_grid->horizontalHeader();
    const QImage heads = header->viewport()->grab().toImage();
    const QColor light = header->palette().color(QPalette::Light);
    const QColor dark = header->palette().color(QPalette::Dark);
    const int bottom = header->height() - 1;
    // Each header is raised: light on its left and top edges, dark on its right and bottom.
    for (const ROWCOL id : {Rows::kCheck, Rows::kNewNumber, Rows::kNewDescription, Rows::kNewOwner}) {
        const ROWCOL col = m_rows->Col(id);
        const int left = m_grid->HeaderSectionPosition(col);
        // The check box's header runs on over the icon and the new name, so its right edge is the
        // name section's last pixel.
        const int right = id == Rows::kCheck ? m_grid->HeaderSectionPosition(m_rows->Col(Rows::kIndentedName)) +
                                                   header->sectionSize(int(m_rows->Col(Rows::kIndentedName)) - 1) - 1
                                             : left + header->sectionSize(int(col) - 1) - 1;
        const int middle = (left + right) / 2;
        EXPECT_EQ(heads.pixel(left, bottom / 2), light.rgb()) << id;
        EXPECT_EQ(heads.pixel(middle, 0), light.rgb()) << id;
        EXPECT_EQ(heads.pixel(right, bottom / 2), dark.rgb()) << id;
        EXPECT_EQ(heads.pixel(middle, bottom), dark.rgb()) << id;
    }
    SaveScreenshot(m_grid.get(), QStringLiteral("copy_project_grid_borders"));
}

// The blue line right of the new name runs unbroken from the first row to
// the last, across the grid's lines between them.
TEST_F(CopyProjectRowsTest, TheBlueLineRightOfTheNewNameRunsUnbrokenDownTheRows)
{
    m_rows->LoadRows(*m_source, true);
    m_grid->resize(700, 320);
    m_grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_grid.get()));
    const ROWCOL col = m_rows->Col(Rows::kIndentedName);
    const QRect first = m_grid->visualRect(m_grid->Model()->IndexOf(1, col));
    const QRect last = m_grid->visualRect(m_grid->Model()->IndexOf(m_grid->GetRowCount(), col));
    ASSERT_GT(m_grid->GetRowCount(), 2u);
    const QImage cells = m_grid->viewport()->grab().toImage();
    QList<int> off;
    // Each pixel down the column right of the names, from the first row's top to the last row's
    // bottom, must be blue; any row of pixels that is not gets collected in off.
    for (int y = first.top(); y <= last.bottom(); ++y)
        if (cells.pixel(first.right() + 1, y) != QColor(0, 0, 255).rgb())
            off.append(y);
    // The message gives the range scanned, the first pixel row off and how many there are.
    EXPECT_TRUE(off.isEmpty()) << "rows " << first.top() << " to " << last.bottom() << ", first break at "
                               << off.value(0) << ", " << off.size() << " pixels off";
}

// Each row shows the icon of its kind, from the images the start-up made:
// the vault's own document kinds by their extension, a project its own.
TEST_F(CopyProjectRowsTest, EachRowShowsTheIconOfItsKind)
{
    // Both image lists are made at 16 by 16 with a mask, each from one bitmap; the colour given is
    // the mask's colour.
    ASSERT_TRUE(app.m_imageList1.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0));
    ASSERT_GE(app.m_imageList1.AddBitmap(132, QColor(128, 0, 128)), 0);
    ASSERT_TRUE(app.m_imageList2.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0));
    ASSERT_GE(app.m_imageList2.AddBitmap(102, QColor(128, 0, 128)), 0);
    app.m_pIconStore = new kestIconStore(4999);
    // The icon store maps each extension to its image index: 24 for .tvrasm and 25 for .tvrprt.
    app.m_pIconStore->SetIndex(".tvrasm", 24);
    app.m_pIconStore->SetIndex(".tvrprt", 25);
    m_rows->LoadRows(*m_source, true);
    m_grid->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_grid.get()));
    const QImage shown = m_grid->viewport()->grab().toImage();
    const ROWCOL icon = m_rows->Col(Rows::kIcon);
    ASSERT_GT(m_grid->GetRowCount(), 4u);
    for (ROWCOL row = 1; row <= m_grid->GetRowCount(); ++row) {
        const QString name = m_rows->Cell(row, Rows::kOldName);
        const QRect cell = m_grid->visualRect(m_grid->Model()->IndexOf(row, icon));
        // The drawn icon is taken 1 px in from the cell's top left corner, at 16 by 16.
        const QImage drawn = shown.copy(cell.left() + 1, cell.top() + 1, 16, 16);
        // The image a row should show comes from m_imageList2, by the row's extension, or
        // kProjectIcon for a project.
        const QImage expected = app.m_imageList2
                                    .GetImage(name.endsWith(".tvrasm")   ? 24
                                              : name.endsWith(".tvrprt") ? 25
                                                                         : Rows::kProjectIcon)
                                    .toImage();
        // The image's own opaque pixels show in the cell.
        int shownPixels = 0, opaque = 0;
        // Only the image's opaque pixels are compared, since the rest show the cell behind them.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (qAlpha(expected.pixel(x, y)) == 255) {
                    ++opaque;
                    shownPixels += drawn.pixelColor(x, y) == expected.pixelColor(x, y) ? 1 : 0;
                }
        // More than 20 opaque pixels are needed, so an almost empty image cannot pass.
        EXPECT_GT(opaque, 20) << name.toStdString();
        EXPECT_EQ(shownPixels, opaque) << name.toStdString();
    }
    SaveScreenshot(m_grid.get(), QStringLiteral("copy_project_grid_icons"));
}
