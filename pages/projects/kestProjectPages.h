#pragma once
// Registers the project, property and revision pages with the administration
// sheet. The program and the tests call it: the pages live in a static
// library, where self-registering initialisers would be dropped by the linker.

void RegisterProjectPages();
