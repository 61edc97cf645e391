/*
 * Builds and keeps the rows of the copy-project grid, one per project or document under a source
 * project, with the old values read-only beside an editable new name, number, description, owner
 * and status. SetupGrid lays out the columns first; LoadRows then walks the tree through
 * AddTreeRows, adds the rows in one batch through appendRows and recounts. Column ids become grid
 * columns through Col, since a stored layout may move them. Each row's project, name-free and
 * description-free flags ride in its new-name cell's item data. m_nConflicts and m_nChecked are
 * set by RecountRows and adjusted in place by the edit and check handlers, which then call the
 * copy-state callback.
 */
#include "operations/kestCopyProjectRows.h"

#include "app/CKestServerAdminApp.h"
#include "model/kestTreeItem.h"
#include "operations/kestSelectReplaceDialog.h"
#include "protocol/kestStringUtils.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <vector>

namespace {

const QColor kConflict(255, 0, 0);

bool isProject(const kestTreeItem& node)
{
    return node.Kind() == kestTreeItem::kKindProject;
}

// Two blanks per level, none for a negative level; e.g. level 3 gives six blanks.
QString indent(int level)
{
    return QString(2 * qMax(level, 0), QLatin1Char(' '));
}

} // namespace

// The texts of a tree node, read in the order the node declares them: name,
// then description, number, revision, owner and status. A project's node
// carries its description in the same place as a document's and leaves the
// rest empty. The wire order of the strings (by their flag bits) is another
// matter, which the tree's reader settles; here only the meaning counts.
QString kestCopyProjectRows::NodeDescription(const kestTreeItem& node)
{
    return node.TextA();
}

QString kestCopyProjectRows::NodeNumber(const kestTreeItem& node)
{
    return node.TextB();
}

QString kestCopyProjectRows::NodeRevision(const kestTreeItem& node)
{
    return node.TextC();
}

QString kestCopyProjectRows::NodeStatus(const kestTreeItem& node)
{
    return node.TextD();
}

// Climbs through any non-project ancestors to the nearest project; null when no ancestor is one.
const kestTreeItem* kestCopyProjectRows::ProjectAbove(const kestTreeItem& node)
{
    const kestTreeItem* up = node.m_Parent;
    while (up && !isProject(*up))
        up = up->m_Parent;
    return up;
}

bool kestCopyProjectRows::IsLink(const kestTreeItem& node)
{
    return node.LinkFlag1() != 0;
}

qint32 kestCopyProjectRows::ProjectType(const kestTreeItem& node)
{
    return node.State1();
}

// Refuses "." and "..", any slash or backslash and any control character, so a new name stays a
// single path part.
bool kestCopyProjectRows::IsPlainName(const QString& name)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// The window text colour is read once here and used for every conflict-free cell; registering as
// owner sends the grid's cell events to this object.
kestCopyProjectRows::kestCopyProjectRows(kestCopyProjectGrid* grid)
    : m_pGrid(grid), m_windowText(grid->palette().color(QPalette::WindowText))
{
    m_pGrid->SetOwner(this);
}

kestCopyProjectRows::~kestCopyProjectRows()
{
    // Detached on destruction so the grid keeps no pointer to this object.
    if (m_pGrid)
        m_pGrid->SetOwner(nullptr);
}

