#pragma once
// The Select CD-ROM dialog as the frame runs it at start-up (and the view
// from the Device menu): the document's binding goes in, and the choice of
// OK goes to the document, the Device menu, the status bar and the view's
// Read TOC button.
class CKalvoDoc;
class QWidget;
struct SelectCDROMChoice;

// Made anew over parent; DoModal's result.
int RunSelectCDROMDialog(CKalvoDoc& doc, QWidget* view, QWidget* parent);

// What OK chose, handed on as the dialog's caller does.
void ApplySelectCDROMChoice(const SelectCDROMChoice& choice, CKalvoDoc& doc, QWidget* view);
