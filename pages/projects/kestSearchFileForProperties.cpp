/*
 * A dialog that asks for a sample file and reads names from it according to its mode: custom
 * property names in modes 0 and 1, or title block attributes in mode 2. The mode picks the prompt
 * and the file filter, OnBrowse fills the path field, and OnOK checks the path before running the
 * mode's search. The dialog closes with IDOK only when that search succeeds. Results stay in
 * public members: m_propertyNames, or the caller's array set in m_pAttributes before DoModal.
 * RegisterSampleFileSearch gives the mapping pages callbacks that copy the path in and out around
 * DoModal.
 */
#include "pages/projects/kestSearchFileForProperties.h"

#include "app/CKestServerAdminApp.h"
#include "app/UserFileMessage.h"
#include "model/kestAcadAttributeArray.h"
#include "pages/projects/kestAddTitleBlockAttributeMappingDialog.h"
#include "pages/projects/kestMapPropertiesQvOle.h"
#include "pages/projects/kestTitleBlockStrings.h"
#include "platform/MessageBox.h"
#include "platform/ui/CFileDialog.h"
#include "readers/kestAutoCADReferencesUtils.h"
#include "readers/kestSamplePropertyNames.h"

#include <QFileInfo>

#include <memory>

namespace {

// Indexed by the clamped mode, so it needs exactly one entry per mode, the same order as kFilters.
constexpr unsigned int kPrompts[] = {336, 335, 334};
constexpr unsigned int kUnreadableDrawing = 294;
constexpr unsigned int kNoPath = 295;
constexpr unsigned int kNotFound = 296;
constexpr unsigned int kNotADrawing = 297;
constexpr unsigned int kNoAttributes = 298;
constexpr unsigned int kNotADocument = 352;

struct Filter
{
    const char* filter;
    const char* extension;
};
// Each filter uses '|' between description and pattern and ends with "||"; the extension is the
// dialog's default for names typed without one.
constexpr Filter kFilters[] = {
    {"Tavrin Files (*.tvrprt;*.tvrasm;*.tvrdrw)|*.tvrprt; *.tvrasm; *.tvrdrw||", "tvrprt"},
    {"Ole Files (*.xls;*.doc;*.*)|*.xls; *.doc; *.*||", "xls"},
    {"AutoCAD Drawing Files (*.dwg;*.dxf)|*.dwg; *.dxf||", "dwg"},
};

// Any mode outside 0..2, such as -1 or 3, becomes 0, which keeps kPrompts and kFilters in bounds.
int clampMode(int mode)
{
    return mode >= 0 && mode <= 2 ? mode : 0;
}

} // namespace

kestSearchFileForProperties::kestSearchFileForProperties(int mode, QWidget* parent)
    : CDialog(kTemplateId, parent), m_nMode(clampMode(mode))
{
    OnCommand(kBrowse, [this] { OnBrowse(); });
}

void kestSearchFileForProperties::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, kPrompt, m_strPrompt);
    DDX_Text(pDX, kPath, m_strPath);
}

bool kestSearchFileForProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_strPrompt = CKestServerAdminApp::LoadString(kPrompts[m_nMode]);
    // Pushes the loaded prompt and any path the caller preset into the controls.
    UpdateData(false);
    return true;
}

void kestSearchFileForProperties::OnBrowse()
{
    if (!GetDlgItem(kPath))
        return;
    CFileDialog dialog(true, QString::fromLatin1(kFilters[m_nMode].extension), QString(),
                       OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, QString::fromLatin1(kFilters[m_nMode].filter),
                       this);
    // Cancel or an empty choice leaves the earlier path in place.
    if (dialog.DoModal() == IDOK && !dialog.GetPathName().isEmpty()) {
        m_strPath = dialog.GetPathName();
        UpdateData(false);
    }
}

