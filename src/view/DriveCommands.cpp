// Drive commands the frame sends to the selected drive.
#include "app/KalvoDoc.h"
#include "view/KalvoView.h"

int CKalvoView::PauseSelectedDrive()
{
    return 0;
}

int CKalvoView::ResetSelectedDrive()
{
    return 0;
}

int CKalvoView::LoadEjectSelectedDrive(bool)
{
    return 0;
}
