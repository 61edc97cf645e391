#pragma once
// The program's own help window: one window that shows the shipped help
// pages, follows their links, goes back and forward, finds a word on the
// page and leads to the contents page. It belongs to the window the user is
// in, so a modal dialog does not lock the user out of its own help.

#include <QPointer>
#include <QUrl>
#include <QWidget>

class QLineEdit;
class QTextBrowser;

class kestHelpWindow : public QWidget
{
    Q_OBJECT
public:
    // String ids of the window's texts.
    static constexpr unsigned int kMissingPageText = 794;
    static constexpr unsigned int kTitleText = 795;
    static constexpr unsigned int kBackText = 796;
    static constexpr unsigned int kForwardText = 797;
    static constexpr unsigned int kContentsText = 798;
    static constexpr unsigned int kFindText = 799;

    // The window in use, made (or moved to the window the user is in) on demand.
    static kestHelpWindow& Instance();
    // The window if one is open, for tests.
    static kestHelpWindow* Current();

    void ShowPage(const QUrl& page);
    QUrl CurrentPage() const;
    QTextBrowser* Browser() const { return m_pBrowser; }

private:
    explicit kestHelpWindow(QWidget* owner);
    void findNext();

    QTextBrowser* m_pBrowser = nullptr;
    QLineEdit* m_pFind = nullptr;
    QUrl m_contents;
    static QPointer<kestHelpWindow> s_window;
};
