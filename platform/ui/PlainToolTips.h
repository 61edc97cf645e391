#pragma once
// Every tooltip of the program shows its text as it stands.
//
// The toolkit reads a tooltip as markup whenever it looks like markup, and
// markup follows links and reads the files its image tags name. Tooltips
// carry names from shares and from the server (a cell cut to its column, a
// cut path, a note of the network tree), which may look like anything; the
// program has no tooltip that means markup.

// Makes the tooltip window take its text as plain text from now on; once is
// enough, and again does no harm.
void InstallPlainToolTips();
