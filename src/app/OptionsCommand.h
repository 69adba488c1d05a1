#pragma once
// The Options command: runs the Options sheet over the main view and, after
// OK, stores every page and hands the view its new retry flag and play
// settings.
class CKalvoView;

// QDialog::Accepted after OK, QDialog::Rejected after Cancel.
int OnOptions(CKalvoView& view);
