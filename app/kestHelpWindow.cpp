/*
 * Keeps one help window for the process in a guarded pointer that reads null once the window,
 * deleted on close, is gone. Instance makes the window again whenever the window the user is in
 * changes. ShowPage loads a page, remembers the index page beside it as the contents, and places
 * the window only when it is not yet shown. Placement depends only on its arguments.
 */
#include "app/kestHelpWindow.h"

#include "app/CKestServerAdminApp.h"
#include "app/ResourceLibrary.h"
#include "platform/ResourceSet.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

QPointer<kestHelpWindow> kestHelpWindow::s_window;

kestHelpWindow& kestHelpWindow::Instance()
{
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    // While the help window itself is active, its present owner is kept, so focusing it never
    // makes it its own parent.
    if (s_window && owner == s_window.data())
        owner = s_window->parentWidget();
    // A window with another owner is deleted rather than moved; the guarded pointer then reads
    // null, and a new window is made for the new owner.
    if (s_window && s_window->parentWidget() != owner)
        delete s_window.data();
    if (!s_window)
        s_window = new kestHelpWindow(owner);
    return *s_window;
}

QString kestHelpWindow::Text(unsigned int id)
{
    const QString text = ResourceSet::LoadString(MainResourceRoot(), id);
    // An id missing from the main set falls back to the application's own strings.
    return text.isEmpty() ? CKestServerAdminApp::LoadString(id) : text;
}

kestHelpWindow* kestHelpWindow::Current()
{
    return s_window.data();
}

kestHelpWindow::kestHelpWindow(QWidget* owner)
    : QWidget(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(Text(kTitleText));

    auto* back = new QPushButton(Text(kBackText), this);
    auto* forward = new QPushButton(Text(kForwardText), this);
    auto* contents = new QPushButton(Text(kContentsText), this);
    m_pFind = new QLineEdit(this);
    m_pFind->setPlaceholderText(Text(kFindText));
    m_pFind->setClearButtonEnabled(true);
    m_pBrowser = new QTextBrowser(this);
    m_pBrowser->setOpenExternalLinks(true);
    back->setObjectName(QStringLiteral("back"));
    forward->setObjectName(QStringLiteral("forward"));
    contents->setObjectName(QStringLiteral("contents"));
    m_pFind->setObjectName(QStringLiteral("find"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(contents);
    bar->addStretch();
    bar->addWidget(m_pFind);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_pBrowser);
    resize(kOpeningSize);

    back->setEnabled(false);
    forward->setEnabled(false);
    connect(m_pBrowser, &QTextBrowser::backwardAvailable, back, &QWidget::setEnabled);
    connect(m_pBrowser, &QTextBrowser::forwardAvailable, forward, &QWidget::setEnabled);
    connect(back, &QPushButton::clicked, m_pBrowser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, m_pBrowser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, [this] {
        if (m_contents.isValid())
            m_pBrowser->setSource(m_contents);
    });
    connect(m_pFind, &QLineEdit::returnPressed, this, &kestHelpWindow::findNext);
}

void kestHelpWindow::ShowPage(const QUrl& page)
{
    // The contents page is index.htm in the folder of the page shown: /x/help/a.htm gives
    // /x/help/index.htm.
    m_contents = QUrl::fromLocalFile(QFileInfo(page.toLocalFile()).absolutePath() + QStringLiteral("/index.htm"));
    m_pBrowser->setSource(page);
    // A window already up keeps the place the user moved it to.
    if (!isVisible())
        placeOnScreen();
    show();
    raise();
    activateWindow();
}

QRect kestHelpWindow::Placement(const QRect& available, const QRect& over, const QMargins& frame)
{
    const QRect room = available.marginsRemoved(frame);
    // The room is taken as at least 1×1, so the size never drops to zero even when the frame
    // margins use up the whole area.
    const QSize size = kOpeningSize.boundedTo(room.size().expandedTo(QSize(1, 1)));
    const QRect centre = over.isEmpty() ? room : over;
    // With room at 0,0 of size 1920×1040 and over at 100,100 of size 800×600, the size stays
    // 640×560, left is 100+(800-640)/2=180 and top is 100+(600-560)/2=120.
    const int left = centre.left() + (centre.width() - size.width()) / 2;
    const int top = centre.top() + (centre.height() - size.height()) / 2;
    // Clamped so the whole window stays inside the room; room.left()+room.width()-size.width() is
    // the rightmost left edge that still fits.
    return QRect(qBound(room.left(), left, room.left() + room.width() - size.width()),
                 qBound(room.top(), top, room.top() + room.height() - size.height()), size.width(), size.height());
}

void kestHelpWindow::placeOnScreen()
{
    // The window the user is in, and the program's main window: the
    // top-level window its owners lead up to.
    QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    QWidget* main = over;
    while (main && main->parentWidget())
        main = main->parentWidget()->window();
    const QScreen* screen = main ? main->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The window system adds the same decorations to this window as to the
    // one it opens from; before its first show it cannot say which.
    QMargins frame;
    if (over) {
        const QRect inner = over->geometry();
        const QRect outer = over->frameGeometry();
        // Each margin is how far the owner's frame reaches past its inner area on that side.
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    // A hidden owner's place says nothing about the screen, so the window is then centred on the
    // area.
    const QRect shown = over && over->isVisible() ? over->frameGeometry() : QRect();
    setGeometry(Placement(screen->availableGeometry(), shown, frame));
}

void kestHelpWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape with any modifier held goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QUrl kestHelpWindow::CurrentPage() const
{
    return m_pBrowser->source();
}

void kestHelpWindow::findNext()
{
    const QString word = m_pFind->text();
    if (word.isEmpty())
        return;
    // From the top again once the last match is passed.
    if (!m_pBrowser->find(word)) {
        // find searches forward from the cursor, so the search is run once more from the start.
        m_pBrowser->moveCursor(QTextCursor::Start);
        m_pBrowser->find(word);
    }
}
