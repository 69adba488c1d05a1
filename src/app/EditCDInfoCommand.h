#pragma once
// The view's Edit CD-Info command up to the dialog's answer: refuses a disc
// without media identity, runs the dialog on a copy of the view's TOC and,
// on OK, copies it back and sets m_SelectedTrack to -1. The view then
// rebuilds its rows and makes *row (the current row taken modulo 256)
// current again. Returns QDialog::Accepted or QDialog::Rejected.
class CKalvoView;

int RunEditCDInfo(CKalvoView* view, int* row = nullptr);
