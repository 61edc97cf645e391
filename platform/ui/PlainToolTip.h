#pragma once
// A tooltip that shows its text as it stands.
//
// The toolkit reads a tooltip as markup whenever it looks like markup, and
// markup may name files the tooltip then reads. A name from a share or the
// server may look like anything, so a tooltip that carries one goes through
// here.

#include <QString>

// The tooltip that shows text unchanged: the text itself where the toolkit
// would take it as plain text, else the same text escaped.
QString PlainToolTip(const QString& text);
