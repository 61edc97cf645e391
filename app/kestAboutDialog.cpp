/*
 * Builds the about dialog from its template. DoDataExchange binds the labels, button and texts,
 * and OnInitDialog sets the update status from the application's update mode. fillVersions then
 * asks the server for its version, which may turn an update offer on or off again. The offer's
 * kind is kept in m_nUpdateKind, and the update button turns it into m_bUpdateRequested before
 * closing with IDOK. The picture is drawn again, with white left unpainted, on every paint.
 */
#include "app/kestAboutDialog.h"

#include "app/CKestServerAdminApp.h"
#include "platform/MessageBox.h"
#include "platform/ResourceSet.h"
#include "platform/ui/ResourceBitmap.h"
#include "protocol/ClientVersion.h"

#include <QBitmap>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr unsigned int kUpdateRequiredText = 482;
constexpr unsigned int kUpdateCaption = 483;
constexpr unsigned int kUpdateBlockedText = 484;
constexpr unsigned int kUpToDateText = 485;
constexpr unsigned int kVersionNotCheckedText = 792;
constexpr unsigned int kServerNewerText = 730;

} // namespace

void DrawTransparentBitmap(QWidget* window, unsigned int bitmapId, const QColor& transparent, int x, int y)
{
    if (!window)
        return;
    QPixmap bitmap = LoadResourceBitmap(bitmapId);
    if (bitmap.isNull())
        return;
    // Pixels of exactly the transparent colour are masked out, so drawPixmap leaves the background
    // showing there.
    bitmap.setMask(bitmap.createMaskFromColor(transparent, Qt::MaskInColor));
    QPainter painter(window);
    painter.drawPixmap(x, y, bitmap);
}

kestAboutDialog::kestAboutDialog(QWidget* parent) : CDialog(IDD, parent)
{
    // 1068 is the control bound to m_pUpdateButton below.
    OnCommand(1068, [this] { OnUpdate(); });
}

void kestAboutDialog::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, 1396, m_pServerVersion);
    DDX_Control(pDX, 1397, m_pServerBuild);
    DDX_Control(pDX, 1424, m_pUpdateLabel);
    DDX_Control(pDX, 1068, m_pUpdateButton);
    DDX_Text(pDX, 1012, m_strClientVersion);
    DDX_Text(pDX, 1013, m_strClientBuild);
    DDX_Text(pDX, 1010, m_strText1010);
    DDX_Text(pDX, 1425, m_strUpdateStatus);
}

void kestAboutDialog::showUpdateControls()
{
    if (m_pUpdateLabel)
        m_pUpdateLabel->show();
    if (m_pUpdateButton)
        m_pUpdateButton->setEnabled(true);
}

void kestAboutDialog::hideUpdateControls()
{
    if (m_pUpdateButton)
        m_pUpdateButton->setEnabled(false);
    if (m_pUpdateLabel)
        m_pUpdateLabel->hide();
    m_nUpdateKind = kNoUpdate;
}

bool kestAboutDialog::OnInitDialog()
{
    m_bUpdateRequested = 0;
    m_nUpdateKind = kNoUpdate;
    CDialog::OnInitDialog();

    // Mode 2 shows the blocked text with the controls hidden, and mode 1 shows the required text
    // with the button enabled and the major kind. Any other mode starts with the up-to-date text,
    // which fillVersions may still replace.
    switch (KestApp()->m_nUpdateMode) {
    case 2:
        m_strUpdateStatus = CKestServerAdminApp::LoadString(kUpdateBlockedText);
        hideUpdateControls();
        break;
    case 1:
        m_strUpdateStatus = CKestServerAdminApp::LoadString(kUpdateRequiredText);
        showUpdateControls();
        m_nUpdateKind = kMajorUpdate;
        break;
    default:
        m_strUpdateStatus = CKestServerAdminApp::LoadString(kUpToDateText);
        hideUpdateControls();
        break;
    }
    UpdateData(false);

    if (m_bOpenForUpdate)
        setWindowTitle(CKestServerAdminApp::LoadString(kUpdateCaption));

    fillVersions();
    // This sends the status text as fillVersions left it; the exchange above had shown the mode's
    // text before the server was asked.
    UpdateData(false);
    return true;
}

