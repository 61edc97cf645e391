#pragma once
// The network browse of the pages: the user picks a computer in the network
// browse dialog and the caller gets its name. The chooser can be replaced, so
// tests script what the user picks.

#include "platform/HResult.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The chosen computer name, or nothing when the user cancelled.
using kestNetworkPicker = std::function<std::optional<QString>(QWidget* parent)>;

// Replaces the chooser; an empty function restores the network browse dialog.
void SetNetworkPicker(kestNetworkPicker picker);

// S_OK with the chosen name in path; E_FAIL when nothing was chosen, or a
// name no computer can have (said in an error box), and path is then
// unchanged. The flags are not used.
HRESULT BrowseForNetworkPath(QWidget* parent, QString* path, int flags);
