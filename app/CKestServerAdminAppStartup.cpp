// The start-up: from the resource sets to the administration sheet and back.
#include "app/CKestServerAdminApp.h"

#include "app/CSimpleMapiMailer.h"
#include "app/LanguageFolder.h"
#include "app/PathUtils.h"
#include "app/ResourceLibrary.h"
#include "app/ServerReportMail.h"
#include "app/controls/kestIconStore.h"
#include "app/helpViewerLauncher_c.h"
#include "app/kestContactingServerDialog.h"
#include "app/kestHardCodedStringTranslator.h"
#include "app/kestLookWait.h"
#include "app/kestRequestWait.h"
#include "app/kestServerAdminPS.h"
#include "app/kestServerStartingDialog.h"
#include "lookbridge/CLookbridge.h"
#include "model/kestRecordClasses.h"
#include "model/kestServerInfo.h"
#include "platform/CMemFile.h"
#include "platform/CodePage.h"
#include "platform/CopyData.h"
#include "platform/KeptCopyRecord.h"
#include "platform/MessageBox.h"
#include "platform/ReplyBudget.h"
#include "platform/ResourceSet.h"
#include "platform/Socket.h"
#include "platform/ui/ResourceBitmap.h"
#include "protocol/RegistrySettings.h"
#include "protocol/kestFileUtils.h"
#include "protocol/kestServerPathMap.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <unistd.h>

