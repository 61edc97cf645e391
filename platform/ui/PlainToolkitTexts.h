#pragma once
// Every label of the program shows its text as it stands.
//
// A label, the tooltip window and the text of a message box the toolkit
// opens on its own (a file dialog's "already exists" question) are read as
// markup whenever their text looks like markup, and markup follows links
// and reads the files its image tags name. Their texts carry names from
// shares and from the server (a user, a project, a cut path, a note of the
// network tree, a file's name), which may look like anything; the program
// has no text that means markup.

class QLabel;
class QString;
class QWidget;

// Makes every label take its text as plain text before it first shows,
// whoever made it (a template, the program's code, the toolkit's tooltip
// and message boxes); once is enough, and again does no harm.
void InstallPlainToolkitTexts();

// A label made by hand, plain from its first text on: its size may be asked
// before it ever shows, and laying out markup then would already read what
// the markup names.
QLabel* NewPlainLabel(const QString& text, QWidget* parent);
