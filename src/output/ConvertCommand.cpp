#include "output/ConvertCommand.h"

#include "output/Mp3Encoder.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "settings/SettingsTable.h"

#include <QFileInfo>

namespace {

// The MP3 dialog's default extension: a name typed without one gets ".mp3".
QString WithDefaultExtension(const QString& path)
{
    return QFileInfo(path).fileName().contains('.') ? path : path + QStringLiteral(".mp3");
}

QString WithoutWavExtension(const QString& path)
{
    return path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive) ? path.left(path.size() - 4) : path;
}

} // namespace

void OnFileConvertWavToMp3(QWidget* parent, output::IDocumentTitle* document)
{
    CMp3Encoder encoder;
    if (!encoder.LoadEncoder(true))
        return;

    const QString wavPath = platform::GetOpenFileName(
        parent, QStringLiteral("KALVO: Select file (16bit, stereo, 44,1 KHz) to convert to MP3"),
        settings::DefaultSavePath.Read(), QStringLiteral("Wave-file (*.wav)"));
    if (wavPath.isEmpty())
        return;
    const QString chosen = platform::GetSaveFileName(parent, QStringLiteral("KALVO: Save MP3-file"),
                                                     WithoutWavExtension(wavPath), QStringLiteral("MP3-file (*.mp3)"));
    if (chosen.isEmpty())
        return;
    const QString mp3Path = WithDefaultExtension(chosen);

    encoder.CreateProgress(nullptr, document);
    const unsigned bitrate = static_cast<unsigned>(settings::MP3Bitrate.Read());
    const int result = encoder.ConvertFile(wavPath, mp3Path, bitrate);
    encoder.DestroyProgress();

    const QString text = result == 0
        ? QString::asprintf("Convert WAV -> MP3 successfully in %1.0f s", encoder.Elapsed())
        : QStringLiteral("Convert WAV -> MP3 stopped because an error occured:\n") + encoder.ErrorText();
    platform::MessageBox(text, QStringLiteral("KALVO"), platform::MB_OK);
}
