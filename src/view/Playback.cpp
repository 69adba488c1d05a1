// Playback: the play settings and the position timer's tick.
#include <QCheckBox>
#include <QPushButton>

#include "resources/Controls.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"

namespace {

// Slider range 0..frames, ticks every tenth, thumb at the right end.
void SetupBlocksSlider(QWidget* view, int sliderId, int frames)
{
    auto* slider = GetDlgItemAs<CSelSlider>(view, sliderId);
    if (!slider)
        return;
    slider->setRange(0, frames);
    if (frames > 10)
        slider->SetTicFreq(frames / 10);
    slider->setValue(frames);
}

void SetButtonText(QWidget* view, int id, const QString& text)
{
    if (auto* b = GetDlgItemAs<QAbstractButton>(view, id))
        b->setText(text);
}

} // namespace

void CKalvoView::LoadPlaySettings()
{
    m_FirstFrame = settings::FirstFrame.Read();
    settings::FirstFrame.Write(m_FirstFrame);
    SetupBlocksSlider(this, IDC_SLIDER_FIRST_BLOCKS, m_FirstFrame);
    SetButtonText(this, IDC_BUTTON_PLAY_START, QString::asprintf("F7 Play first %.2f s", m_FirstFrame / 75.0));

    m_LastFrame = settings::LastFrame.Read();
    settings::LastFrame.Write(m_LastFrame);
    SetupBlocksSlider(this, IDC_SLIDER_LAST_BLOCKS, m_LastFrame);
    SetButtonText(this, IDC_BUTTON_PLAY_END, QString::asprintf("F8 Play last %.2f s", m_LastFrame / 75.0));

    m_Loop = settings::Loop.Read() ? 1 : 0;
    if (auto* loop = GetDlgItemAs<QCheckBox>(this, IDC_CHECK_LOOP))
        loop->setChecked(m_Loop != 0);
}

void CKalvoView::OnTimer(int nIDEvent)
{
    if (nIDEvent != kPositionTimerId)
        return;
    // The position display follows the drive here once playback is built.
}
