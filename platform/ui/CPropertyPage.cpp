#include "platform/ui/CPropertyPage.h"

#include "platform/ResourceSet.h"
#include "platform/ui/CPropertySheet.h"

#include <QFile>
#include <QKeyEvent>
#include <QXmlStreamReader>

namespace {

// The title of a template's top-level window, read without building it: the
// sheet names every tab before it builds the pages behind them.
QString templateTitle(unsigned int templateId)
{
    if (templateId == 0)
        return QString();
    QFile file(ResourceSet::Find(QStringLiteral("dialogs"), QStringLiteral("%1.ui").arg(templateId)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(&file);
    int widgetDepth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("widget")) {
            // Only the properties of the outermost widget name the window.
            if (++widgetDepth > 1)
                return QString();
        } else if (xml.isStartElement() && widgetDepth == 1 && xml.name() == QLatin1String("property") &&
                   xml.attributes().value(QLatin1String("name")) == QLatin1String("windowTitle")) {
            while (xml.readNextStartElement())
                if (xml.name() == QLatin1String("string"))
                    return xml.readElementText();
            return QString();
        }
    }
    return QString();
}

} // namespace

CPropertyPage::CPropertyPage(unsigned int templateId, unsigned int captionId)
    : CDialog(templateId), m_captionId(captionId)
{
    setWindowFlags(Qt::Widget);
    // Buttons 1 and 2 of a page are its own; the sheet's OK and Cancel are apart.
    OnCommand(1, [] {});
    OnCommand(2, [] {});
}

bool CPropertyPage::CreatePage(CPropertySheet* sheet, QWidget* parent)
{
    m_sheet = sheet;
    setParent(parent, Qt::Widget);
    if (IsCreated())
        return true;
    return CDialog::Create(nullptr);
}

bool CPropertyPage::OnSetActive()
{
    return true;
}

bool CPropertyPage::OnKillActive()
{
    return UpdateData(true);
}

bool CPropertyPage::OnQueryCancel()
{
    return true;
}

void CPropertyPage::OnOK()
{
    m_bModified = false;
}

void CPropertyPage::OnCancel()
{
}

bool CPropertyPage::OnApply()
{
    OnOK();
    return true;
}

void CPropertyPage::SetModified(bool changed)
{
    m_bModified = changed;
    if (m_sheet)
        m_sheet->PageModified();
}

QString CPropertyPage::GetCaption() const
{
    if (m_captionId != 0)
        return ResourceSet::LoadString(m_captionId);
    if (!IsCreated() && windowTitle().isEmpty())
        return templateTitle(GetTemplateId());
    return windowTitle();
}

void CPropertyPage::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the sheet, as Escape does to any window holding a dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    CDialog::keyPressEvent(event);
}
