#pragma once
// The Edit CD-Info dialog (107): artist, disc title and track titles of the
// disc in the drive, edited on the dialog's own copy of the table of
// contents and stored in cdplayer.ini on OK.
#include <QDialog>
#include <QString>

#include "scsi/Toc.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CEditCDInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEditCDInfoDlg(QWidget* parent = nullptr);

    // QDialog::Accepted after OK (the titles are stored), Rejected otherwise.
    int DoModal();
    void OnInitDialog();
    void OnApply();
    void OnOK();
    void OnCancel();
    void OnItemChangedTracks();
    void reject() override { OnCancel(); }

    void FillTrackList();
    void ShowCurrentTrack();

    TOCInfo m_Toc;
    int m_Current = 0;
    int m_Changed = 0;
    int m_Count = 0;
    QTreeWidget* m_lstTracks;
    QString m_strIdentity;
    QString m_strArtist;
    QString m_strTitle;
    QString m_strTrackTitle;

private:
    // The four strings into their edits (false) or back (true).
    void UpdateData(bool save);

    QLineEdit* m_editIdentity;
    QLineEdit* m_editArtist;
    QLineEdit* m_editTitle;
    QLineEdit* m_editTrackTitle;
    QLabel* m_lblTrack;
    QPushButton* m_btnApply;
    QPushButton* m_btnOK;
    QPushButton* m_btnCancel;
    bool m_Filling = false;
};