void kestCopyProjectRows::SetupGrid()
{
    CGridWnd& grid = *m_pGrid;
    grid.SetColCount(kestCopyProjectGrid::kColumnCount);
    // The copy check box of the header covers the icon and the new name.
    CGridStyle check;
    check.value = QStringLiteral("1");
    // Header cells keep their column id as item data; ApplyHeaderChoice reads it to tell the owner
    // column from the status one.
    check.itemData = kCheck;
    check.look.controlId = kestCopyProjectGrid::kHeaderCheckControl;
    check.look.choiceList = CKestServerAdminApp::LoadString(581);
    check.look.SetBorder(CGridLook::kBorderRight, CGridPen::Null());
    grid.SetStyleRange(CGridRange(0, kCheck), check);
    struct Header
    {
        ROWCOL id;
        unsigned int stringId;
        bool readOnly;
    };
    static const Header headers[] = {
        {kOldName, 581, true},     {kOldNumber, 582, true},      {kOldDescription, 584, true},
        {kOldRevision, 583, true}, {kProject, 585, true},        {kOldOwner, 591, true},
        {kOldStatus, 592, true},   {kIcon, 581, false},          {kIndentedName, 581, false},
        {kNewNumber, 582, false},  {kNewDescription, 584, false}};
    grid.SetColumnHeader(2, QString(), true);
    grid.SetColumnHeader(kLevel, QString(), true);
    grid.SetColumnHeader(kNewName, QStringLiteral("True Document"), true);
    for (const Header& h : headers)
        grid.SetColumnHeaderResource(h.id, h.stringId, h.readOnly);
    grid.SetColumnHeaderChoice(kNewOwner, 591, m_strOwnerHeaderList);
    if (m_bWorkflow) {
        // With a workflow the documents' status gets a column of its own
        // after the owner, whose header list works as the owner's does.
        grid.SetColumnHeaderChoice(kStatus, 592,
                                   CKestServerAdminApp::LoadString(269) + QLatin1Char('\n') +
                                       CKestServerAdminApp::LoadString(268) + QLatin1Char('\n') +
                                       m_strStatusList);
        grid.MoveCols(Col(kStatus), Col(kStatus), kestCopyProjectGrid::kColumnCount);
    }
    // A box and an icon need no more than their own width.
    QHeaderView* header = grid.horizontalHeader();
    // Lowered only if larger than the narrow width, so the two narrow columns are not widened
    // back; grid columns count from 1 and header sections from 0, hence the -1 below.
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), kNarrowWidth));
    grid.setColumnWidth(int(Col(kCheck)) - 1, kNarrowWidth);
    grid.setColumnWidth(int(Col(kIcon)) - 1, kNarrowWidth);
    grid.verticalHeader()->setDefaultSectionSize(19);
    grid.resizeColumnToContents(int(Col(kNewOwner)) - 1);
    // The columns before the new name keep their width; the new name, long
    // with deep indentation, may be narrowed.
    const ROWCOL frozen = Col(kIndentedName);
    for (ROWCOL col = 1; col < frozen; ++col)
        header->setSectionResizeMode(int(col) - 1, QHeaderView::Fixed);
    grid.SetLayoutId(162);
    // One entry per id plus index 0, so an id indexes it directly: ids 2 to kNewName are set
    // always, id 1 only without a workflow, and index 0 stays false.
    grid.m_nNeverOfferedCount = kestCopyProjectGrid::kColumnCount + 1;
    grid.m_pNeverOffered = std::make_unique<bool[]>(grid.m_nNeverOfferedCount);
    for (ROWCOL id = 1; id <= kNewName; ++id)
        grid.m_pNeverOffered[id] = id >= 2 || !m_bWorkflow;
    if (m_bWorkflow) {
        // Hidden one by one at the place Col gives each id, as with a workflow the status column
        // has been moved.
        for (ROWCOL id = 2; id <= kNewName; ++id)
            grid.HideCols(Col(id), Col(id));
    } else {
        // Column 1 has no id without its header: the columns are where they began.
        grid.HideCols(1, kNewName);
    }
    grid.m_nFixedColumnCount = frozen;
    grid.verticalHeader()->hide();
    // The check box, the icon and the new name lead every row as its headers.
    grid.SetFrozenCols(3, 3);
    // Stored before the saved layout is restored, so the default layout has the status column
    // where it was moved.
    if (m_bWorkflow)
        grid.StoreDefaultLayout();
    grid.RestoreColumnLayout();
    grid.Model()->ModifyLook(CGridRange(0, 1, 0, grid.GetColCount()),
                             [](CGridLook& look) { look.SetBorder(CGridLook::kBorderBottom, CGridPen::Null()); });
}

// Prefix and suffix wrap the base, and a non-empty extension goes back after them with its dot;
// e.g. if the split gives "plan" and "txt", prefix "A_" and suffix "_1" give "A_plan_1.txt".
QString kestCopyProjectRows::MakeNewName(const QString& name) const
{
    QString base, extension;
    SplitExtension(name, base, extension);
    QString result = m_strPrefix + base + m_strSuffix;
    if (!extension.isEmpty())
        result += QLatin1Char('.') + extension;
    return result;
}

void kestCopyProjectRows::ApplyNameRule(const QString& name, QString& out, bool keepExtension) const
{
    // Mode 0 puts the prefix before the whole name, mode 1 puts the suffix before the last dot
    // when the extension is kept, mode 2 replaces case-sensitively in the part before it, and any
    // other mode copies the name. E.g. mode 1 with suffix "_v2" turns "a.b.doc" into "a.b_v2.doc"
    // with keepExtension and into "a.b.doc_v2" without.
    const qsizetype dot = keepExtension ? name.lastIndexOf(QLatin1Char('.')) : -1;
    const QString part = dot >= 0 ? name.left(dot) : name;
    const QString rest = dot >= 0 ? name.mid(dot) : QString();
    switch (m_nRuleMode) {
    case 0:
        out = m_strPrefix + name;
        break;
    case 1:
        out = part + m_strSuffix + rest;
        break;
    case 2:
        // An empty text would be found between every two letters.
        out = m_strReplaceFrom.isEmpty() ? name
                                         : QString(part).replace(m_strReplaceFrom, m_strReplaceTo) + rest;
        break;
    default:
        out = name;
        break;
    }
}

