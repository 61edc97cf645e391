#pragma once
// What the administration pages that edit and save share: the modified flag
// mirrored by the Save button, the leave question before the page is left,
// the sheet cancelled or closed (also by Escape), help by the page's
// template id, Save that loads again on success, filling a list control with
// one row per name, and small control helpers by id. A settings page also
// loads its settings each time it comes to the front and shows the
// logged-in name.
//
// Every page moves through one set of states: loading, loaded, offline and
// saving. A page reads the vault in ReadPage and reports each read through
// ReadResult; when a read it cannot do without failed the page is
// offline: it says so above its controls, its controls and commands are
// refused except Close and Help, Save and the leave question's Yes write
// nothing, and the next activation (or Read again) reads it whole once more.
// So a page never sends back a list or a setting it could not read.
//
// Not every read is one the page cannot do without. Each page declares its
// reads once (DeclareReads): the request, the words of its failure box and
// whether the page goes on without it. A read the page goes on without
// leaves only the controls it fills unavailable (greyed, with a note in the
// banner) and the page's save leaves what they hold unwritten (WasRead). A
// read whose failure means the server is gone takes the page offline
// whatever its declaration.

#include "platform/ui/CPropertyPage.h"

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <initializer_list>

class CMenu;
class QAbstractItemView;
class QFrame;
class kestCListCtrl;

class kestAdminPageBase : public CPropertyPage
{
    Q_OBJECT
public:
    enum class PageState
    {
        Loading,
        Loaded,
        // The last load failed: nothing the page shows is the vault's.
        Offline,
        Saving
    };
    // The banner of an offline page and its Read again button.
    static constexpr int kOfflineBannerId = 9250;
    static constexpr int kReadAgainButtonId = 9251;
    // The characters a combo box of a page is sized for, whatever it holds.
    static constexpr int kComboContentsLength = 24;

    // What a failed read of the load does to the page.
    enum class ReadNeed
    {
        // The page's save would write what it fills, or nothing on the page
        // means anything without it: the page goes offline.
        Required,
        // The page goes on; what the read fills is unavailable and unwritten.
        Optional,
    };
    // How a failed read is told.
    enum class ReadBox
    {
        // The server-error box with the reply code and the context string.
        ServerError,
        // A warning with the context string alone.
        Plain,
        // Nothing: the page has told the failure in words of its own.
        Told,
    };
    struct PageRead
    {
        int request;
        unsigned int contextId;
        ReadNeed need;
        // The controls only this read fills.
        QList<int> fills;
        ReadBox box = ReadBox::ServerError;
        // The banner's words for what the page cannot do without this read,
        // listed with those of every other read missing (0: what is greyed
        // is not available). A read whose controls are hidden rather than
        // greyed needs them.
        unsigned int bannerId = 0;
    };
    const QList<PageRead>& DeclaredReads() const { return m_reads; }
    // True unless the declared read failed in the last load.
    bool WasRead(int request) const { return !m_unavailableReads.contains(request); }
    // The controls left unavailable by the last load.
    QList<int> UnavailableControls() const;

    PageState GetPageState() const { return m_state; }
    bool IsOffline() const { return m_state == PageState::Offline; }

    // Reads the page whole: loaded when every read succeeded, else offline.
    bool LoadPage();
    // The page's save, refused (false, nothing written) unless the page is
    // loaded. The Save button loads the page again after a successful save.
    bool Save();

    // Stores the flag and enables the Save button by it; an offline page
    // stays unmodified.
    virtual void SetPageModified(bool modified);
    bool IsPageModified() const { return m_bPageModified; }

    // The leave question first; a refused question keeps the page.
    bool OnKillActive() override;
    bool OnQueryCancel() override;
    // The leave question, then the sheet ends.
    void OnClose();
    void OnHelp();
    bool OnHelpInfo() override;
    // A settings page: its radio buttons grouped by the page, the logged-in
    // name shown and Save by the flag; other pages get the plain page's.
    bool OnInitDialog() override;
    // A settings page loads its settings again; other pages as the plain page.
    bool OnSetActive() override;
    // An offline page runs only Close, Help and Read again.
    bool OnCmdMsg(unsigned int id) override;

