#pragma once
// File > "Convert wav -> &mp3" (command 32789): asks for a WAV file and the
// MP3 file to write, converts with the "KALVO: Save MP3" dialog and tells
// the result. The main frame calls it with itself as parent.
#include "output/Mp3Progress.h"

class QWidget;

void OnFileConvertWavToMp3(QWidget* parent, output::IDocumentTitle* document = nullptr);