void kestCopyProjectRows::appendRows(const std::vector<std::pair<const kestTreeItem*, int>>& found)
{
    // Every row goes in whole as one insertion, its cells sharing a few
    // looks, coloured already as a recount would colour them: thousands of
    // rows with a look and a change notice per cell cost many times what
    // their texts do.
    constexpr unsigned int kStatic = CGridWnd::kStaticTextControl;
    // Each look is built once per call and shared by all rows' cells; the fill below only picks
    // one per cell.
    auto look = [](unsigned int control, bool readOnly) {
        auto made = QSharedPointer<CGridLook>::create();
        made->controlId = control;
        made->readOnly = readOnly;
        return made;
    };
    const auto withChoices = [](QSharedPointer<CGridLook> made, const QString& choices) {
        made->choiceList = choices;
        return made;
    };
    // Editable cells in red or in the window colour, with a tooltip only for a conflict.
    auto coloured = [&](bool conflict, const QString& tip) {
        auto made = look(kestCopyProjectGrid::kEditControl, false);
        made->textColor = conflict ? kConflict : m_windowText;
        if (!tip.isEmpty())
            made->userAttributes.insert(kestCopyProjectGrid::kTooltipAttribute, tip);
        return QSharedPointer<const CGridLook>(made);
    };
    // The box and the icon run into the new name, which a blue line parts
    // from the new values.
    const auto edged = [](QSharedPointer<const CGridLook> made, const CGridPen& pen) {
        // The shared look is copied before the border is set, so the original stays without it.
        auto copy = QSharedPointer<CGridLook>::create(*made);
        copy->SetBorder(CGridLook::kBorderRight, pen);
        return QSharedPointer<const CGridLook>(copy);
    };
    const CGridPen noLine = CGridPen::Null();
    const CGridPen nameLine = CGridPen::Solid(QColor(0, 0, 255));
    const QPalette colours = m_pGrid->palette();
    const QSharedPointer<const CGridLook> oldText = look(kStatic, false);
    const QSharedPointer<const CGridLook> oldFixed = look(kStatic, true);
    const QSharedPointer<const CGridLook> levelLook = look(kestCopyProjectGrid::kEditControl, true);
    const QSharedPointer<const CGridLook> edit = look(kestCopyProjectGrid::kEditControl, false);
    const QSharedPointer<const CGridLook> check = edged(look(kestCopyProjectGrid::kCheckBoxControl, false), noLine);
    auto projectCheckLook = look(kestCopyProjectGrid::kCheckBoxControl, false);
    projectCheckLook->interior = colours.color(QPalette::Base);
    const QSharedPointer<const CGridLook> projectCheck = edged(projectCheckLook, noLine);
    const QSharedPointer<const CGridLook> icon = edged(look(kestCopyProjectGrid::kImageControl, false), noLine);
    // As DisableRange leaves a cell; it leaves rows from 9999 on as they are.
    auto disabledIconLook = look(kestCopyProjectGrid::kImageControl, false);
    disabledIconLook->enabled = false;
    disabledIconLook->interior = colours.color(QPalette::Button);
    disabledIconLook->textColor = colours.color(QPalette::Disabled, QPalette::Text);
    const QSharedPointer<const CGridLook> disabledIcon = edged(disabledIconLook, noLine);
    const QSharedPointer<const CGridLook> owner =
        withChoices(look(kestCopyProjectGrid::kComboControl, false), m_strUserList);
    const QSharedPointer<const CGridLook> status =
        withChoices(look(kestCopyProjectGrid::kComboControl, false), m_strStatusList);
    const QSharedPointer<const CGridLook> noConflict = coloured(false, QString());
    const QSharedPointer<const CGridLook> projectNameTaken =
        coloured(true, CKestServerAdminApp::LoadString(661));
    const QSharedPointer<const CGridLook> documentNameTaken =
        coloured(true, CKestServerAdminApp::LoadString(662));
    const QSharedPointer<const CGridLook> descriptionTaken =
        coloured(true, CKestServerAdminApp::LoadString(660));
    const QSharedPointer<const CGridLook> nameFree = edged(noConflict, nameLine);
    const QSharedPointer<const CGridLook> projectNameTakenLined = edged(projectNameTaken, nameLine);
    const QSharedPointer<const CGridLook> documentNameTakenLined = edged(documentNameTaken, nameLine);

    // Maps each grid column back to its id, as the layout may have moved columns; a zero entry
    // marks a column with no id, whose cell is left untouched.
    ROWCOL idAt[kestCopyProjectGrid::kColumnCount + 1] = {};
    for (ROWCOL id = 1; id <= kestCopyProjectGrid::kColumnCount; ++id)
        if (const ROWCOL col = Col(id); col >= 1 && col <= kestCopyProjectGrid::kColumnCount)
            idAt[col] = id;
    CKestServerAdminApp* app = KestApp();
    // The file and item images, which the icon store's indexes count in.
    const quintptr images = app ? reinterpret_cast<quintptr>(&app->m_imageList2) : 0;

    // What the row being filled shows, made once per row.
    struct Row
    {
        const kestTreeItem* node = nullptr;
        bool project = false;
        QString name, newName, description, newDescription, number, level, icon;
        kestCopyRowFlags flags;
    } made;
    // The new rows follow the existing ones, so row - first indexes found.
    const ROWCOL first = m_pGrid->GetRowCount() + 1;
    ROWCOL madeRow = 0;
    // AppendRows asks cell by cell; a row's values are made on its first cell and reused for the
    // rest. madeRow starts at 0, below any row number, so the first call always makes.
    auto make = [&](ROWCOL row) {
        const auto& [node, level] = found[size_t(row - first)];
        made.node = node;
        made.project = isProject(*node);
        made.name = node->Name();
        made.newName = MakeNewName(made.name);
        made.description = NodeDescription(*node);
        made.newDescription = made.project ? made.description + m_strSuffix : made.description;
        made.number = NodeNumber(*node);
        made.level = QString::number(level);
        int image = kProjectIcon;
        if (!made.project) {
            // A file's icon is its type's: asked once per extension.
            const QString type = made.name.mid(made.name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
            const auto known = m_iconByType.constFind(type);
            if (known != m_iconByType.constEnd())
                image = known.value();
            else
                image = m_iconByType[type] = app ? app->GetFileNameIconIndex(made.name) : 0;
        }
        made.icon = QString::number(image);
        made.flags.IsProject = made.project;
        // A new name is free when no vault name matches and it is plain; only a project's
        // description can be free, so a document adds no description conflict.
        made.flags.NameFree = !m_vaultNames.Contains(made.newName) && IsPlainName(made.newName);
        made.flags.DescriptionFree = made.project && !m_projectDescriptions.Contains(made.newDescription);
        madeRow = row;
    };
    m_pGrid->AppendRows(ROWCOL(found.size()), [&](ROWCOL row, ROWCOL col, CGridModel::CellInit& cell) {
        if (row != madeRow)
            make(row);
        const kestTreeItem& node = *made.node;
        switch (col <= kestCopyProjectGrid::kColumnCount ? idAt[col] : 0) {
        case kOldName:
            // The node's address rides in the old-name cell's item data for NodeOf.
            cell = {made.name, reinterpret_cast<quintptr>(made.node), oldText};
            break;
        case kOldNumber:
            cell = {made.number, 0, oldFixed};
            break;
        case kOldDescription:
            cell = {made.description, 0, oldFixed};
            break;
        case kOldRevision:
            cell = {NodeRevision(node), 0, oldFixed};
            break;
        case kProject: {
            const kestTreeItem* owningProject = ProjectAbove(node);
            cell = {owningProject ? owningProject->Name() : QString(), 0, oldFixed};
            break;
        }
        case kOldOwner:
            cell = {node.Owner(), 0, oldFixed};
            break;
        case kOldStatus:
            cell = {NodeStatus(node), 0, oldFixed};
            break;
        case kLevel:
            cell = {made.level, 0, levelLook};
            break;
        case kNewName:
            cell = {made.newName, flagBits(made.flags), oldText};
            break;
        case kCheck:
            // Every row starts checked, matching the header's "1" set by LoadRows; a project's box
            // gets the base-colour interior.
            cell = {QStringLiteral("1"), 0, made.project ? projectCheck : check};
            break;
        case kIcon:
            cell = {made.icon, images, row < 9999 ? disabledIcon : icon};
            break;
        case kIndentedName:
            // Built from the level kept in found, not from the level cell, with the line and
            // colour that suit the row's name and kind.
            cell = {indent(found[size_t(row - first)].second) + made.newName, 0,
                    made.flags.NameFree ? nameFree
                    : made.project      ? projectNameTakenLined
                                        : documentNameTakenLined};
            break;
        case kNewNumber:
            // Projects get no new number, owner or status; documents keep their old number and
            // owner and start at m_strFirstStatus.
            cell = {made.project ? QString() : made.number, 0, edit};
            break;
        case kNewDescription:
            // Only a project's description is coloured by conflict; a document's uses the plain
            // edit look.
            cell = {made.newDescription, 0,
                    !made.project                ? edit
                    : made.flags.DescriptionFree ? noConflict
                                                 : descriptionTaken};
            break;
        case kNewOwner:
            cell = {made.project ? QString() : node.Owner(), 0, owner};
            break;
        case kStatus:
            if (!made.project)
                cell = {m_strFirstStatus, 0, status};
            break;
        default:
            break;
        }
    });
}

bool kestCopyProjectRows::AddTreeRows(const kestTreeItem* node, int level, bool listed, bool walkSiblings)
{
    // Kept on an explicit stack: a vault tree can be deeper than the call
    // stack is, and a reference chain deeper still.
    struct Step
    {
        const kestTreeItem* node;
        int level;
        bool listed;
        bool walkSiblings;
    };
    if (!node)
        return false;
    // The result turns false only when the starting node itself is a project left out; skipped
    // projects deeper down do not change it.
    bool first = true;
    bool result = true;
    // The rows are collected first and added in one go: the table grows once.
    std::vector<std::pair<const kestTreeItem*, int>> found;
    // Only a step pushed as its parent's first child has walkSiblings true, so each sibling chain
    // is pushed once, by its first member. E.g. for children A, B, C: A pushes C then B, and A's
    // child, pushed after, pops first, giving A, A's subtree, B, B's subtree, C.
    std::vector<Step> pending{{node, level, listed, walkSiblings}};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        const bool isFirst = first;
        first = false;
        // Later siblings come after this node's subtree: pushed first. A
        // sub-project left out takes only itself and its subtree along; the
        // documents beside it still get their rows.
        if (!step.listed && step.walkSiblings) {
            std::vector<const kestTreeItem*> siblings;
            for (const kestTreeItem* s = step.node->m_Sibling; s; s = s->m_Sibling)
                siblings.push_back(s);
            for (auto it = siblings.rbegin(); it != siblings.rend(); ++it)
                pending.push_back({*it, step.level, false, false});
        }
        // A project is skipped with its whole subtree unless sub-projects are included or it was
        // listed; its siblings were already pushed above.
        if (isProject(*step.node) && !(m_bIncludeSubProjects || step.listed)) {
            if (isFirst)
                result = false;
            continue;
        }
        // A link shows a document again below one that references it; the
        // document's own place is under its project, where it gets its row.
        // A document's own states do not keep it out of the copy.
        if (IsLink(*step.node) || m_rowNames.Contains(step.node->Name()))
            continue;
        // A name already given a row gets no other: the first node in walk order with that name
        // wins.
        m_rowNames.Add(step.node->Name(), 1);
        found.emplace_back(step.node, step.level);
        // The child goes one level deeper and carries walkSiblings, so its siblings follow its
        // subtree.
        if (step.node->m_Child)
            pending.push_back({step.node->m_Child, step.level + 1, false, true});
    }
    appendRows(found);
    return result;
}

