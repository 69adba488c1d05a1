#pragma once
// Dialog template 101: the main form. Creates every control of the form as
// a child of `form` at its template position, with its id, text and the
// start-up state of the template (hidden controls stay hidden).
class QWidget;

void CreateDialog101(QWidget* form);