namespace {

constexpr int kUpdateMajor = 42;
constexpr int kUpdateMinor = 43;
constexpr int kServerStarting = 900;

constexpr unsigned int kServerInfoFailedStringId = 178;
constexpr unsigned int kNoServerComputerStringId = 179;
constexpr unsigned int kSecondRootNameStringId = 356;
constexpr unsigned int kLookingForToolboxDataStringId = 10124;
constexpr unsigned int kToolboxDataNotLookedAtStringId = 10126;
constexpr unsigned int kInterruptedWritesStringId = 9763;
constexpr unsigned int kOldContentLeftStringId = 9764;
constexpr unsigned int kOriginalLeftStringId = 9765;
constexpr unsigned int kNewCopyLeftStringId = 9766;
constexpr unsigned int kNewCopyPlacedLeftStringId = 9767;
constexpr unsigned int kCopyMissingStringId = 9768;
constexpr unsigned int kNotAFileStringId = 9791;
// A copy found, whose making was cut short, with what it holds.
constexpr unsigned int kPartCopyLeftStringId = 9792;
constexpr unsigned int kForgetMissingStringId = 9769;
constexpr unsigned int kNotLookedAtStringId = 9770;
// Why a copy was not looked at: no answer in time, the system's reason at a
// place, no process to look with, a look that ended before it told of the
// copy, one that wrote more than any answer, one whose answer could not be
// read.
constexpr unsigned int kNoAnswerStringId = 9777;
constexpr unsigned int kLookFailedStringId = 9778;
constexpr unsigned int kNoLookStringId = 9779;
constexpr unsigned int kLookEndedStringId = 9788;
constexpr unsigned int kLookTooMuchStringId = 9789;
constexpr unsigned int kLookUnreadStringId = 9790;
// An answer that holds bytes that are none of the look's, from where.
constexpr unsigned int kLookStrangeStringId = 10020;
// What a copy holds, as its note knows it: by kind, untouched then touched.
constexpr std::pair<KeptCopyRecord::Kind, std::pair<unsigned int, unsigned int>> kCopyHoldsStringIds[] = {
    {KeptCopyRecord::Kind::OldContent, {9772, 9771}},
    {KeptCopyRecord::Kind::Original, {9774, 9773}},
    {KeptCopyRecord::Kind::NewCopy, {9775, 9776}},
};

constexpr unsigned int kSmallImagesBitmap = 132;
constexpr unsigned int kFileImagesBitmap = 102;
// The framework's masked bitmaps paint their transparent parts in this colour.
const QColor kMaskColour(128, 0, 128);
// Free slots kept behind the file images for the shell icons added later.
constexpr int kShellIconSlots = 54;
constexpr int kOverlayImages = 12;
constexpr int kOverlayIconImage = 23;

// The CAD documents' extensions and their images of bitmap 102.
constexpr std::pair<const char*, int> kCadImages[] = {
    {".tvrasm", 24}, {".tvrprt", 25}, {".tvrdrw", 26}, {".tvrlfp", 27},
    {".tvrdrt", 28}, {".asmdot", 24}, {".prtdot", 25}, {".drwdot", 26},
};
// The short forms count only when the vault says so.
constexpr std::pair<const char*, int> kShortCadImages[] = {
    {".asm", 24}, {".prt", 25}, {".drw", 26}, {".lfp", 27}, {".drt", 28},
};
constexpr std::pair<const char*, int> kFixedImages[] = {{".exe", 29}, {".dwg", 39}, {".dxf", 40}};

// The common extensions whose icons are ready before the first tree shows.
// ".bat" comes twice; the second time the store already knows it.
constexpr const char* kPreloadedExtensions[] = {
    ".txt", ".doc", ".xls",  ".ppt", ".bmp", ".gif", ".jpg", ".jpeg", ".dll", ".kest", ".rtf", ".igs",
    ".log", ".bat", ".com",  ".sys", ".bat", ".qvj", ".pdf", ".ini",  ".wav", ".hlp",  ".cnt", ".cag",
    ".gid", ".bak", ".tmp",  ".asp", ".wri", ".dir", ".pl",  ".tif",  ".tiff", ".cab", ".inf", ".rtl",
    ".bin", ".ins", ".drv",  ".xpr", ".zip", ".ttf", ".fon", ".ico",  ".psd", ".wmf",  ".ani", ".bsc",
    ".h",   ".c",   ".cpp",  ".oca", ".cur", ".scp", ".diz", ".prn",  ".mpg", ".mpeg", ".avi", ".mp3",
    ".mov", ".qt",  ".ra",   ".scr", ".av",  ".snd", ".tlb", ".xml",
};

// Menu 107 without 40017; menu 110 with 40092 and 40093 taking the
// commands of the items they replace.
constexpr unsigned int kDroppedFrom107 = 40017;
constexpr unsigned int kDroppedFrom110[] = {40020, 40050, 40058};
constexpr std::pair<unsigned int, unsigned int> kRenumberedIn110[] = {{40092, 40050}, {40093, 40058}};

// Why the places of a kept copy were not looked at, as the start tells it.
QString whyNotLookedAt(const KeptCopyRecord::Leftover& leftover)
{
    const QString error = qt_error_string(leftover.lookError);
    switch (leftover.unlooked) {
    case KeptCopyRecord::Unlooked::NoAnswer:
        break;
    case KeptCopyRecord::Unlooked::Refused:
        return CKestServerAdminApp::LoadString(kLookFailedStringId).arg(leftover.lookFailedAt, error);
    case KeptCopyRecord::Unlooked::NoProcess:
        return CKestServerAdminApp::LoadString(kNoLookStringId).arg(error);
    case KeptCopyRecord::Unlooked::Ended:
        return CKestServerAdminApp::LoadString(kLookEndedStringId);
    case KeptCopyRecord::Unlooked::TooMuch:
        return CKestServerAdminApp::LoadString(kLookTooMuchStringId);
    case KeptCopyRecord::Unlooked::Unread:
        return CKestServerAdminApp::LoadString(kLookUnreadStringId)
            .arg(leftover.lookError != 0 ? error
                                         : CKestServerAdminApp::LoadString(kLookStrangeStringId)
                                               .arg(leftover.strangeAt)
                                               .arg(leftover.answerBytes));
    }
    return CKestServerAdminApp::LoadString(kNoAnswerStringId).arg(KeptCopyRecord::LookBound() / 1000.0);
}

// A root item of the pages' trees: the first int is 1 and everything up to
// the links is empty.
void prepareRootItem(kestTreeItem& item, const QString& name, qint32 dataId)
{
    // In place: the item owns the nodes of any tree read under it.
    item.ClearFields();
    item.SetName(name);
    item.SetState1(1);
    item.SetLocalText(QString());
    item.SetKind(dataId);
}

} // namespace