void kestCopyProjectRows::LoadRows(const kestTreeItem& sourceProject, bool includeSubProjects)
{
    // The seen names start empty for each load; the grid is locked for the rebuild and returned to
    // its earlier lock state, so a caller that locked it stays locked.
    m_rowNames.RemoveAll();
    m_vaultNames.Add(QString(), 1);
    const bool wasLocked = m_pGrid->LockUpdate(true);
    if (m_pGrid->GetRowCount() > 0)
        m_pGrid->RemoveRows(1, m_pGrid->GetRowCount());
    // Set before the walk, which reads it.
    m_bIncludeSubProjects = includeSubProjects;
    setHeaderCheck(QStringLiteral("1"));
    // The header cells stand out as raised buttons, with no lines between them.
    m_pGrid->Model()->ModifyLook(CGridRange(0, 1, 0, m_pGrid->GetColCount()), [](CGridLook& look) {
        look.frame = CGridLook::kFrameRaised;
        look.SetBorder(CGridLook::kBorderRight, CGridPen::Null());
    });
    // Starts at the source's first child, level 0, walking its siblings, so the source itself gets
    // no row.
    AddTreeRows(sourceProject.m_Child, 0, false, true);
    m_pGrid->resizeColumnToContents(int(Col(kIndentedName)) - 1);
    // The recount colours every row and sets both counts before the grid is unlocked and redrawn.
    RecountRows();
    m_pGrid->LockUpdate(wasLocked);
    m_pGrid->Redraw();
}

