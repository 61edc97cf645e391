#pragma once
// The texts the toolkit shows by itself are shown as they stand.
//
// The toolkit reads a tooltip, and the text of a message box it opens on
// its own (a file dialog's "already exists" question), as markup whenever
// it looks like markup, and markup follows links and reads the files its
// image tags name. Those texts carry names from shares and from the server
// (a cell cut to its column, a cut path, a note of the network tree, a
// file's name), which may look like anything; the program has none that
// means markup.

// Makes the tooltip window and the toolkit's message boxes take their text
// as plain text from now on; once is enough, and again does no harm.
void InstallPlainToolkitTexts();
