// A dialog template of the language folder (dialogs/<id>.ui), which a
// translator may have edited: built as a window builds its own, then its
// controls looked up by id as the window's code does.

#include "FuzzLanguageFolder.h"

#include "platform/ui/CDialog.h"

// A template may name any font: fontconfig keeps what it looked up in caches
// it never frees, which the leak check at the end would take for a finding.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzLanguageApplication();
    if (!FuzzLanguageFile(QStringLiteral("dialogs"), QStringLiteral("1.ui"), data, size))
        return 0;
    CDialog dialog(1);
    if (dialog.Create()) {
        for (int id : {1, 2, 1000, 1001})
            dialog.GetDlgItemText(id);
        dialog.DestroyWindow();
    }
    return 0;
}