// A row's flags travel in the item data of its new-name cell, so they move
// with the row and cost no look-up by name.
kestCopyRowFlags kestCopyProjectRows::GetRowFlags(ROWCOL row) const
{
    // Out-of-range rows, the header row 0 among them, give all flags false.
    if (row < 1 || row > m_pGrid->GetRowCount())
        return {};
    const quintptr bits = m_pGrid->GetCellItemData(row, Col(kNewName));
    kestCopyRowFlags flags;
    flags.IsProject = bits & kProjectFlag;
    flags.NameFree = bits & kNameFreeFlag;
    flags.DescriptionFree = bits & kDescriptionFreeFlag;
    return flags;
}

quintptr kestCopyProjectRows::flagBits(const kestCopyRowFlags& flags)
{
    return (flags.IsProject ? kProjectFlag : 0) | (flags.NameFree ? kNameFreeFlag : 0) |
           (flags.DescriptionFree ? kDescriptionFreeFlag : 0);
}

void kestCopyProjectRows::SetRowFlags(ROWCOL row, const kestCopyRowFlags& flags)
{
    if (row >= 1 && row <= m_pGrid->GetRowCount())
        m_pGrid->Model()->SetItemData(row, Col(kNewName), flagBits(flags));
}

int kestCopyProjectRows::conflictsOf(ROWCOL row) const
{
    const kestCopyRowFlags flags = GetRowFlags(row);
    // E.g. a project with a taken name and a taken description counts 2; a document counts at most
    // 1.
    return (flags.NameFree ? 0 : 1) + (flags.IsProject && !flags.DescriptionFree ? 1 : 0);
}

void kestCopyProjectRows::copyStateChanged()
{
    if (m_onCopyStateChanged)
        m_onCopyStateChanged();
}

