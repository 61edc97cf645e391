#include "platform/ui/CFileDialog.h"

#include <gtest/gtest.h>

// The framework's filters become the toolkit's: each kind once with its
// patterns in brackets, whether or not the text already names them.
TEST(CFileDialog, FiltersShowEachKindsPatternsOnce)
{
    const struct
    {
        const char* filter;
        const char* shown;
    } cases[] = {
        {"Log Files (*.log)|*.log|All Files (*.*)|*.*||", "Log Files (*.log);;All Files (*.*)"},
        {"Log Files|*.log||", "Log Files (*.log)"},
        {"Drawings (*.tvrdrw;*.dxf)|*.tvrdrw;*.dxf||", "Drawings (*.tvrdrw *.dxf)"},
        {"Drawings|*.tvrdrw;*.dxf||", "Drawings (*.tvrdrw *.dxf)"},
        // Brackets that are no patterns stay text, and the patterns follow.
        {"Reports (2026)|*.txt||", "Reports (2026) (*.txt)"},
        {"Parts (*.tvrprt)|*.tvrasm||", "Parts (*.tvrprt) (*.tvrasm)"},
        {"|*.log|Text|*.txt||", "Text (*.txt)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToolkitNameFilters(QString::fromUtf8(c.filter)), QString::fromUtf8(c.shown)) << c.filter;
}
