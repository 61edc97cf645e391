#pragma once
// The program's skinning interface over the skin framework.
//
// Starting it loads no skin and nothing sets the enabled flag, so every
// operation that needs an active skin does nothing; only the apply-option
// accessors and the assignment act. The program creates one object at
// start-up and frees it at the end; nothing else crosses the library's edge.

#include "lookbridge/LookbridgeExport.h"

#include <QEvent>
#include <QString>

class QSize;
class QWidget;

// Which windows the skin applies to; the program uses 4.
enum qvSkinApplyOptions : int
{
    qvSkinApplyNone = 0,
    qvSkinApplyFrame = 1,
    qvSkinApplyColors = 2,
    qvSkinApplyMetrics = 4,
};

class LOOKBRIDGE_EXPORT CLookbridge
{
public:
    CLookbridge();
    ~CLookbridge();
    CLookbridge(const CLookbridge& other) = default;
    CLookbridge& operator=(const CLookbridge& other);

    void initSkins(qvSkinApplyOptions options);
    void excludeModule(QString moduleName, int flags);
    void unloadSkins();
    void BlockSkinning();
    void ResumeSkinning();
    void ApplySkinToWindow(QWidget* window);
    void UpdateFrameRegion(QWidget* window, QSize& size);
    // The colour is left as it was unless an active skin has one.
    void GetColorProperty(const QString& className, int part, int state, int property, quint32& colour);
    qvSkinApplyOptions getApplySkinsTo() const;
    void setApplySkinsTo(qvSkinApplyOptions options);

protected:
    qvSkinApplyOptions m_applySkinsTo;
    int m_bEnabled;
};

// The query a window that keeps a skinning object answers: the library's
// name comes in, and the window fills the object pointer (null on entry).
// Its type is the window message number the library has always used.
class LOOKBRIDGE_EXPORT qvSkinQueryEvent : public QEvent
{
public:
    static constexpr int kType = 32927; // WM_APP + 159

    qvSkinQueryEvent(const QString* libraryName, CLookbridge** object);
    const QString* m_libraryName;
    CLookbridge** m_object;
};

// For code without an object at hand: ask the main window of the calling
// thread for its skinning object and block or resume skinning on it.
LOOKBRIDGE_EXPORT void BlockSkinning();
LOOKBRIDGE_EXPORT void ResumeSkinning();