void kestCopyProjectRows::RecountRows()
{
    int conflicts = 0;
    int checked = 0;
    // Rebuilt from scratch: every row is recoloured, and only checked rows count toward conflicts.
    for (ROWCOL row = m_pGrid->GetRowCount(); row >= 1; --row) {
        UpdateRowColors(row);
        if (IsChecked(row)) {
            ++checked;
            conflicts += conflictsOf(row);
        }
    }
    m_nConflicts = conflicts;
    m_nChecked = checked;
    if (m_onCounted)
        m_onCounted(checked, int(m_pGrid->GetRowCount()));
    copyStateChanged();
}

void kestCopyProjectRows::colour(ROWCOL row, ROWCOL id, bool conflict, const QString& tip)
{
    const QColor text = conflict ? kConflict : m_windowText;
    const ROWCOL col = Col(id);
    const CGridLook& now = m_pGrid->Model()->GetLook(row, col);
    // An unchanged colour and tooltip skip the write, so a recount over unchanged rows sends no
    // change notices.
    if (now.textColor == text &&
        now.userAttributes.value(kestCopyProjectGrid::kTooltipAttribute).toString() == tip)
        return;
    m_pGrid->Model()->ModifyLook(CGridRange(row, col), [&](CGridLook& look) {
        look.textColor = text;
        if (tip.isEmpty())
            look.userAttributes.remove(kestCopyProjectGrid::kTooltipAttribute);
        else
            look.userAttributes.insert(kestCopyProjectGrid::kTooltipAttribute, tip);
    });
}

QColor kestCopyProjectRows::UpdateRowColors(ROWCOL row)
{
    const kestCopyRowFlags flags = GetRowFlags(row);
    bool nameConflict = !flags.NameFree;
    if (flags.IsProject) {
        // A project's description is looked up from its cell text, not from the stored flag; the
        // return is the name's colour.
        const bool descriptionTaken = m_projectDescriptions.Contains(Cell(row, kNewDescription));
        colour(row, kNewDescription, descriptionTaken,
               descriptionTaken ? CKestServerAdminApp::LoadString(660) : QString());
        colour(row, kIndentedName, nameConflict,
               nameConflict ? CKestServerAdminApp::LoadString(661) : QString());
    } else {
        colour(row, kIndentedName, nameConflict,
               nameConflict ? CKestServerAdminApp::LoadString(662) : QString());
    }
    return nameConflict ? kConflict : m_windowText;
}

void kestCopyProjectRows::ApplyNewName(ROWCOL row, ROWCOL col)
{
    ApplyNewName(row, m_pGrid->GetCellText(row, col));
}

void kestCopyProjectRows::ApplyNewName(ROWCOL row, const QString& typed)
{
    // Trims the text; empty input falls back to the old name, and during a name edit the extension
    // taken off at the start goes back: typed "report" with kept "pdf" gives "report.pdf".
    QString name = typed.trimmed();
    if (name.isEmpty())
        name = Cell(row, kOldName);
    else if (!m_strKeptExtension.isEmpty())
        name += QLatin1Char('.') + m_strKeptExtension;
    const int level = Cell(row, kLevel).toInt();
    // Both the indented and the plain new-name cells change, so the grid shows and stores the same
    // name.
    m_pGrid->Model()->SetValue(row, Col(kIndentedName), indent(level) + name);
    m_pGrid->Model()->SetValue(row, Col(kNewName), name);
    kestCopyRowFlags flags = GetRowFlags(row);
    const bool wasFree = flags.NameFree;
    flags.NameFree = !m_vaultNames.Contains(name) && IsPlainName(name);
    SetRowFlags(row, flags);
    // Only a checked row whose freedom changed moves the conflict count, by one; colours and the
    // callback are left to the caller.
    if (IsChecked(row) && wasFree != flags.NameFree)
        m_nConflicts += flags.NameFree ? -1 : 1;
}

void kestCopyProjectRows::CheckNewDescription(ROWCOL row)
{
    kestCopyRowFlags flags = GetRowFlags(row);
    if (!flags.IsProject)
        return;
    const bool wasFree = flags.DescriptionFree;
    // Reads the grid's description cell; colours and the callback follow here, unlike in
    // ApplyNewName.
    flags.DescriptionFree = !m_projectDescriptions.Contains(m_pGrid->GetCellText(row, Col(kNewDescription)));
    SetRowFlags(row, flags);
    if (IsChecked(row) && wasFree != flags.DescriptionFree)
        m_nConflicts += flags.DescriptionFree ? -1 : 1;
    UpdateRowColors(row);
    copyStateChanged();
}

void kestCopyProjectRows::OnGridStartEditing(ROWCOL row, ROWCOL col)
{
    // Only the new-name column is handled; while edited, the cell shows just the base.
    if (col != Col(kIndentedName))
        return;
    QString base, extension;
    // The whole name is kept for a cancel and the extension for ApplyNewName to add back;
    // m_nEditRow ties the later end or cancel to this edit.
    m_strNameBeforeEdit = Cell(row, kNewName);
    SplitExtension(m_strNameBeforeEdit, base, extension);
    m_pGrid->Model()->SetValue(row, col, base);
    m_strKeptExtension = extension;
    m_nEditRow = row;
}

