#pragma once
// Shift+F10 opens the context menu of the control that has the focus, as the
// Menu key does: the desktop's convention for keyboards without a Menu key.
// The toolkit turns only the Menu key into a context-menu request, so this
// turns Shift+F10 into the same request, at the same place, for every
// window of the program.

// Installs the key once for the running application; later calls do nothing.
void InstallContextMenuKey();
