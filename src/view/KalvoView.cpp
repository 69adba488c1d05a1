#include "view/KalvoView.h"

#include "extraction/RecordEncoders.h"

#include <QAbstractButton>
#include <QTimerEvent>
#include <QTreeWidget>

#include "app/KalvoDoc.h"
#include "platform/MessageBox.h"
#include "resources/Controls.h"
#include "resources/Dialog101.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"
#include "settings/Profile.h"
#include "settings/SettingsTable.h"

namespace {

// Enabled and disabled together by EnableRecordControls.
constexpr int kRecordControls[] = {
    IDC_EDIT_START_MIN, IDC_EDIT_START_SEC, IDC_EDIT_START_FRAME, IDC_EDIT_START_BLOCK,
    IDC_EDIT_END_MIN, IDC_EDIT_END_SEC, IDC_EDIT_END_FRAME, IDC_EDIT_END_BLOCK,
    IDC_SPIN_START_MIN, IDC_SPIN_START_SEC, IDC_SPIN_START_FRAME, IDC_SPIN_END_MIN,
    IDC_SPIN_START_BLOCK, IDC_SPIN_END_SEC, IDC_SPIN_END_FRAME, IDC_SPIN_END_BLOCK,
    IDC_BUTTON_RECORD, IDC_BUTTON_PLAY, IDC_BUTTON_STOP_PAUSE, IDC_BUTTON_NEXT, IDC_BUTTON_PREV,
    IDC_CHECK_LOOP, IDC_BUTTON_PLAY_START, IDC_SLIDER_FIRST_BLOCKS, IDC_BUTTON_PLAY_END,
    IDC_SLIDER_LAST_BLOCKS, IDC_BUTTON_RESET_SELECTION,
};

} // namespace

CKalvoView::CKalvoView(QWidget* parent) : QWidget(parent)
{
    SetCtrlId(this, IDD_KALVO_FORM);
    CreateDialog101(this);
    m_lstTOC = GetDlgItemAs<QTreeWidget>(this, IDC_LIST_TOC);
    m_sliderPos = GetDlgItemAs<CSelSlider>(this, IDC_SLIDER_POSITION);
    ConnectButtons();
    ConnectTocList();
    ConnectRecordSelection();
    ConnectPlayback();
}

CKalvoView::~CKalvoView() = default;

QWidget* CKalvoView::GetDlgItem(int id) const { return ::GetDlgItem(this, id); }

void CKalvoView::EnableControl(int id, bool enable)
{
    if (QWidget* w = GetDlgItem(id))
        w->setEnabled(enable);
}

void CKalvoView::ConnectButtons()
{
    // Buttons and check boxes send their id as a command, as the
    // accelerators do.
    const auto buttons = findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    for (QAbstractButton* b : buttons) {
        const int id = GetCtrlId(b);
        if (id > 0)
            connect(b, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
    }
}

void CKalvoView::OnInitialUpdate(CKalvoDoc* doc)
{
    // 1. The document and the application's profile.
    m_pDoc = doc;
    m_pApp = &AppProfile();

    // 2. Trace window.
    m_ShowTrace = settings::ShowTraceWindow.Read() ? 1 : 0;
    CreateTraceWindow();
    LayoutControls();

    // 3. Tooltips.
    EnableToolTips(settings::EnableToolTip.Read() != 0);

    // 4. List columns, play settings, record selection.
    CreateTocColumns();
    LoadPlaySettings();
    InitRecordSelection();

    // 5. Nothing to act on before a drive is chosen.
    EnableControl(IDC_BUTTON_READ_TOC, false);
    EnableControl(IDC_SLIDER_POSITION, false);
    EnableRecordControls(0);

    // 6. to 12. Banner and the checks of the pass-through layer; a failed
    // check ends the start-up there.
    if (!RunStartupChecks())
        return;

    // 13. and 14.
    m_RetryRead = settings::EnableRetryRead.Read();
    settings::DeleteNullSamplesStart.Write(settings::DeleteNullSamplesStart.Read());
    settings::DeleteNullSamplesEnd.Write(settings::DeleteNullSamplesEnd.Read());
}

void CKalvoView::EnableRecordControls(int enable)
{
    for (int id : kRecordControls)
        EnableControl(id, enable != 0);
}

void CKalvoView::StartPositionTimer()
{
    // Always the same timer: a second start replaces the running one.
    m_PositionTimer.start(kPositionTimerInterval, this);
    m_TimerId = kPositionTimerId;
    if (!m_MultiSelect) {
        EnableControl(IDC_BUTTON_SET_START, true);
        EnableControl(IDC_BUTTON_SET_END, true);
    }
}

void CKalvoView::StopPositionTimer()
{
    m_PositionTimer.stop();
    m_TimerId = 0;
    EnableControl(IDC_BUTTON_SET_START, false);
    EnableControl(IDC_BUTTON_SET_END, false);
}

void CKalvoView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_PositionTimer.timerId()) {
        OnTimer(kPositionTimerId);
        return;
    }
    QWidget::timerEvent(event);
}

void CKalvoView::ReportStartupError(const QString& text)
{
    TraceText(QStringLiteral("Previous Operation failed!!!"));
    TraceText(text);
    platform::MessageBox(text, QStringLiteral("KALVO detected an error"), platform::MB_OK | platform::MB_ICONWARNING);
}