void kestCopyProjectRows::endNameEdit(ROWCOL row)
{
    m_strKeptExtension.clear();
    m_strNameBeforeEdit.clear();
    m_nEditRow = 0;
    UpdateRowColors(row);
    copyStateChanged();
}

void kestCopyProjectRows::OnGridCancelEditing(ROWCOL row, ROWCOL col)
{
    // A cancel in another cell, or of a name edit not started here, is handled as an end.
    if (col != Col(kIndentedName) || row != m_nEditRow) {
        OnGridEndEditing(row, col);
        return;
    }
    // The keys pressed meanwhile gave the row the typed name with its
    // extension, and the cell may hold it: the name goes back whole, as it
    // was, and takes no extension again.
    m_strKeptExtension.clear();
    ApplyNewName(row, m_strNameBeforeEdit);
    endNameEdit(row);
}

void kestCopyProjectRows::OnGridEndEditing(ROWCOL row, ROWCOL col)
{
    if (col == Col(kIndentedName) && row == m_nEditRow) {
        ApplyNewName(row, col);
        endNameEdit(row);
    } else if (col == Col(kNewDescription) && GetRowFlags(row).IsProject) {
        // An empty project description is refused with a warning, and the old one is put back
        // before the check.
        if (Cell(row, kNewDescription).trimmed().isEmpty()) {
            if (CKestServerAdminApp* app = KestApp())
                app->MsgWarning(m_pMessageParent, CKestServerAdminApp::LoadString(657));
            m_pGrid->Model()->SetValue(row, col, Cell(row, kOldDescription));
        }
        CheckNewDescription(row);
    }
}

bool kestCopyProjectRows::OnGridKey(QKeyEvent* event)
{
    ROWCOL row = 0, col = 0;
    if (!m_pGrid->GetCurrentCell(row, col))
        return false;
    if (col == Col(kIndentedName)) {
        // Each key in the name cell reapplies the cell text as the new name, so colours and counts
        // follow typing; Return or Enter calls SetCurrentCell on the same cell instead.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            m_pGrid->SetCurrentCell(row, col);
        else
            ApplyNewName(row, col);
        UpdateRowColors(row);
        copyStateChanged();
    } else if (col == Col(kNewDescription)) {
        CheckNewDescription(row);
    }
    // Only Backspace in the new-owner column is reported as processed, so the grid does not handle
    // it there.
    return event->key() == Qt::Key_Backspace && col == Col(kNewOwner);
}

void kestCopyProjectRows::setHeaderCheck(const QString& value)
{
    m_pGrid->Model()->SetValue(0, Col(kCheck), value);
}

void kestCopyProjectRows::SetAllChecks(const QString& value)
{
    const ROWCOL col = Col(kCheck);
    // m_bWritingChecks makes OnCheckClicked ignore these writes; the header and a full recount
    // follow once.
    m_bWritingChecks = true;
    for (ROWCOL row = 1; row <= m_pGrid->GetRowCount(); ++row)
        m_pGrid->Model()->SetValue(row, col, value);
    m_bWritingChecks = false;
    setHeaderCheck(value);
    RecountRows();
}

void kestCopyProjectRows::OnCheckClicked(ROWCOL row, ROWCOL col)
{
    if (col != Col(kCheck) || m_bWritingChecks)
        return;
    if (row == 0) {
        // The header's new value goes to every row; it is no longer tri-state.
        const QString value =
            m_pGrid->GetValueRowCol(0, col) == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
        SetAllChecks(value);
        return;
    }
    // Conflicts move by the row's own count, its box already showing the new state, while the
    // checked count is rebuilt by a full scan.
    m_nConflicts += IsChecked(row) ? conflictsOf(row) : -conflictsOf(row);
    int checked = 0;
    for (ROWCOL r = 1; r <= m_pGrid->GetRowCount(); ++r)
        checked += IsChecked(r) ? 1 : 0;
    m_nChecked = checked;
    if (m_onCounted)
        m_onCounted(checked, int(m_pGrid->GetRowCount()));
    const int rows = int(m_pGrid->GetRowCount());
    // None, all or some checked give "0", "1" or "2"; e.g. 3 of 5 gives "2".
    setHeaderCheck(checked == 0      ? QStringLiteral("0")
                   : checked == rows ? QStringLiteral("1")
                                     : QStringLiteral("2"));
    copyStateChanged();
}

void kestCopyProjectRows::OnHeaderDoubleClick(ROWCOL row, ROWCOL col)
{
    if (m_onHeaderDoubleClick)
        m_onHeaderDoubleClick(row, col);
}