QString CKestServerAdminApp::StartupResourceFolder() const
{
    return GetResourceFolder(false);
}

bool CKestServerAdminApp::RunServerStartWait(QWidget* parent)
{
    return WaitForServerStart(
        parent,
        [this](int* ready, int* low, int* high, int* position, int* phase) {
            // A failed question leaves the values as they were: the wait goes
            // on until the server says it is ready or the user gives up.
            int code = 0;
            m_connection.GetServerStartupStatus(*ready, *low, *high, *position, *phase, code);
        },
        m_nServerStartPollMs);
}

bool CKestServerAdminApp::InitInstance()
{
    // Sockets need no start on this system, so nothing can fail before the resources.
    m_pLookbridge = new CLookbridge;
    m_pLookbridge->initSkins(qvSkinApplyMetrics);

    if (!LoadMainResourceLibrary(StartupResourceFolder())) {
        AfxMessageBox(ResourceLoadFailedText(), MB_OK);
        return false;
    }
    TellFailedSettingsSave();
    // The archive re-creates records by class name: every class is known
    // before the first answer is read.
    RegisterRecordClasses();

    if (IsNonEnglishLanguage()) {
        auto* translator = new kestHardCodedStringTranslator;
        translator->AddPair(QStringLiteral("Toolbox References"), LoadString(759));
        translator->AddPair(QStringLiteral("Standard Library References"), LoadString(760));
        translator->AddPair(QStringLiteral("Library Components"), LoadString(761));
        SetTranslator(translator);
    }

    SetKestApp(this);
    // Before anything else asks the user, the login included: a copy an
    // earlier run kept of a user's file may be the user's work at stake.
    ReportInterruptedWrites();
    // The help viewer answers the program, not the window that asked: its
    // replies are heard from here on, so help asked in the About box of a
    // client update or in the login is answered as in the sheet.
    CopyDataListener viewerReplies(helpViewerLauncher_c::kRecordSize, [this](const CopyDataMessage& message) {
        OnCopyData(message.window, message.data);
    });
    viewerReplies.Listen(helpViewerLauncher_c::ReplySocketPath());
    m_bLoggedIn = false;
    MigrateGridLayouts(false);

    QString cadFolder;
    GetCadLanguageFolder(cadFolder);
    m_strHelpFilePath = cadFolder + QStringLiteral("/Morvane.chm");
    if (!PathExists(m_strHelpFilePath))
        m_strHelpFilePath = GetResourceFolder(false) + QStringLiteral("/Morvane.chm");

    m_strSaveInFolder.clear();
    GetSaveInFolder(m_strSaveInFolder);

    m_strTempFolder = qEnvironmentVariable("TEMP");
    if (m_strTempFolder.isEmpty())
        m_strTempFolder = QDir::tempPath();
    // The temp folder is shared with every local user, who could hold the
    // updater's name there; the updater goes to a folder of this user's own.
    m_strUpdaterPath = m_strTempFolder + QStringLiteral("/kestBrenlow-%1/kestUpdater.exe").arg(::geteuid());

    m_nAdminPort = GetAdminPort();
    m_nRequestPort = GetRequestPort();
    m_nDataPort = GetDataPort();
    Socket::SetExchangeTimeout(GetClientExchangeTimeoutSeconds() * 1000);
    ReplyBudget::SetLimit(GetClientReplyBudgetBytes());
    GetDefaultAdminVault(m_strServer);
    GetAdminUserName(m_strAdminUser);
    GetAdminUserPassword(m_strAdminPassword);

    m_adminConnection.Init(m_strServer, m_nAdminPort, m_strAdminUser, m_strAdminPassword, 3);

    bool tested = false;
    bool serverStarting = false;
    const QString serverBefore = m_strServer;

    // Tests the request connection (request 29 into the cached settings);
    // false when a client update was started and the program must end. No
    // other window is up yet, so the contacting window shows from the start
    // and its Cancel gives a silent server up.
    const auto testConnection = [this, &serverStarting]() {
        int code = 0;
        {
            kestContactingServerDialog window(nullptr);
            window.Create();
            // As for every request of the window's thread, a short exchange
            // dispatches nothing; a longer one keeps the window painting.
            QElapsedTimer shown;
            shown.start();
            const Socket::WaiterScope waiting([&window, &shown] {
                return shown.elapsed() >= kestRequestWait::kWindowDelayMs && window.PollCancel() != 0;
            });
            window.setWindowModality(Qt::ApplicationModal);
            window.UpdateProgress(m_strServer, 0, 0, 0);
            window.ShowWindow(SW_SHOW);
            m_connection.GetGlobalSettings(&m_globalSettings, code);
            window.ShowWindow(SW_HIDE);
            window.DestroyWindow();
        }
        if (code == kUpdateMajor || code == kUpdateMinor)
            return RunClientUpdate(1, m_strServer, code == kUpdateMajor ? 1 : 2) != 0;
        if (code == kServerStarting)
            serverStarting = true;
        return true;
    };

    const bool userWasEmpty = m_strAdminUser.isEmpty();
    m_connection.Init(m_strServer, m_nRequestPort, m_nDataPort, m_strAdminUser, m_strAdminPassword, 2, 0);
    if (!userWasEmpty) {
        tested = true;
        if (!testConnection())
            return false;
    }

    if (!DoLogin(userWasEmpty))
        return false;

    if (!tested) {
        m_connection.Init(m_strServer, m_nRequestPort, m_nDataPort, m_strAdminUser, m_strAdminPassword, 2, 0);
        if (!testConnection())
            return false;
    } else if (m_strServer.compare(serverBefore, Qt::CaseInsensitive) != 0) {
        // The login dialog has already pointed both connections at the new server.
        if (!testConnection())
            return false;
    }

    // A cancelled wait goes on all the same: the server information says
    // whether the server can be worked with.
    if (serverStarting)
        RunServerStartWait(nullptr);

    if (!readServerInformation())
        return false;
    SendPendingServerReport();

    kestServerAdminPS sheet(LoadString(kestServerAdminPS::kCaptionStringId));
    m_pSheet = &sheet;
    m_nPageState = 0;

    buildImageLists();
    buildIconStore();
    // The shell's icon of a file of no known type needs no asking here: a
    // type without an icon of its own is told apart by its name.
    loadShellIcons();
    m_overlayIcon = m_imageList2.ExtractIcon(kOverlayIconImage);
    loadMenus();
    m_bitmap119 = LoadResourceBitmap(119);
    m_bitmap118 = LoadResourceBitmap(118);
    m_bitmap167 = LoadResourceBitmap(167);
    m_bitmap168 = LoadResourceBitmap(168);
    prepareTreeItems();

    // The bulk load reads the toolbox data folders while the sheet runs, so
    // they are known before it starts rather than after it closed.
    CollectToolboxDataFolders();
    m_bCtrlKeyDragDrop = GetCtrlKeyDragDrop();
    sheet.DoModal();

    releaseSheetResources();
    m_pSheet = nullptr;
    return false;
}

