#include "extraction/VerifyProgressDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "resources/resource_output.h"

using output::WithId;

CVerifyProgressDlg::CVerifyProgressDlg()
{
    setWindowTitle(QStringLiteral("KALVO: Verify rip"));
}

void CVerifyProgressDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* logBox = new QGroupBox(QStringLiteral("Rip log"));
    auto* log = WithId(new QLineEdit, IDC_VERIFY_LOG);
    log->setReadOnly(true);
    log->setMinimumWidth(360);
    (new QVBoxLayout(logBox))->addWidget(log);
    layout->addWidget(logBox);

    auto* reading = new QGroupBox(QStringLiteral("Now Reading ..."));
    auto* grid = new QGridLayout(reading);
    grid->addWidget(WithId(new QLabel, IDC_VERIFY_TRACK), 0, 0);
    auto* position = WithId(new QLabel, IDC_VERIFY_POSITION);
    position->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(position, 0, 1);
    m_progress = WithId(new QProgressBar, IDC_VERIFY_PROGRESS);
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    grid->addWidget(m_progress, 1, 0, 1, 2);
    layout->addWidget(reading);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel")), IDCANCEL_BUTTON);
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
}

void CVerifyProgressDlg::SetLog(const QString& path)
{
    m_log = path;
    output::SetPathText(GetDlgItem(IDC_VERIFY_LOG), path);
}

bool CVerifyProgressDlg::Progress(int track, uint32_t done, uint32_t blocks)
{
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_VERIFY_TRACK)))
        label->setText(QString::asprintf("Track %02i", track));
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_VERIFY_POSITION)))
        label->setText(QString::asprintf("block %u of %u", done, blocks));
    if (m_progress)
        m_progress->setValue(blocks ? static_cast<int>(uint64_t(done) * 1000 / blocks) : 0);
    // The dialog's Cancel and the main window's painting happen here.
    PumpMessages();
    return !m_cancel;
}
