#include "operations/kestCleanupTBDocListDialog.h"

#include "platform/MessageBox.h"

#include <atomic>

namespace {
std::atomic<int> g_runs{0};
}

kestCleanupTBDocListDialog::kestCleanupTBDocListDialog(QWidget* /*parent*/) {}

int kestCleanupTBDocListDialog::DoModal()
{
    ++g_runs;
    return IDCANCEL;
}

int kestCleanupTBDocListDialog::RunCount()
{
    return g_runs.load();
}
