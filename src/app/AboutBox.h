#pragma once
// The About box (dialog 100): the application title with the version text
// and the maker's mail and web pages as links.
#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(const QString& version, QWidget* parent = nullptr);

    static constexpr const char* kMailLink = "mailto:kalvo@brellwick.example";
    static constexpr const char* kWebLink = "https://www.brellwick.example/kalvo/";
};