bool CKestServerAdminApp::readServerInformation()
{
    kestServerInfo info;
    if (m_adminConnection.GetServerInfo(info) != 0) {
        AfxMessageBox(kServerInfoFailedStringId, MB_OK);
        return false;
    }
    if (info.m_ServerComputerName.isEmpty()) {
        AfxMessageBox(kNoServerComputerStringId, MB_OK);
        return false;
    }
    return true;
}

void CKestServerAdminApp::SendPendingServerReport()
{
    // Reports attached by earlier runs: their mail client has long had
    // them. This run's own stay while its composer may still read them.
    CSimpleMapiMailer::RemoveReportsWrittenBefore(
        CSimpleMapiMailer::DefaultReportFolder(),
        QDateTime::currentDateTime().addSecs(-CSimpleMapiMailer::kKeepSentReportSecs));
    qint32 pending = 0;
    if (m_adminConnection.HasPendingEmail(pending) != 0 || pending == 0)
        return;
    CMemFile file(1024);
    if (m_adminConnection.GetServerFile(QStringLiteral("email"), &file) != 0 || file.GetLength() == 0)
        return;
    const QByteArrayView bytes(reinterpret_cast<const char*>(file.GetBuffer()), qsizetype(file.GetLength()));
    QString text;
    try {
        text = AnsiCodePage::toUnicode(bytes).normalized(QString::NormalizationForm_C);
    } catch (const std::bad_alloc&) {
        // A report too large to convert is dropped; the start-up goes on.
        return;
    }
    SendServerReportMail(GetServerReportRecipient(), text);
}

