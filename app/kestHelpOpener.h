#pragma once
// Opens the local help file at a context number: the stand-in for the
// system's help engines. A viewer named in the settings (Defaults\HelpViewer
// under the product key) is started with the file and the context number as
// its arguments; without one the file goes to the desktop's browser.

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
    QString program;     // the viewer, or empty for the browser
    QStringList arguments;
    QUrl url;            // what the browser opens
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

protected:
    // Starts the command; tests capture it instead.
    virtual bool Run(const kestHelpCommand& command);
};
