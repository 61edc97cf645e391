#include "platform/ui/CDialog.h"

#include "platform/DebugOutput.h"
#include "platform/ResourceSet.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QUiLoader>
#include <QVBoxLayout>
#include <QXmlStreamReader>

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
    // The form builder goes on with a layout it could not make as if it were
    // there and crashes, so a damaged template gets a stand-in here and is
    // refused once loaded.
    QLayout* createLayout(const QString& className, QObject* parent, const QString& name) override
    {
        if (QLayout* layout = QUiLoader::createLayout(className, parent, name))
            return layout;
        if (m_problem.isEmpty())
            m_problem = QStringLiteral("unknown layout class %1").arg(className);
        return QUiLoader::createLayout(QStringLiteral("QVBoxLayout"), parent, name);
    }
    const QString& problem() const { return m_problem; }

private:
    bool m_topDone = false;
    QString m_problem;
};

// QFormLayout refuses a second control for a cell already taken (and a cell
// outside its two columns), and the form builder then loses the item it made
// for it; it reads a row it cannot read as row 0. A template whose form puts
// a control anywhere but one free cell of its own is refused whole. Empty
// when none does.
QString badFormCell(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    struct Layout
    {
        bool form = false;
        QSet<QPair<int, int>> cells;
    };
    QList<Layout> open;
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("layout") && !open.isEmpty()) {
            open.removeLast();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("layout")) {
            Layout layout;
            layout.form = attributes.value(QLatin1String("class")) == QLatin1String("QFormLayout");
            open.append(layout);
            continue;
        }
        if (xml.name() != QLatin1String("item") || open.isEmpty() || !open.last().form)
            continue;
        // Rows far beyond any dialog's would only make the form huge.
        constexpr int kMaxRow = 1000;
        bool rowRead = false;
        bool columnRead = false;
        const int row = attributes.value(QLatin1String("row")).toInt(&rowRead);
        const int column = attributes.value(QLatin1String("column")).toInt(&columnRead);
        const QStringView colspan = attributes.value(QLatin1String("colspan"));
        bool spanRead = colspan.isEmpty();
        const int span = spanRead ? 1 : colspan.toInt(&spanRead);
        if (!rowRead || !columnRead || !spanRead || row < 0 || row >= kMaxRow || column < 0 || column > 1 ||
            span < 1 || column + span > 2)
            return QStringLiteral("a control outside the cells of a form");
        for (int c = column; c < column + span; ++c) {
            if (open.last().cells.contains({row, c}))
                return QStringLiteral("two controls in cell %1, %2 of a form").arg(row).arg(c);
            open.last().cells.insert({row, c});
        }
    }
    return QString();
}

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
    const QByteArray bytes = file.readAll();
    if (const QString taken = badFormCell(bytes); !taken.isEmpty()) {
        OutputDebugString(QStringLiteral("Dialog template %1: %2").arg(m_templateId).arg(taken));
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    TemplateLoader loader;
    QWidget* content = loader.load(&buffer, this);
    if (!content || !loader.problem().isEmpty()) {
        OutputDebugString(QStringLiteral("Dialog template %1: %2")
                              .arg(m_templateId)
                              .arg(content ? loader.problem() : loader.errorString()));
        delete content;
        return false;
    }
    // A label shows what it is given as it stands: a name from a share or
    // the server may look like markup, and markup would make the label
    // follow links and read the files its tags name.
    for (QLabel* label : content->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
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
    m_ended = false;
    OnInitDialog();
    if (m_ended) {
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
    m_ended = false;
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

void CDialog::done(int result)
{
    m_ended = true;
    QDialog::done(result);
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnHelpInfo();
        return;
    }
    // A dialog shown as part of another window (a page behind a tab) has no
    // Cancel of its own: Escape goes on to the window that holds it, which
    // ends with its own Cancel answer. Ending the page would only hide it
    // and leave a blank where it stood.
    if (!isWindow() && event->matches(QKeySequence::Cancel)) {
        event->ignore();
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

void ReplaceStandIn(QWidget* standIn, QWidget* control)
{
    if (!standIn || !control)
        return;
    if (QWidget* parent = standIn->parentWidget(); parent && parent->layout())
        delete parent->layout()->replaceWidget(standIn, control, Qt::FindChildrenRecursively);
    // The toolkit orders only controls that take the focus.
    standIn->setFocusPolicy(Qt::TabFocus);
    const Qt::FocusPolicy policy = control->focusPolicy();
    if (policy == Qt::NoFocus)
        control->setFocusPolicy(Qt::TabFocus);
    QWidget::setTabOrder(standIn, control);
    control->setFocusPolicy(policy);
    control->setObjectName(standIn->objectName());
    standIn->setObjectName(QString());
    delete standIn;
}