void CKestServerAdminApp::ReportInterruptedWrites()
{
    // The notes go once the user was told, so a program ended while the
    // box is up tells them again. The copies stay; only the user removes
    // them. A copy that cannot be found now is told again at every start
    // until it is found, unless the user lets its note go; one whose
    // places could not be looked at (no answer, the system's refusal), with
    // why, until a start can look at them.
    KeptCopyRecord::Found found = KeptCopyRecord::TakeLeftovers();
    if (found.Leftovers().isEmpty())
        return;
    QStringList lines;
    bool missing = false;
    for (const KeptCopyRecord::Leftover& leftover : found.Leftovers()) {
        missing = missing || leftover.missing;
        // What the copy holds, as its note says.
        const auto holds =
            std::find_if(std::begin(kCopyHoldsStringIds), std::end(kCopyHoldsStringIds),
                         [&leftover](const auto& entry) { return entry.first == leftover.kind; });
        const QString held = LoadString(leftover.touched ? holds->second.second : holds->second.first);
        if (leftover.missing) {
            lines << LoadString(leftover.notAFile ? kNotAFileStringId : kCopyMissingStringId)
                         .arg(leftover.file, leftover.copy, held);
            continue;
        }
        if (leftover.notLookedAt) {
            lines << LoadString(kNotLookedAtStringId)
                         .arg(leftover.file, leftover.copy, held, whyNotLookedAt(leftover));
            continue;
        }
        if (!leftover.touched && leftover.kind != KeptCopyRecord::Kind::NewCopy) {
            // Its making was cut short, and its folders are not on the
            // volumes noted: it is named rather than removed.
            lines << LoadString(kPartCopyLeftStringId).arg(leftover.file, leftover.copy, held);
            continue;
        }
        unsigned int id = kOldContentLeftStringId;
        if (leftover.kind == KeptCopyRecord::Kind::Original)
            id = kOriginalLeftStringId;
        else if (leftover.kind == KeptCopyRecord::Kind::NewCopy)
            id = leftover.touched ? kNewCopyPlacedLeftStringId : kNewCopyLeftStringId;
        lines << LoadString(id).arg(leftover.file, leftover.copy);
    }
    QString text = LoadString(kInterruptedWritesStringId).arg(lines.join(QLatin1Char('\n')));
    if (!missing) {
        AfxMessageBox(text, MB_OK | MB_ICONWARNING);
        found.Forget(false);
        return;
    }
    text = LoadString(kForgetMissingStringId).arg(text);
    found.Forget(AfxMessageBox(text, MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) == IDYES);
}

void CKestServerAdminApp::buildImageLists()
{
    m_imageList1.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0);
    m_imageList1.AddBitmap(kSmallImagesBitmap, kMaskColour);
    m_imageList2.Create(16, 16, ILC_COLOR16 | ILC_MASK, 0, 0);
    m_imageList2.AddBitmap(kFileImagesBitmap, kMaskColour);

    m_nFirstFileImage = m_imageList2.GetImageCount() - 1;
    m_nLastUsedImage = m_nFirstFileImage;
    m_imageList2.SetImageCount(m_nLastUsedImage + 1 + kShellIconSlots);
    m_nLastSlotImage = m_imageList2.GetImageCount() - 1;
    m_imageList2.SetBkColor(QColor());
    for (int overlay = 1; overlay <= kOverlayImages; ++overlay)
        m_imageList2.SetOverlayImage(overlay, overlay);
}