void kestAboutDialog::fillVersions()
{
    const quint32 client = GetClientVersion();
    // The build text is filled only when the version text could be formatted.
    if (FormatClientVersionText(m_strClientVersion))
        GetBuildNumberText(client, m_strClientBuild);

    // Newest question first; an older server answers only the older ones.
    kestConnection& connection = KestApp()->m_connection;
    int infoVersion = 0;
    int extra = 0;
    int code = 0;
    QString infoName;
    QString infoBuild;
    connection.GetServerVersionInfo(kClientKind, infoVersion, infoName, infoBuild, extra, code);
    // A zero version counts as no answer even with code 0, so the older question is asked next.
    const bool infoAccepted = code == 0 && infoVersion != 0;

    int exVersion = 0;
    QString exServicePack;
    bool exAccepted = false;
    bool oldAsked = false;
    int oldVersion = 0;
    int oldCode = 0;
    if (!infoAccepted) {
        connection.GetServerVersionEx(kClientKind, exVersion, extra, exServicePack, code);
        exAccepted = code == 0 && exVersion != 0;
        if (!exAccepted) {
            oldAsked = true;
            connection.GetServerVersion(kClientKind, oldVersion, oldCode);
        }
    }
    // A nonzero first answer is used even when its code was not 0. Otherwise the second answer is
    // used when accepted, else the oldest question's value, which stays 0 when that question was
    // not asked.
    const quint32 server = quint32(infoVersion != 0 ? infoVersion : exAccepted ? exVersion : oldVersion);

    QString serverVersion;
    QString serverBuild;
    // Names the server sent win; otherwise the number is formatted here, with the service pack
    // from the second question when it was asked.
    if (!infoName.isEmpty() && !infoBuild.isEmpty()) {
        serverVersion = infoName;
        serverBuild = infoBuild;
    } else if (QString formatted; FormatVersionText(server, formatted, exServicePack)) {
        serverVersion = formatted;
        GetBuildNumberText(server, serverBuild);
    }
    if (m_pServerVersion)
        m_pServerVersion->setText(serverVersion);
    if (m_pServerBuild)
        m_pServerBuild->setText(serverBuild);

    // Only mode 0 lets a newer server turn the offer on, as a minor update; a server answer of 0
    // never does, since the versions compare as unsigned numbers.
    if (KestApp()->m_nUpdateMode == 0 && client < server) {
        m_strUpdateStatus = CKestServerAdminApp::LoadString(kServerNewerText);
        showUpdateControls();
        m_nUpdateKind = kMinorUpdate;
    }
    // A server that cannot even say its oldest version is not offered as a
    // source, and this program is not called up to date against it.
    if (oldAsked && oldCode != 0) {
        // This also sets the kind back to none, undoing a minor offer made just above.
        hideUpdateControls();
        if (KestApp()->m_nUpdateMode == 0)
            m_strUpdateStatus = CKestServerAdminApp::LoadString(kVersionNotCheckedText);
    }
}

void kestAboutDialog::OnUpdate()
{
    // With kind none the dialog still closes with IDOK, but nothing is requested.
    m_bUpdateRequested = m_nUpdateKind != kNoUpdate;
    EndDialog(IDOK);
}

bool kestAboutDialog::OnHelpInfo()
{
    KestApp()->ShowHelp(kHelpId);
    return true;
}

void kestAboutDialog::paintEvent(QPaintEvent* event)
{
    CDialog::paintEvent(event);
    // Drawn after the base paint so the dialog's background does not cover it.
    DrawTransparentBitmap(this, kPictureBitmap, Qt::white, 25, 10);
}
