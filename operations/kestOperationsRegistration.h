#pragma once
// Registers the openers through which the pages reach the vault content
// operations' dialogs; the program calls it once before the sheet is built.

void RegisterOperations();
