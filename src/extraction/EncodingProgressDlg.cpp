#include "extraction/EncodingProgressDlg.h"

#include "extraction/CancelButtons.h"
#include "resources/resource_output.h"

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

using output::WithId;

namespace extraction {

double EncodedShare(const CEncoderPool::Status& s)
{
    if (s.Expected == 0)
        return 0.0;
    return std::min(100.0, 100.0 * static_cast<double>(s.Encoded) / static_cast<double>(s.Expected));
}

QString EncodingText(const CEncoderPool::Status& s)
{
    if (s.Unfinished == 0)
        return QString();
    return QString::asprintf("Encoding %d track%s (%.1f MB waiting): %.0f%%", s.Unfinished, s.Unfinished == 1 ? "" : "s",
                             static_cast<double>(s.Waiting + s.Spilled) / (1 << 20), EncodedShare(s));
}

} // namespace extraction

CEncodingProgressDlg::CEncodingProgressDlg()
{
    setProperty("ctrlId", IDD_ENCODING_PROGRESS);
    setWindowTitle(QStringLiteral("KALVO: Encoding"));
}

void CEncodingProgressDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* group = WithId(new QGroupBox(QStringLiteral("Now encoding ...")), IDC_ENC_NOW_ENCODING);
    auto* inner = new QVBoxLayout(group);
    auto* state = WithId(new QLabel, IDC_ENC_STATE);
    state->setMinimumWidth(fontMetrics().horizontalAdvance(QString(48, QChar('0'))));
    inner->addWidget(state);
    m_progress = WithId(new QProgressBar, IDC_ENC_PROGRESS);
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    inner->addWidget(m_progress);
    auto* percent = WithId(new QLabel, IDC_ENC_PERCENT);
    percent->setAlignment(Qt::AlignCenter);
    inner->addWidget(percent);
    layout->addWidget(group);

    layout->addLayout(extraction::MakeCancelButtons(this, [this] { OnCancel(); }, [this] { OnButtonCancelAll(); }));
}

void CEncodingProgressDlg::SetItemText(int ctrlId, const QString& text)
{
    QWidget* w = GetDlgItem(ctrlId);
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        group->setTitle(text);
}

void CEncodingProgressDlg::Show(int track, const extraction::CEncoderPool::Status& status)
{
    setWindowTitle(QString::asprintf("KALVO: Encoding track %02i", track));
    SetItemText(IDC_ENC_NOW_ENCODING, QString::asprintf("Now encoding track %02i ...", track));
    SetItemText(IDC_ENC_STATE, extraction::EncodingText(status));
    const double share = extraction::EncodedShare(status);
    if (m_progress)
        m_progress->setValue(static_cast<int>(share * 10.0));
    SetItemText(IDC_ENC_PERCENT, QString::asprintf("%.2f%%", share));
}

int CEncodingProgressDlg::PollCancel()
{
    PumpMessages();
    if (m_cancelAll)
        return -2;
    if (!m_cancel)
        return 0;
    m_cancel = false;   // the next press stops the next track
    return -1;
}
