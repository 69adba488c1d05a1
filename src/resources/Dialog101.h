#pragma once
// Dialog template 101: the main form. Creates every control of the form as
// a child of `form` at its template position, with its id, text and the
// start-up state of the template (hidden controls stay hidden).
class QWidget;

// Each control keeps its template rectangle (a QRect) in this property, so
// a layout that moves controls always starts from the template.
inline constexpr const char* kTemplateRectProperty = "templateRect";

void CreateDialog101(QWidget* form);
