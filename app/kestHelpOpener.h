#pragma once
// Opens the local help at a context number: the stand-in for the system's
// help engines. The help "file" names where the pages are: the folder "help"
// beside it holds one HTML page per topic, and the context number picks the
// page. A viewer named in the settings (Defaults\HelpViewer under the product
// key) is started with the page and the context number as its arguments;
// without one the page opens in the program's own help window.

#include <QString>
#include <QStringList>
#include <QUrl>

// The help engines' commands the dispatcher passes on.
enum : unsigned int
{
    HELP_CONTEXT = 0x0001,
    HELP_QUIT = 0x0002,
    HH_HELP_CONTEXT = 0x000F,
};

struct kestHelpCommand
{
    QString program;     // the viewer, or empty for the help window
    QStringList arguments;
    QUrl url;            // the page the help window opens
    bool operator==(const kestHelpCommand&) const = default;
};

class kestHelpOpener
{
public:
    virtual ~kestHelpOpener() = default;

    // A help file of the ".chm" kind, at one context.
    void HtmlHelp(const QString& helpFile, unsigned int command, int context);
    // Any other help file.
    void WinHelp(const QString& helpFile, unsigned int command, int context);

    static kestHelpCommand CommandFor(const QString& helpFile, int context);
    // The folder of pages that stands for a help file.
    static QString PageFolderFor(const QString& helpFile);
    // The page of a context number; empty when the context has no topic.
    static QString PageFor(const QString& helpFile, int context);

protected:
    // Starts the command; tests capture it instead. A page that is not
    // installed is said plainly, never passed over in silence.
    virtual bool Run(const kestHelpCommand& command);
};
