// The help dispatcher: which ids have help, and where a request goes.
#include "app/CKestServerAdminApp.h"

#include "app/kestHelpOpener.h"

#include <QHash>

// Looks the id up in a fixed table and, on a hit, sets topic to the shared folder prefix plus the
// page name, so 162 gives the prefix followed by "HIDD_COPY_PROJECT.htm". An unknown id returns
// false and leaves topic as it was. Several ids share one page: 701 and 706 both open the toolbox
// folder page, and 171 and 716 both open the project page.
bool CKestServerAdminApp::GetHelpTopic(int helpId, QString& topic)
{
    // Built once, on the first call, and shared by every later call.
    static const QHash<int, const char*> pages = {
        {114, "HIDD_POPUP_PREVIEW.htm"},
        {129, "HIDD_TITLE_BLOCK_OPTIONS.htm"},
        {133, "HIDD_TITLE_BLOCK_MAP_TITLE_BLOCK_ATTR.htm"},
        {139, "HIDD_PP_BULK_LOAD.htm"},
        {141, "HIDD_MAP_PROPERTIES.htm"},
        {162, "HIDD_COPY_PROJECT.htm"},
        {166, "HIDD_SELECT_REPLACE.htm"},
        {171, "HIDD_PP_PROJECT.htm"},
        {173, "HIDD_PP_SEARCH.htm"},
        // Windows whose Help showed nothing: each has a page of its own.
        {253, "HIDD_CLEANUP_TOOLBOX.htm"},
        {254, "HIDD_REPAIR_VAULT.htm"},
        {700, "HIDD_ABOUT.htm"},
        {701, "HIDD_TOOLBOX_FOLDER.htm"},
        {702, "HIDD_ADD_GROUP.htm"},
        {703, "HIDD_ADD_PROPERTY.htm"},
        {704, "HIDD_ADD_STATUS.htm"},
        {705, "HIDD_ADD_USER.htm"},
        {706, "HIDD_TOOLBOX_FOLDER.htm"},
        {707, "HIDD_RENAME_GROUP.htm"},
        {708, "HIDD_RENAME_PROPERTY.htm"},
        {709, "HIDD_CHG_USER_NAME.htm"},
        {710, "HIDD_CHG_PASSWORD.htm"},
        {711, "HIDD_COPY_SETTINGS.htm"},
        {712, "HIDD_NEW_PROJECT.htm"},
        {714, "HIDD_ADMIN_LOGIN.htm"},
        {716, "HIDD_PP_PROJECT.htm"},
        {717, "HIDD_PP_PROPERTIES.htm"},
        {718, "HIDD_PP_REVISIONS.htm"},
        {719, "HIDD_PP_SERVER.htm"},
        {720, "HIDD_PP_TOOLBOX_SETTINGS.htm"},
        {721, "HIDD_PP_TRIGGERS.htm"},
        {722, "HIDD_PP_USERS_GROUPS.htm"},
        {723, "HIDD_PP_WORKFLOW.htm"},
        {726, "HIDD_ARCHIVE_REVISION.htm"},
        {727, "HIDD_PP_ADDIN.htm"},
        {728, "HIDD_PP_REVISION_TABLE.htm"},
        {770, "HIDD_BROWSE_FOLDER.htm"},
        // The network browse dialog (CNetDlg::kHelpId).
        {9602, "HIDD_NETWORK_BROWSE.htm"},
        // Copy Permissions (kestCopyProjectPermissions::kHelpId).
        {9603, "HIDD_COPY_PERMISSIONS.htm"},
    };
    const auto it = pages.find(helpId);
    if (it == pages.end())
        return false;
    topic = QStringLiteral("::/LegacyHelp/Morvane_Workgroup/Brenlow/") + QLatin1String(it.value());
    return true;
}

// An id with no page in GetHelpTopic's table gets no help of any kind, neither web nor local.
void CKestServerAdminApp::ShowHelp(int helpId, unsigned int command, bool localOnly)
{
    QString topic;
    if (!GetHelpTopic(helpId, topic))
        return;
    // Help ids are passed on offset by 0x10000, so 714 becomes 66250, while 0 stays 0.
    const int context = helpId == 0 ? 0 : helpId + 0x10000;
    // The web viewer goes first only when web help is on, the caller has not asked for local help,
    // and a viewer is set. A viewer that returns false falls through to the local help file.
    if (m_bUseWebHelp && !localOnly && m_webHelpViewer &&
        m_webHelpViewer(command, context, m_strHelpFilePath, 0, QString()))
        return;
    if (!m_pHelpOpener)
        return;
    // Only the file's extension picks the opener, and case does not matter: "Admin.CHM" goes to
    // HtmlHelp and any other name goes to WinHelp.
    if (m_strHelpFilePath.right(4).compare(QLatin1String(".chm"), Qt::CaseInsensitive) == 0)
        m_pHelpOpener->HtmlHelp(m_strHelpFilePath, command, context);
    else
        m_pHelpOpener->WinHelp(m_strHelpFilePath, command, context);
}
