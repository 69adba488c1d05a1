#pragma once
// A started view over a virtual drive, ready for F12: the save-file dialog
// answered by a script, the encoder library loaded for real beside the
// fake layer, and a presser that clicks Cancel or Cancel All in the record
// progress dialog of a given track while it records.
#include "common/WavData.h"
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "bladeenc/bladeenc.h"
#include "extraction/RecordProgressDlg.h"
#include "platform/Dialogs.h"
#include "platform/Library.h"
#include "resources/resource_output.h"
#include "scsi/ReadModes.h"
#include "settings/SaveFileDialog.h"
#include "view/DiscViewFixture.h"

// While set, every call of the encoder waits: a test that must find the
// encoders still at work after the reading holds them until it has looked.
inline std::atomic<bool> gEncoderHeld{false};
inline BEENCODECHUNK gRealEncodeChunk = nullptr;
inline BE_ERR HeldEncodeChunk(HBE_STREAM stream, uint32_t samples, int16_t* input, uint8_t* output, uint32_t* bytes)
{
    while (gEncoderHeld.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return gRealEncodeChunk(stream, samples, input, output, bytes);
}

// The fake layer for the pass-through layer, the real libbladeenc.so (its
// encoder held while gEncoderHeld is set).
class LayerAndEncoderLoader : public platform::LibraryLoader {
public:
    void SetLayer(FakeAspiLayer& layer) { m_layer = &layer; }
    platform::HMODULE Load(const std::string& name) override
    {
        if (name != "BLADEENC.DLL")
            return m_layer->Load(name);
        platform::HMODULE h = m_real.Load(name);
        if (h)
            m_real_handles.insert(h);
        return h;
    }
    void* GetProc(platform::HMODULE m, const std::string& s) override
    {
        if (!m_real_handles.count(m))
            return m_layer->GetProc(m, s);
        void* proc = m_real.GetProc(m, s);
        if (proc && s == TEXT_BEENCODECHUNK) {
            gRealEncodeChunk = reinterpret_cast<BEENCODECHUNK>(proc);
            return reinterpret_cast<void*>(&HeldEncodeChunk);
        }
        return proc;
    }
    bool Free(platform::HMODULE m) override { return m_real_handles.count(m) ? m_real.Free(m) : m_layer->Free(m); }
    std::string LastError() override { return m_real.LastError(); }

private:
    FakeAspiLayer* m_layer = nullptr;
    platform::DlLibraryLoader m_real;
    std::set<platform::HMODULE> m_real_handles;
};

// While it lives, presses a button of the record progress dialog of `track`
// (or of the encoding dialog, whichever track it names) at its first message
// pump, and lets held encoders go on as it presses.
class ProgressPresser {
public:
    ProgressPresser(int track, int buttonId, bool encoding = false)
        : m_title(encoding ? QStringLiteral("Encoding track ") : QString::asprintf("from track %02i", track)),
          m_button(buttonId)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(0);
    }
    bool Pressed() const { return m_pressed; }
    int Track() const { return m_track; }   // of the dialog pressed
    // The record progress dialog's line of the encoders when it was pressed.
    const QString& EncodingLine() const { return m_encodingLine; }

private:
    void Look()
    {
        if (m_pressed)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = dynamic_cast<output::CProgressDialog*>(w);
            if (!dlg || !dlg->isVisible() || !dlg->windowTitle().contains(m_title))
                continue;
            m_track = dlg->windowTitle().right(2).toInt();
            if (auto* line = qobject_cast<QLabel*>(dlg->GetDlgItem(IDC_REC_ENCODING)))
                m_encodingLine = line->text();
            if (auto* b = qobject_cast<QPushButton*>(dlg->GetDlgItem(m_button))) {
                gEncoderHeld = false;
                b->click();
                m_pressed = true;
            }
        }
    }
    QString m_title;
    QString m_encodingLine;
    int m_track = 0;
    int m_button;
    bool m_pressed = false;
    QTimer m_timer;
};

struct SaveAnswer {
    QString path = {};     // empty: keep the proposal
    int mode = 0;          // the radio button to click
    QString bitrate = {};  // a list entry to choose, or "" for none
    bool chooseBitrate = false;
    int result = QDialog::Accepted;
};

class RecordTest : public ::testing::Test {
protected:
    RecordTest()
    {
        loader.SetLayer(v.s.layer);
        v.s.loader = std::make_unique<platform::ScopedLibraryLoader>(loader);
        settings::DeleteNullSamplesStart.Write(0);
        settings::DeleteNullSamplesEnd.Write(0);
    }
    void StartOn(aspi::DiscPtr image)
    {
        disc = image;
        v.Start(disc);
        // The drive's MMC read mode, as the Select CD-ROM dialog leaves it.
        CdRomDevice& d = v.s.doc->m_SelectedDevice;
        const ReadModeInfo* mode = FindReadMode(kReadModeMMC);
        d.m_CDRType = mode->Code;
        d.m_ReadModeName = mode->Name;
        d.m_ModeType = mode->ModeType;
        d.m_ChangeSS = mode->ChangeSS;
        d.m_OrgDensity = 0;
        d.m_OrgSectorSize = 2048;
        settings::DeleteNullSamplesStart.Write(0);
        settings::DeleteNullSamplesEnd.Write(0);
        settings::DefaultSavePath.Write(dir.path() + "/");
        v.ReadToc();
    }
    // F12 with the dialog answered; the dialog's proposal is kept.
    void PressF12(const SaveAnswer& a = {})
    {
        platform::ScopedModalHook hook([&](QDialog& d) {
            auto& dlg = dynamic_cast<CSaveFileDialog&>(d);
            proposal = dlg.selectedFiles().value(0);
            static const int kRadios[] = {IDC_RADIO_SAVE_WAV, IDC_RADIO_SAVE_MP3, IDC_RADIO_SAVE_WAV_MP3,
                                          IDC_RADIO_SAVE_WAV_MP3_DELETE, IDC_RADIO_SAVE_FLAC};
            static_cast<QAbstractButton*>(GetDlgItem(&dlg, kRadios[a.mode]))->click();
            if (a.chooseBitrate) {
                auto* list = GetDlgItemAs<QComboBox>(&dlg, IDC_BITRATE_LIST);
                const int i = list->findText(a.bitrate);
                list->setCurrentIndex(i);
                emit list->activated(i);
            }
            if (!a.path.isEmpty())
                dlg.selectFile(a.path);
            ++dialogs;
            return a.result;
        });
        v.View().OnCommand(IDC_BUTTON_RECORD);
        QCoreApplication::processEvents();
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files); }
    QStringList Trace() { return v.View().m_strTrace.Text().split('\n', Qt::SkipEmptyParts); }
    bool Traced(const QString& line) { return Trace().contains(line); }
    // The image's bytes of frames [from, from + count) of track (1-based).
    QByteArray ImageBytes(int track, uint32_t from, uint32_t count) const
    {
        QByteArray bytes(static_cast<qsizetype>(count) * 2352, '\0');
        disc->ReadBlocks(disc->m_Tracks[track - 1].m_Start + from, count, reinterpret_cast<uint8_t*>(bytes.data()));
        return bytes;
    }
    const std::vector<platform::RecordingMessageBox::Box>& Boxes() { return v.s.boxes.Boxes(); }

    QTemporaryDir dir;
    LayerAndEncoderLoader loader;   // outlives the view, whose document frees the layer through it
    DiscView v;
    aspi::DiscPtr disc;
    QString proposal;
    int dialogs = 0;
};

