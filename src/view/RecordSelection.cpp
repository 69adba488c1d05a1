// Record selection: the start-up state of its edits, spins, length line and
// the position slider.
#include <QLabel>
#include <QLineEdit>

#include "resources/Controls.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"
#include "view/KalvoView.h"

namespace {

constexpr int kSelectionEdits[] = {IDC_EDIT_START_MIN, IDC_EDIT_START_SEC, IDC_EDIT_START_FRAME,
                                   IDC_EDIT_START_BLOCK, IDC_EDIT_END_MIN, IDC_EDIT_END_SEC,
                                   IDC_EDIT_END_FRAME, IDC_EDIT_END_BLOCK};
constexpr int kSelectionSpins[] = {IDC_SPIN_START_MIN, IDC_SPIN_START_SEC, IDC_SPIN_START_FRAME,
                                   IDC_SPIN_START_BLOCK, IDC_SPIN_END_MIN, IDC_SPIN_END_SEC,
                                   IDC_SPIN_END_FRAME, IDC_SPIN_END_BLOCK};
constexpr int kPositionLabels[] = {IDC_STATIC_TIME, IDC_STATIC_BLOCK, IDC_STATIC_TRACK_INDEX,
                                   IDC_STATIC_GRADUATION};

void SetLabel(QWidget* view, int id, const QString& text)
{
    if (auto* l = GetDlgItemAs<QLabel>(view, id))
        l->setText(text);
}

} // namespace

void CKalvoView::InitRecordSelection()
{
    // Nothing selected: 0 to 0 in a range of length 0.
    for (int id : kSelectionEdits)
        if (auto* e = GetDlgItemAs<QLineEdit>(this, id))
            e->setText(QStringLiteral("0"));
    SetLabel(this, IDC_STATIC_SEL_LENGTH, QStringLiteral("00:00.00"));
    SetLabel(this, IDC_STATIC_SEL_SIZE, QStringLiteral("0 KB, 0 blocks"));
    for (int id : kSelectionSpins)
        if (auto* s = GetDlgItemAs<CSpinButton>(this, id)) {
            s->SetRange(-1, 1);
            s->SetPos(0);
        }

    // The position slider over a range of one block.
    StopPositionTimer();
    m_Scale = 65535.0f;
    if (m_sliderPos) {
        m_sliderPos->setRange(0, 65535);
        m_sliderPos->ClearSelection();
        m_sliderPos->SetTicFreq(0);
        m_sliderPos->setValue(0);
    }
    for (int id : kPositionLabels)
        SetLabel(this, id, QString());
}
