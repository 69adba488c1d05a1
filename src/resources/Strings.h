#pragma once
// The string table: texts looked up by number (window title, status bar
// idle text and indicators, menu prompts, control tooltips).
#include <QString>

// The text of string `id`; empty when the table has no such string.
QString LoadStringResource(int id);
bool HasStringResource(int id);

// A command's prompt: the part before "\n" (shown in the status bar).
QString StringPrompt(int id);
// A command's tip: the part after "\n", or the whole text when it has none.
QString StringTip(int id);

// Substring `index` of the document string 120 ("window title\ndocument
// name\n..."): 0 window title, 1 document name, 5 type id, 6 type name.
QString DocString(int index);
