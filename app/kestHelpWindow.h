#pragma once
// The program's own help window: one window that shows the shipped help
// pages, follows their links, goes back and forward, finds a word on the
// page and leads to the contents page. It belongs to the window the user is
// in, so a modal dialog does not lock the user out of its own help.

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QTextBrowser;

class kestHelpWindow : public QWidget
{
    Q_OBJECT
public:
    // String ids of the window's texts.
    static constexpr unsigned int kMissingPageText = 8201;
    static constexpr unsigned int kTitleText = 8202;
    static constexpr unsigned int kBackText = 8203;
    static constexpr unsigned int kForwardText = 8204;
    static constexpr unsigned int kContentsText = 8205;
    static constexpr unsigned int kFindText = 8206;

    // A text of the window from the program's main set: the window opens
    // from dialogs that make another set current for their own templates
    // (the network browse makes the UI-utility set current), whose ids mean
    // other things.
    static QString Text(unsigned int id);

    // The window in use, made (or moved to the window the user is in) on demand.
    static kestHelpWindow& Instance();
    // The window if one is open, for tests.
    static kestHelpWindow* Current();

    // The size the window opens at where the screen has room for it.
    static constexpr QSize kOpeningSize{640, 560};

    // Where the window opens (its geometry, the decorations of width frame
    // around it): kOpeningSize, shrunk to what the screen's available area
    // holds, centred over the window the user is in (the area's centre when
    // over is empty) and moved inside the area, decorations and all.
    static QRect Placement(const QRect& available, const QRect& over, const QMargins& frame);

    // Opens the window on the page; a window that opens (rather than one
    // already up) is placed on the screen of the program's main window.
    void ShowPage(const QUrl& page);
    QUrl CurrentPage() const;
    QTextBrowser* Browser() const { return m_pBrowser; }

protected:
    // Escape closes the window, as it closes the program's dialogs.
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit kestHelpWindow(QWidget* owner);
    void findNext();
    void placeOnScreen();

    QTextBrowser* m_pBrowser = nullptr;
    QLineEdit* m_pFind = nullptr;
    QUrl m_contents;
    static QPointer<kestHelpWindow> s_window;
};
