// File > Verify rip: a rip log chosen in a file dialog, its tracks read
// again from the selected drive under a progress window with Cancel, each
// verdict in the trace and in a box.
#include "app/KalvoDoc.h"
#include "extraction/RipVerify.h"
#include "extraction/VerifyProgressDlg.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"

#include <QStringList>

void CKalvoView::OnFileVerifyRip()
{
    if (!m_pDoc)
        return;
    const QString path = platform::GetOpenFileName(this, QStringLiteral("Verify rip"), settings::DefaultSavePath.Read(),
                                                   QStringLiteral("Rip logs (*.log)"));
    if (path.isEmpty())
        return;
    const CdRomDevice dev = m_pDoc->m_SelectedDevice;
    const QString caption = QStringLiteral("Verify rip");
    // The file dialog's place is painted again before the drive is read.
    output::CProgressDialog::PumpMessages();
    TOCInfo toc;   // the disc in the drive now, apart from the list's
    if (m_Device.ReadTOC(dev, toc) != 1)
        return;   // ReadTOC showed why
    std::vector<extraction::TrackVerdict> verdicts;
    QString error;
    // Reading takes a while on a slow drive: a progress window with Cancel,
    // and the main window painted (and disabled) meanwhile.
    CVerifyProgressDlg progress;
    progress.Create(this);
    progress.SetLog(path);
    const int result = extraction::VerifyRip(m_Device, dev, toc, path, verdicts, &error, &progress);
    progress.DestroyWindow();
    if (result == extraction::kVerifyCancelled) {
        QStringList done;
        for (const extraction::TrackVerdict& v : verdicts)
            done << extraction::VerdictLine(v);
        Trace("Verify %s: cancelled%s%s", path.toUtf8().constData(), done.isEmpty() ? "" : "\n",
              done.join(QLatin1Char('\n')).toUtf8().constData());
        return;
    }
    if (result != 0) {
        Trace("Verify %s: %s", path.toUtf8().constData(), error.toUtf8().constData());
        platform::MessageBox(error, caption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    QStringList lines;
    bool allSame = true;
    for (const extraction::TrackVerdict& v : verdicts) {
        lines << extraction::VerdictLine(v);
        if (!v.Database.isEmpty())
            lines << QStringLiteral("  ") + v.Database;
        allSame = allSame && v.Same;
    }
    lines << (allSame ? QStringLiteral("Every track is the same.") : QStringLiteral("Not every track is the same."));
    Trace("Verify %s:\n%s", path.toUtf8().constData(), lines.join(QLatin1Char('\n')).toUtf8().constData());
    platform::MessageBox(lines.join(QLatin1Char('\n')), caption,
                         platform::MB_OK | (allSame ? platform::MB_ICONINFORMATION : platform::MB_ICONEXCLAMATION));
}
