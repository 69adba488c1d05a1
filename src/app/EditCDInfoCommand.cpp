// The view's Edit CD-Info command up to the dialog's answer.
#include "app/EditCDInfoCommand.h"

#include <QDialog>

#include "discinfo/DiscInfo.h"
#include "discinfo/EditCDInfoDlg.h"
#include "platform/MessageBox.h"
#include "view/KalvoView.h"

int RunEditCDInfo(CKalvoView* view, int* row)
{
    if (!view)
        return QDialog::Rejected;
    if (view->m_Toc.MediaIdentity == QLatin1String(kUnknownIdentity)) {
        platform::MessageBox(QStringLiteral("No Media-ID found, can't edit CD-Info!"), QStringLiteral("KALVO"),
                             platform::MB_OK);
        return QDialog::Rejected;
    }
    const int current = view->m_SelectedTrack & 0xFF;

    CEditCDInfoDlg dlg(view);
    dlg.m_Toc = view->m_Toc;
    if (dlg.DoModal() != QDialog::Accepted)
        return QDialog::Rejected;
    view->m_Toc = dlg.m_Toc;
    view->m_SelectedTrack = -1;
    if (row)
        *row = current;
    return QDialog::Accepted;
}
