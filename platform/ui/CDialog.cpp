#include "platform/ui/CDialog.h"

#include "platform/DebugOutput.h"
#include "platform/ResourceSet.h"

#include <QAbstractButton>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QUiLoader>
#include <QVBoxLayout>

namespace {

QHash<QString, TemplateWidgetFactory>& templateClasses()
{
    static QHash<QString, TemplateWidgetFactory> classes;
    return classes;
}

// Templates drawn as dialogs load as a plain client area: a QDialog inside
// the window would take Enter and Escape for itself.
class TemplateLoader : public QUiLoader
{
public:
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (className == QLatin1String("QDialog") && !m_topDone) {
            m_topDone = true;
            auto* area = new QWidget(parent);
            area->setObjectName(name);
            return area;
        }
        m_topDone = true;
        if (const auto own = templateClasses().constFind(className); own != templateClasses().constEnd()) {
            QWidget* widget = (*own)(parent);
            widget->setObjectName(name);
            return widget;
        }
        return QUiLoader::createWidget(className, parent, name);
    }

private:
    bool m_topDone = false;
};

} // namespace

void RegisterTemplateWidgetClass(const QString& className, TemplateWidgetFactory factory)
{
    templateClasses().insert(className, std::move(factory));
}

QWidget* FindDlgItem(const QWidget* root, int id)
{
    if (!root)
        return nullptr;
    return root->findChild<QWidget*>(QString::number(id));
}

CDialog::CDialog(unsigned int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId)
{
    OnCommand(1, [this] { OnOK(); });
    OnCommand(2, [this] { OnCancel(); });
    // A template's Help button answers as F1 does, unless the dialog takes
    // the command itself.
    OnCommand(9, [this] { OnHelpInfo(); });
}

CDialog::~CDialog() = default;

bool CDialog::LoadTemplate()
{
    if (m_content || m_templateId == 0)
        return true;
    const QString name = QStringLiteral("%1.ui").arg(m_templateId);
    const QString path = m_strTemplateRoot.isEmpty() ? ResourceSet::Find(QStringLiteral("dialogs"), name)
                                                     : ResourceSet::Find(m_strTemplateRoot, QStringLiteral("dialogs"), name);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        OutputDebugString(QStringLiteral("Dialog template %1 is missing").arg(m_templateId));
        return false;
    }
    TemplateLoader loader;
    QWidget* content = loader.load(&file, this);
    if (!content) {
        OutputDebugString(QStringLiteral("Dialog template %1: %2").arg(m_templateId).arg(loader.errorString()));
        return false;
    }
    // The template's own window becomes the client area of this one.
    content->setWindowFlags(Qt::Widget);
    if (!layout()) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
    }
    layout()->addWidget(content);
    if (!content->windowTitle().isEmpty())
        setWindowTitle(content->windowTitle());
    resize(content->size().expandedTo(minimumSizeHint()));
    m_content = content;
    wireButtons();
    return true;
}

void CDialog::wireButtons()
{
    const QList<QAbstractButton*> buttons = m_content->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        bool numbered = false;
        const unsigned int id = button->objectName().toUInt(&numbered);
        if (!numbered)
            continue;
        if (auto* push = qobject_cast<QPushButton*>(button))
            push->setDefault(id == 1);
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCmdMsg(id); });
    }
}

int CDialog::DoModal()
{
    if (m_created)
        DestroyWindow();
    if (!LoadTemplate())
        return -1;
    m_created = true;
    setResult(0);
    m_endedInInitDialog = false;
    m_inInitDialog = true;
    OnInitDialog();
    m_inInitDialog = false;
    if (m_endedInInitDialog) {
        m_created = false;
        return QDialog::result();
    }
    const int result = exec();
    m_created = false;
    return result;
}

bool CDialog::Create(QWidget* parent)
{
    if (parent)
        setParent(parent, windowFlags() | Qt::Dialog);
    if (m_created)
        return true;
    if (!LoadTemplate())
        return false;
    m_created = true;
    OnInitDialog();
    return true;
}

void CDialog::DestroyWindow()
{
    hide();
    if (m_content) {
        delete m_content;
        m_content = nullptr;
    }
    m_created = false;
}

void CDialog::ShowWindow(int command)
{
    setVisible(command != SW_HIDE);
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(1);
}

void CDialog::OnCancel()
{
    EndDialog(2);
}

bool CDialog::OnHelpInfo()
{
    return false;
}

void CDialog::EndDialog(int result)
{
    if (m_inInitDialog)
        m_endedInInitDialog = true;
    done(result);
}

void CDialog::accept()
{
    OnCmdMsg(1);
}

void CDialog::reject()
{
    OnCmdMsg(2);
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnHelpInfo();
        return;
    }
    QDialog::keyPressEvent(event);
}

QWidget* CDialog::GetDlgItem(int id) const
{
    return FindDlgItem(this, id);
}

unsigned int CDialog::IsDlgButtonChecked(int id) const
{
    auto* button = GetDlgItemAs<QAbstractButton>(id);
    return button && button->isChecked() ? 1 : 0;
}

void CDialog::CheckDlgButton(int id, unsigned int check)
{
    if (auto* button = GetDlgItemAs<QAbstractButton>(id))
        button->setChecked(check != 0);
}

QString CDialog::GetDlgItemText(int id) const
{
    QString text;
    CDataExchange dx(const_cast<CDialog*>(this), true);
    DDX_Text(&dx, id, text);
    return text;
}

void CDialog::SetDlgItemText(int id, const QString& text)
{
    CDataExchange dx(this, false);
    QString value = text;
    DDX_Text(&dx, id, value);
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CDataExchangeFailure&) {
        return false;
    }
    return true;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

void CDialog::PostCommand(unsigned int id)
{
    QMetaObject::invokeMethod(this, [this, id] { OnCmdMsg(id); }, Qt::QueuedConnection);
}