    bool IsChecked(int id) const;
    void SetChecked(int id, bool checked);
    void EnableItem(int id, bool enable);
    void ShowItem(int id, bool show);

    // Shows a popup menu; tests replace it to look at the menu and choose.
    using MenuTracker = std::function<unsigned int(CMenu& menu, const QPoint& globalPos)>;
    void SetMenuTracker(MenuTracker tracker) { m_menuTracker = std::move(tracker); }

protected:
    kestAdminPageBase(unsigned int templateId, int saveButtonId, std::initializer_list<unsigned int> closeIds,
                      unsigned int helpButtonId);

    // The page's save: true when everything was stored. Called only while
    // the page is loaded.
    virtual bool SavePage() = 0;
    // The page's reads, filling its controls; each read it does goes
    // through ReadResult. Called only through LoadPage.
    virtual void ReadPage() = 0;
    // The page's reads, declared once where the page is made.
    void DeclareReads(std::initializer_list<PageRead> reads) { m_reads.append(reads); }
    // A declared read of the load: a non-zero reply is told as declared and
    // handled as declared (see ReadNeed). True when the read failed.
    bool ReadResult(int request, int reply);
    // A declared read the load did not make, an earlier failure having
    // ended it: what the read fills is unavailable and unwritten, as after
    // a refusal.
    void MarkNotRead(int request);
    // A sentence of the page's own after the partly-read banner's text, such
    // as where a list it shows ends; empty for none. Each load starts
    // without one.
    void SetPartlyReadNote(const QString& note);
    // A read of the running load (or the last one) left the page offline.
    bool LoadFailed() const { return m_bReadFailed || IsOffline(); }
    // A read failed that the page has reported in words of its own.
    void MarkReadFailed();
    // Asks whether to save the edits (only while modified); true when the
    // page may be left. No drops the edits; an offline page asks nothing
    // and writes nothing.
    bool AskLeave();
    // The page reads the vault each time it comes to the front.
    void SetReloadOnActivate() { m_bReloadOnActivate = true; }
    // Commands (and their controls) that write nothing the page read, which
    // an offline page still runs beside Close and Help.
    void AllowWhileOffline(std::initializer_list<unsigned int> ids) { m_offlineCommands.append(ids); }

    // Makes this a settings page (see OnInitDialog and OnSetActive); the
    // logged-in name goes to the text control of that id.
    void SetSettingsPage(int loggedInNameId);

    void keyPressEvent(QKeyEvent* event) override;
    // Keeps what an unavailable read fills greyed.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Puts a list control where the template holds the placeholder of id.
    kestCListCtrl* AttachListCtrl(int id);
    QString LoggedInName() const;

    // The first popup of the menu at a point of the view's rows; the chosen
    // command comes to this page.
    void TrackContextMenu(CMenu& menu, QAbstractItemView* view, const QPoint& point);

private:
    void goOffline();
    void leaveOffline();
    QFrame* offlineBanner();
    // The offline text, or, for the partly-read text, the reason of each read missing.
    void showBanner(unsigned int textId);
    QString partlyReadText() const;
    // Greys what the unavailable reads fill, after the page's own enabling.
    void markUnavailable();
    void boundTextWidths();

    int m_nSaveButtonId;
    QList<unsigned int> m_offlineCommands;
    MenuTracker m_menuTracker;
    PageState m_state = PageState::Loading;
    int m_nLoadDepth = 0;
    bool m_bReadFailed = false;
    bool m_bPageModified = false;
    bool m_bSettingsPage = false;
    bool m_bReloadOnActivate = false;
    bool m_bEverLoaded = false;
    bool m_bActivated = false;
    int m_nLoggedInNameId = 0;
    QPointer<QFrame> m_pBanner;
    unsigned int m_nBannerTextId = 0;
    QString m_strPartlyReadNote;
    // The controls an offline page disabled, enabled again by the next load.
    QList<QPointer<QWidget>> m_disabledWhileOffline;
    QList<PageRead> m_reads;
    // The optional reads that failed in the last load.
    QList<int> m_unavailableReads;
    // What they fill, kept greyed until the next load.
    QList<QPointer<QWidget>> m_unavailable;
};

// Empties the list and appends one row per name, with the icon when it has one.
void FillListRows(kestCListCtrl* list, const QStringList& names, const QIcon& icon = QIcon());
