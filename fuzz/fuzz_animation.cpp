// An animation of the language folder (animations/<id>.gif): opened by the
// control the wait windows show, then played frame by frame as its timer
// would, a bounded number of frames.

#include "FuzzLanguageFolder.h"

#include "platform/ui/CAnimateCtrl.h"

#include <QLabel>
#include <QMovie>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLanguageApplication();
    if (!FuzzLanguageFile(QStringLiteral("animations"), QStringLiteral("1.gif"), data, size))
        return 0;
    QLabel label;
    CAnimateCtrl animation;
    animation.Attach(&label);
    if (!animation.Open(1))
        return 0;
    if (QMovie* movie = label.movie()) {
        for (int frame = 0; frame < 32 && movie->jumpToNextFrame(); ++frame)
            label.grab();
    }
    animation.Close();
    return 0;
}