void CKestServerAdminApp::buildIconStore()
{
    delete m_pIconStore;
    m_pIconStore = new kestIconStore(4999);
    for (const auto& [extension, image] : kCadImages)
        m_pIconStore->SetIndex(QLatin1String(extension), image);
    // The archive form appends the toolbox lists to what a record holds, so
    // the answer goes into a fresh record; the cache takes it when it came whole.
    kestGlobalSettings settings;
    if (m_adminConnection.GetGlobalSettings(settings) == 0)
        m_globalSettings = settings;
    if (m_globalSettings.m_RecognizeShortExtensionsAsQV != 0)
        for (const auto& [extension, image] : kShortCadImages)
            m_pIconStore->SetIndex(QLatin1String(extension), image);
    for (const auto& [extension, image] : kFixedImages)
        m_pIconStore->SetIndex(QLatin1String(extension), image);
}

void CKestServerAdminApp::loadShellIcons()
{
    for (const char* extension : kPreloadedExtensions) {
        int image = 0, selected = 0;
        GetFileIconIndex(QLatin1String(extension), QLatin1String(extension), image, selected, 0);
    }
}

void CKestServerAdminApp::loadMenus()
{
    // In the order of the members: 107, 106, 103, -, -, 110, 111, -, -.
    m_menus[2].LoadMenu(103);
    m_menus[1].LoadMenu(106);
    m_menus[0].LoadMenu(107);
    m_menus[0].DeleteMenu(kDroppedFrom107, MF_BYCOMMAND);
    m_menu131.LoadMenu(131);
    m_menu161.LoadMenu(161);
    m_menu172.LoadMenu(172);
    CMenu& menu110 = m_menus[5];
    menu110.LoadMenu(110);
    for (unsigned int command : kDroppedFrom110)
        menu110.DeleteMenu(command, MF_BYCOMMAND);
    for (const auto& [item, command] : kRenumberedIn110)
        menu110.ModifyMenu(item, MF_BYCOMMAND, command, menu110.GetMenuString(item, MF_BYCOMMAND));
    HeaderMenu().LoadMenu(111);
}

void CKestServerAdminApp::prepareTreeItems()
{
    prepareRootItem(m_secondRootItem, LoadString(kSecondRootNameStringId), kSecondRootId);
    prepareRootItem(m_vaultRootItem, QString(), kVaultRootId);
}

void CKestServerAdminApp::releaseSheetResources()
{
    m_menu131.DestroyMenu();
    m_menu161.DestroyMenu();
    m_menu172.DestroyMenu();
    m_imageList1.DeleteImageList();
    m_imageList2.DeleteImageList();
}

void CKestServerAdminApp::CollectToolboxDataFolders()
{
    const QStringList folders = m_globalSettings.m_ToolboxFolders;
    if (folders.size() == m_globalSettings.m_ToolboxProjects.size())
        return;
    // Folders are the server's texts: only what the path map turns into a
    // local folder is looked at; the rest lie on the server's machine. The
    // map follows links and the walk goes ten levels down, off the window's
    // thread: a volume that does not answer holds the start only until the
    // user gives the look up.
    const auto found = std::make_shared<QStringList>();
    const QList<kestServerPathMapping> mappings = kestServerPathMap::Mappings();
    if (kestLookWait::RunOffThread(
            LoadString(kLookingForToolboxDataStringId), nullptr, [found, folders, mappings] {
                for (const QString& folder : folders) {
                    const std::optional<QString> local = kestServerPathMap::ToLocalPath(folder, mappings);
                    if (local && QFileInfo(*local).isDir() && IsToolboxDataFolder(*local))
                        found->append(folder.toLower());
                }
            })) {
        m_toolboxDataFolders = *found;
        return;
    }
    // The program starts all the same; the user learns what the bulk load
    // cannot tell apart until the next start.
    MsgWarning(nullptr, LoadString(kToolboxDataNotLookedAtStringId).arg(folders.join(QLatin1Char('\n'))));
}
