#pragma once
// The choice between the releases MusicBrainz knows of the disc: one row per
// release (artist, title, date, country, barcode, catalogue number, discs in
// the set); OK takes the selected one.
#include <QDialog>
#include <vector>

#include "lookup/MusicBrainzRelease.h"

class QListWidget;

class CChooseReleaseDlg : public QDialog {
    Q_OBJECT
public:
    CChooseReleaseDlg(QWidget* parent, const std::vector<lookup::MbRelease>& releases);

    void OnOK();
    int m_Chosen = 0;            // the row OK took
    QListWidget* m_lstReleases;
};
