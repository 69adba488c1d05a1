// The release choice dialog.
#include "discinfo/ChooseReleaseDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CChooseReleaseDlg::CChooseReleaseDlg(QWidget* parent, const std::vector<lookup::MbRelease>& releases) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("MusicBrainz"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("MusicBrainz knows %1 releases of this disc. Take the titles of:")
                                     .arg(releases.size())));
    m_lstReleases = new QListWidget;
    for (const lookup::MbRelease& r : releases)
        m_lstReleases->addItem(lookup::ReleaseChoiceText(r));
    m_lstReleases->setCurrentRow(0);
    layout->addWidget(m_lstReleases);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_lstReleases, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

void CChooseReleaseDlg::OnOK()
{
    m_Chosen = std::max(0, m_lstReleases->currentRow());
    accept();
}
