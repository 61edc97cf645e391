#pragma once
// Web help: a help request goes first to the external help viewer. A running
// viewer gets the request record; otherwise the viewer is started with the
// request on its command line. Without a viewer program, a configured web
// help address opens in the desktop's browser. The dispatcher falls back to
// the local help file whenever this answers false. Requests and answers
// travel as copy-data blocks (platform/CopyData.h).
//
// The switches live in the CAD program's WebHelp key of the user hive:
// "Use Web Help" (DWORD; missing counts as 1), "pid" (DWORD, written by the
// viewer), and, for this desktop, "Viewer Path" (the viewer program) and
// "Web Help Address" (the browser's base address; empty: no browser help).

#include <QByteArray>
#include <QString>
#include <QUrl>

class helpViewerLauncher_c
{
public:
    // The request record's size and the copy-data kind it travels under.
    static constexpr qsizetype kRecordSize = 2132;
    static constexpr quint32 kRecordKind = 1111;
    // Where the request record keeps its fields.
    static constexpr qsizetype kYearOffset = 0;
    static constexpr qsizetype kLanguageOffset = 64;
    static constexpr qsizetype kExtraOffset = 320;
    static constexpr qsizetype kBaseNameOffset = 832;
    static constexpr qsizetype kOneOffset = 1088;
    static constexpr qsizetype kContextOffset = 1092;

    helpViewerLauncher_c() = default;
    virtual ~helpViewerLauncher_c() = default;

    // True when a viewer (or the browser) took the request, or for HELP_QUIT.
    bool Show(unsigned int command, int context, const QString& helpFile, int, const QString& extra);
    // The viewer program, or empty when none is there.
    QString GetViewerPath();
    // The running viewer's channel (its process id), or 0 when that process
    // is no viewer or has ended.
    quint64 FindViewerWindow(qint64 processId);

    // The record handed to a running viewer; texts too long for their field
    // are cut so the terminator always fits.
    static QByteArray BuildRequest(const QString& languageSuffix, const QString& extra, const QString& baseName,
                                   int context);
    // The new viewer's command line, leading blank included; it travels as one argument.
    static QString BuildCommandLine(const QString& languageSuffix, int context, const QString& baseName,
                                    const QString& extra, quint32 mainWindow);
    // The browser's address for a request; empty when no address is configured.
    static QUrl WebHelpUrl(const QString& baseAddress, const QString& languageSuffix, int context,
                           const QString& baseName);

    // Where the viewer's answers to this program arrive.
    static QString ReplySocketPath();

    qint64 m_nViewerProcessId = -1;
    quint64 m_viewerWindow = 0;
    QString m_strViewerPath;

protected:
    // The program's main window, named to the viewer so its reply can be told apart.
    virtual quint32 MainWindowHandle() const;
    // Hands the request record to a running viewer; false when it cannot be reached.
    virtual bool DeliverRequest(qint64 processId, quint32 mainWindow, const QByteArray& record);
};

helpViewerLauncher_c& GetHelpViewerLauncher();

// The help file's name without folder and extension, in lower case; empty
// for a name without ".".
QString GetHelpBaseName(const QString& path);
int GetUseWebHelp();
void SetUseWebHelp(int use);
// A stored -1 becomes 1.
void RepairUseWebHelp();
// The running viewer's process id as the viewer left it, else -1.
int GetHelpViewerProcessId();
// The CAD program's WebHelp key in the user hive.
QString WebHelpKey();
