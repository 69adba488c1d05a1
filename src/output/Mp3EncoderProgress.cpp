// CMp3Encoder: the "KALVO: Save MP3" dialog around a conversion.
#include "output/Mp3Encoder.h"

#include "output/Mp3ProgressDlg.h"

bool CMp3Encoder::CreateProgress(QWidget* ownerHint, output::IDocumentTitle* document)
{
    if (m_dialog)
        DestroyProgress();
    m_document = document;
    m_dialog = std::make_unique<output::CMp3ProgressDlg>([this] { OnCancel(); });
    if (!m_dialog->Create(ownerHint)) {
        m_dialog->DestroyWindow(true);
        m_dialog.reset();
        return false;
    }
    m_progress = m_dialog.get();
    return true;
}

void CMp3Encoder::DestroyProgress()
{
    if (!m_dialog)
        return;
    m_dialog->DestroyWindow(true);
    if (m_progress == m_dialog.get())
        m_progress = nullptr;
    m_dialog.reset();
}

void CMp3Encoder::OnCancel()
{
    m_errorText = QStringLiteral("Cancel-Button pressed");
    m_cancel = true;
}
