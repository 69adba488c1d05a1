#include "extraction/RecordProgressDlg.h"

#include "extraction/EncodingProgressDlg.h"
#include "platform/Clock.h"
#include "extraction/CancelButtons.h"
#include "resources/resource_output.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

using output::WithId;

namespace {

QLineEdit* Field(int ctrlId, bool number, int minWidth)
{
    auto* edit = WithId(new QLineEdit, ctrlId);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(minWidth);
    if (number)
        edit->setAlignment(Qt::AlignRight);
    return edit;
}

// A group of three labelled read-only fields side by side.
QGroupBox* ThreeFields(const QString& title, const int ids[3], bool number)
{
    static const char* const kLabels[3] = {"Start", "End", "Size"};
    auto* box = new QGroupBox(title);
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(kLabels[i])), 0, i);
        grid->addWidget(Field(ids[i], number, 70), 1, i);
    }
    return box;
}

QLabel* Value(int ctrlId, int minChars, const QFontMetrics& fm)
{
    auto* label = WithId(new QLabel, ctrlId);
    label->setMinimumWidth(fm.horizontalAdvance(QString(minChars, QChar('0'))));
    return label;
}

} // namespace

CRecordProgressDlg::CRecordProgressDlg()
{
    setProperty("ctrlId", IDD_RECORD_PROGRESS);
    setWindowTitle(QStringLiteral("KALVO: Save Digital Audio from CD in progress ..."));
}

void CRecordProgressDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);

    static const int kTimeIds[3] = {IDC_REC_TIME_START, IDC_REC_TIME_END, IDC_REC_TIME_SIZE};
    static const int kBlockIds[3] = {IDC_REC_ABS_START, IDC_REC_ABS_END, IDC_REC_ABS_TOTAL};
    auto* ranges = new QHBoxLayout;
    ranges->addWidget(ThreeFields(QStringLiteral("Recording Time (MM:SS.FF)"), kTimeIds, false));
    ranges->addWidget(ThreeFields(QStringLiteral("Absolute recording position (blocks)"), kBlockIds, true));
    layout->addLayout(ranges);

    auto* files = new QHBoxLayout;
    auto* sizeBox = WithId(new QGroupBox(QStringLiteral("Size of WAV-file")), IDC_REC_SIZE_GROUP);
    (new QVBoxLayout(sizeBox))->addWidget(Field(IDC_REC_SIZE_KB, true, 90));
    auto* saveBox = new QGroupBox(QStringLiteral("Save as"));
    (new QVBoxLayout(saveBox))->addWidget(Field(IDC_REC_TARGET, false, 300));
    files->addWidget(sizeBox);
    files->addWidget(saveBox, 1);
    layout->addLayout(files);

    const QFontMetrics fm = fontMetrics();
    auto* reading = WithId(new QGroupBox(QStringLiteral("Now Reading ...")), IDC_REC_NOW_READING);
    auto* grid = new QGridLayout(reading);
    grid->addWidget(new QLabel(QStringLiteral("Absolut Blocks")), 0, 0);
    grid->addWidget(Value(IDC_REC_ABS_BLOCKS, 8, fm), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Absolut Time")), 0, 2);
    grid->addWidget(Value(IDC_REC_ABS_TIME, 8, fm), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Relativ Blocks")), 1, 0);
    grid->addWidget(Value(IDC_REC_REL_BLOCKS, 8, fm), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Relative Time")), 1, 2);
    grid->addWidget(Value(IDC_REC_REL_TIME, 8, fm), 1, 3);
    grid->addWidget(WithId(new QLabel, IDC_REC_ELAPSED), 2, 0, 1, 2);
    grid->addWidget(WithId(new QLabel, IDC_REC_TRANSFERRED), 2, 2, 1, 2);
    grid->addWidget(WithId(new QLabel, IDC_REC_SPEED), 3, 0, 1, 4);
    m_progress = WithId(new QProgressBar, IDC_REC_PROGRESS);
    m_progress->setRange(0, 65535);
    m_progress->setTextVisible(false);
    grid->addWidget(m_progress, 4, 0, 1, 4);
    auto* percent = WithId(new QLabel, IDC_REC_PERCENT);
    percent->setAlignment(Qt::AlignCenter);
    grid->addWidget(percent, 5, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(reading);

    auto* status = WithId(new QLabel, IDC_REC_STATUS);
    status->setMinimumHeight(fm.lineSpacing() * 3 + 4); // room for the three lines of a retry message
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(status);
    auto* encoding = WithId(new QLabel, IDC_REC_ENCODING);
    encoding->setVisible(false);
    layout->addWidget(encoding);

    layout->addLayout(extraction::MakeCancelButtons(this, [this] { OnCancel(); }, [this] { OnButtonCancelAll(); }));
}

void CRecordProgressDlg::SetItemText(int ctrlId, const QString& text)
{
    QWidget* w = GetDlgItem(ctrlId);
    if (ctrlId == IDC_REC_TARGET) {
        output::SetPathText(w, text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
        edit->setCursorPosition(0);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        group->setTitle(text);
    }
}

void CRecordProgressDlg::SetRange(uint32_t startFrames, uint32_t endFrames, uint32_t trackStart,
                                  const QString& path, int track)
{
    const uint32_t length = endFrames >= startFrames ? endFrames - startFrames : 0;
    m_startText = extraction::FramesToMsfText(startFrames);
    m_endText = extraction::FramesToMsfText(endFrames);
    m_sizeText = extraction::FramesToMsfText(length);
    m_absStart = trackStart + startFrames;
    m_absEnd = trackStart + endFrames;
    m_total = length;
    m_targetText = path;
    m_scale = m_total ? 65535.0f / static_cast<float>(m_total) : 0.0f;
    if (m_progress) {
        m_progress->setRange(0, 65535);
        m_progress->setValue(0);
    }
    m_sizeKbText = QString::asprintf("%u kB", static_cast<unsigned>(uint64_t(m_total) * 2352 / 1024));
    m_track = track;
    SetItemText(IDC_REC_NOW_READING, QString::asprintf("Now reading track %02i ...", track));
    setWindowTitle(QString::asprintf("KALVO: Read digital audio from track %02i", track));
    UpdateData();
}

void CRecordProgressDlg::UpdateData()
{
    SetItemText(IDC_REC_TARGET, m_targetText);
    SetItemText(IDC_REC_TIME_START, m_startText);
    SetItemText(IDC_REC_TIME_END, m_endText);
    SetItemText(IDC_REC_TIME_SIZE, m_sizeText);
    SetItemText(IDC_REC_ABS_START, QString::number(m_absStart));
    SetItemText(IDC_REC_ABS_END, QString::number(m_absEnd));
    SetItemText(IDC_REC_ABS_TOTAL, QString::number(m_total));
    SetItemText(IDC_REC_SIZE_KB, m_sizeKbText);
    SetItemText(IDC_REC_PERCENT, m_percentText);
}

void CRecordProgressDlg::SetStatusText(const QString& text) { SetItemText(IDC_REC_STATUS, text); }

void CRecordProgressDlg::SetTargetText(const QString& text)
{
    m_targetText = text;
    SetItemText(IDC_REC_TARGET, text);
}

void CRecordProgressDlg::SetEncoderPool(const extraction::CEncoderPool* pool)
{
    m_pool = pool;
    if (QWidget* w = GetDlgItem(IDC_REC_ENCODING))
        w->setVisible(pool != nullptr);
    if (pool)
        SetItemText(IDC_REC_ENCODING, extraction::EncodingText(pool->GetStatus()));
}

void CRecordProgressDlg::SetMp3Target(const QString& path, unsigned kbps)
{
    // A constant bit rate: kbps kilobits for each of the range's seconds.
    SetItemText(IDC_REC_SIZE_GROUP, QStringLiteral("Size of MP3-file"));
    m_sizeKbText = QString::asprintf("%u kB", static_cast<unsigned>(uint64_t(m_total) * kbps * 1000 / 8 / 75 / 1024));
    SetItemText(IDC_REC_SIZE_KB, m_sizeKbText);
    SetTargetText(path);
}

void CRecordProgressDlg::StartClock()
{
    m_startTime = platform::GetClock().Now();
    m_lastShown = 0;
}

void CRecordProgressDlg::UpdateProgress(uint32_t blocksDone)
{
    PumpMessages();
    SetItemText(IDC_REC_ABS_BLOCKS, QString::asprintf("%d", static_cast<int>(m_absStart + blocksDone)));
    SetItemText(IDC_REC_REL_BLOCKS, QString::asprintf("%d", static_cast<int>(blocksDone)));
    SetItemText(IDC_REC_ABS_TIME, extraction::FramesToMsfText(m_absStart + blocksDone));
    SetItemText(IDC_REC_REL_TIME, extraction::FramesToMsfText(blocksDone));

    m_now = platform::GetClock().Now();
    m_elapsed = std::difftime(m_now, m_startTime);
    if (m_elapsed > m_lastShown) {
        m_lastShown = m_elapsed;
        m_speed = static_cast<float>((blocksDone / m_elapsed) * 2.0);
        SetItemText(IDC_REC_ELAPSED, QString::asprintf("Elapsed time %1.0f s", m_elapsed));
        SetItemText(IDC_REC_TRANSFERRED, QString::asprintf("Transfered Data %u kB",
                                                           static_cast<unsigned>(uint64_t(blocksDone) * 2352 / 1024)));
        SetItemText(IDC_REC_SPEED, QString::asprintf("Speed %4.1f KBytes/s (%4.1fx)", m_speed, m_speed / 150.0));
    }
    if (m_progress)
        m_progress->setValue(std::min(65535, static_cast<int>(static_cast<float>(blocksDone) * m_scale)));
    const float percent = m_total ? static_cast<float>(blocksDone) * 100.0f / static_cast<float>(m_total) : 0.0f;
    m_percentText = QString::asprintf("%.2f%%", percent);
    SetItemText(IDC_REC_PERCENT, m_percentText);
    if (m_pool)
        SetItemText(IDC_REC_ENCODING, extraction::EncodingText(m_pool->GetStatus()));
}

void CRecordProgressDlg::ShowRetry(int retryCount, const extraction::RetrySense& sense)
{
    SetItemText(IDC_REC_STATUS, extraction::RetryText(retryCount, sense));
}

int CRecordProgressDlg::PollCancel()
{
    PumpMessages();
    if (m_cancelAll)
        return -2;
    return m_cancel ? -1 : 0;
}

void CRecordProgressDlg::OnButtonCancelAll()
{
    m_cancelAll = true;
    m_cancel = true;
}