void kestCopyProjectRows::ApplyHeaderChoice(ROWCOL col, int index)
{
    if (index < 0 || col < 1 || col > m_pGrid->GetColCount())
        return;
    // The header's choice list, one entry per line: index 0 copies each document's old value, 1
    // clears it, and any other writes the entry text. Projects are left as they are.
    const QStringList entries = m_pGrid->Model()->GetLook(0, col).choiceList.split(QLatin1Char('\n'));
    if (index >= entries.size())
        return;
    // kNewOwner in the header's item data takes old values from the old-owner column; any other
    // header takes them from old status.
    const ROWCOL oldColumn = Col(m_pGrid->GetCellItemData(0, col) == kNewOwner ? kOldOwner : kOldStatus);
    for (ROWCOL row = 1; row <= m_pGrid->GetRowCount(); ++row) {
        if (GetRowFlags(row).IsProject)
            continue;
        const QString value = index == 0   ? m_pGrid->GetValueRowCol(row, oldColumn)
                              : index == 1 ? QString()
                                           : entries[index];
        m_pGrid->Model()->SetValue(row, col, value);
    }
}

const kestTreeItem* kestCopyProjectRows::NodeOf(ROWCOL row) const
{
    // Reads back the address appendRows stored; only rows filled by it hold one.
    return reinterpret_cast<const kestTreeItem*>(m_pGrid->GetCellItemData(row, Col(kOldName)));
}

void kestCopyProjectRows::RecheckNames()
{
    // Recomputes both flags of every row from the cell texts, so changes to the vault names or
    // project descriptions reach every row, then recounts once.
    for (ROWCOL row = 1; row <= m_pGrid->GetRowCount(); ++row) {
        kestCopyRowFlags flags = GetRowFlags(row);
        const QString name = Cell(row, kNewName);
        flags.NameFree = !m_vaultNames.Contains(name) && IsPlainName(name);
        flags.DescriptionFree =
            flags.IsProject && !m_projectDescriptions.Contains(Cell(row, kNewDescription));
        SetRowFlags(row, flags);
    }
    RecountRows();
}

void kestCopyProjectRows::ApplySelectReplaceToColumn(const kestSelectReplaceSettings& settings, ROWCOL id)
{
    using S = kestSelectReplaceSettings;
    // The indented name is worked on through the plain new-name cell, so the indentation is never
    // searched; an id with no column (0) does nothing.
    const ROWCOL workId = id == kIndentedName ? kNewName : id;
    const ROWCOL col = Col(workId);
    if (col == 0)
        return;
    const bool name = workId == kNewName;
    const QString& with = settings.ReplaceText;
    m_bWritingChecks = true;
    for (ROWCOL row = 1; row <= m_pGrid->GetRowCount(); ++row) {
        const QString cell = m_pGrid->GetValueRowCol(row, col);
        if (!settings.Matches(cell))
            continue;
        QString base = cell, extension;
        if (name)
            SplitExtension(cell, base, extension);
        const QString dotted = extension.isEmpty() ? QString() : QLatin1Char('.') + extension;
        QString text = cell;
        switch (settings.Action) {
        // For names, case-insensitive replace and add-at-end act on the base and keep the
        // extension; case-sensitive replace acts on the whole cell, extension included.
        case S::kReplace:
            if (settings.WholeCell)
                text = with;
            else if (settings.SearchText.isEmpty())
                // An empty text occurs nowhere to be replaced.
                text = cell;
            else if (!settings.IgnoreCase)
                text = QString(cell).replace(settings.SearchText, with);
            else if (name)
                text = kestSelectReplaceDialog::ReplaceNoCase(base, settings.SearchText, with) + dotted;
            else
                text = kestSelectReplaceDialog::ReplaceNoCase(cell, settings.SearchText, with);
            break;
        case S::kAddInFront:
            text = with + cell;
            break;
        case S::kAddAtEnd:
            text = name ? base + with + dotted : cell + with;
            break;
        default:
            break;
        }
        if (text != cell) {
            // A changed name goes through ApplyNewName and a changed description through
            // CheckNewDescription, so flags and conflict counts follow.
            if (name) {
                ApplyNewName(row, text);
            } else {
                m_pGrid->Model()->SetValue(row, col, text);
                if (workId == kNewDescription)
                    CheckNewDescription(row);
            }
        }
        // Check writes happen with m_bWritingChecks set, so OnCheckClicked ignores them; the
        // recount and header state come once after the loop.
        if (settings.CheckAction == S::kCheck || settings.CheckAction == S::kUncheck)
            m_pGrid->Model()->SetValue(row, Col(kCheck),
                                       settings.CheckAction == S::kCheck ? QStringLiteral("1")
                                                                         : QStringLiteral("0"));
    }
    m_bWritingChecks = false;
    RecountRows();
    const int rows = int(m_pGrid->GetRowCount());
    setHeaderCheck(m_nChecked == 0      ? QStringLiteral("0")
                   : m_nChecked == rows ? QStringLiteral("1")
                                        : QStringLiteral("2"));
}