void kestSearchFileForProperties::OnOK()
{
    // Pulls a typed path into m_strPath before it is checked.
    UpdateData(true);
    if (m_strPath.isEmpty()) {
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kNoPath));
        return;
    }
    if (!QFileInfo::exists(m_strPath)) {
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kNotFound).arg(m_strPath));
        return;
    }
    // A pipe or a device is never read as a sample: the readers refuse it,
    // and the user learns why rather than that it is no drawing.
    if (const QString why = UserFileMessage(m_strPath, CheckUserFile(m_strPath), false); !why.isEmpty()) {
        KestApp()->MsgError(this, why);
        return;
    }
    // On failure the search has already shown its error, and the dialog stays open for another
    // path.
    if (m_nMode == 2 ? searchTitleBlocks() : searchProperties())
        EndDialog(IDOK);
}

bool kestSearchFileForProperties::searchProperties()
{
    // Cleared first so a failed read leaves no names from an earlier run.
    m_propertyNames.clear();
    if (!ReadSamplePropertyNames(m_strPath, m_propertyNames)) {
        KestApp()->MsgError(this, CKestServerAdminApp::LoadString(kNotADocument));
        return false;
    }
    return true;
}

QString kestSearchFileForProperties::DrawingTitleName(const QString& path)
{
    // Both separators count, and -1 when there is none gives mid(0). For "C:\dwg\plan.v2.dwg" the
    // name becomes "plan.v2", while ".dwg" keeps its leading dot.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    QString name = path.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name;
}

bool kestSearchFileForProperties::searchTitleBlocks()
{
    // The caller's array is emptied even when the path turns out not to be a drawing.
    if (m_pAttributes)
        m_pAttributes->RemoveAll();
    QString message;
    const QString extension = QFileInfo(m_strPath).suffix();
    if (extension.compare(QLatin1String("dwg"), Qt::CaseInsensitive) != 0 &&
        extension.compare(QLatin1String("dxf"), Qt::CaseInsensitive) != 0) {
        message = CKestServerAdminApp::LoadString(kNotADrawing).arg(m_strPath);
    } else {
        // Reset so a flag from an earlier run cannot carry over.
        m_nBlockFlag = 0;
        kestBaseAcadAttributeArray found;
        const int read = GetAttributesFromTitleBlock(m_strPath, found, &m_nBlockFlag);
        // A block name held already, in any case, is not added again.
        if (m_pAttributes)
            m_pAttributes->AppendCopies(found);
        // A read of 0 is reported as unreadable before the empty-result check. A null
        // m_pAttributes also ends in an error, so the code after the message check always has a
        // non-empty array.
        if (read == 0)
            message = CKestServerAdminApp::LoadString(kUnreadableDrawing).arg(m_strPath);
        else if (!m_pAttributes || m_pAttributes->GetSize() == 0)
            message = CKestServerAdminApp::LoadString(kNoAttributes).arg(m_strPath);
    }
    if (!message.isEmpty()) {
        KestApp()->MsgError(this, message);
        return false;
    }
    // A drawing that is itself the title block gives that block its file's name.
    if (m_nBlockFlag != 0 && m_pAttributes->GetAt(0)->GetBlockName().isEmpty())
        m_pAttributes->GetAt(0)->SetBlockName(DrawingTitleName(m_strPath));
    return true;
}

void RegisterSampleFileSearch()
{
    // Each page keeps its own search, so the next run shows the last path.
    kestMapPropertiesQvOle::SetSampleSearch([](int mode, QString& path, QStringList& names, QWidget* parent) {
        kestSearchFileForProperties search(mode, parent);
        search.m_strPath = path;
        const int result = search.DoModal();
        path = search.m_strPath;
        names = search.m_propertyNames;
        return result;
    });
    kestAddTitleBlockAttributeMappingDialog::SetSampleSearch(
        [](QString& path, kestAcadAttributeArray& blocks, QWidget* parent) {
            // The title-block callback always runs mode 2 and leaves its results in the caller's
            // array.
            kestSearchFileForProperties search(2, parent);
            search.m_strPath = path;
            search.m_pAttributes = &blocks;
            const int result = search.DoModal();
            path = search.m_strPath;
            return result;
        });
}
