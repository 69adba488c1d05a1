#include "RipResume.h"

#include "extraction/KeptTracks.h"
#include "output/FlacEncoder.h"
#include "platform/OutputFile.h"

#include <QFile>
#include <cerrno>

namespace {

using extraction::Kept;

TrackPlan Refuse(const QString& path)
{
    TrackPlan p;
    p.Step = TrackStep::Refuse;
    const int there = platform::CheckOutputName(QFile::encodeName(path).toStdString());
    p.Refusal = there == ELOOP ? QStringLiteral("%1: %2").arg(path, QString::fromStdString(platform::OutputErrorText(ELOOP)))
                               : QStringLiteral("%1 exists; kalvo-rip never overwrites a file").arg(path);
    return p;
}

TrackPlan Plan(TrackStep step, const extraction::TrackReport& report = {})
{
    TrackPlan p;
    p.Step = step;
    p.Report = report;
    return p;
}

} // namespace

TrackPlan PlanTrack(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, int track, int mode,
                    const QString& wavPath, const QString& mp3Path)
{
    const auto number = static_cast<uint8_t>(track);
    extraction::TrackReport wav, mp3;
    const auto mp3There = [&] { return platform::CheckOutputName(QFile::encodeName(mp3Path).toStdString()); };
    switch (mode) {
    case extraction::SaveWav:
        switch (extraction::KeepWav(device, dev, toc, number, wavPath, wav)) {
        case Kept::None: return Plan(TrackStep::Record);
        case Kept::Whole: return Plan(TrackStep::Kept, wav);
        case Kept::Foreign: return Refuse(wavPath);
        }
        break;
    case extraction::SaveMp3:
        switch (extraction::KeepMp3(device, dev, toc, number, mp3Path, false, mp3)) {
        case Kept::None: return Plan(TrackStep::Record);
        case Kept::Whole: return Plan(TrackStep::Kept, mp3);
        case Kept::Foreign: return Refuse(mp3Path);
        }
        break;
    case extraction::SaveFlac: {
        const QString flacPath = output::CFlacEncoder::FlacPathFor(wavPath);
        extraction::TrackReport flac;
        switch (extraction::KeepFlac(toc, number, flacPath, flac)) {
        case Kept::None: return Plan(TrackStep::Record);
        case Kept::Whole: return Plan(TrackStep::Kept, flac);
        case Kept::Foreign: return Refuse(flacPath);
        }
        break;
    }
    case extraction::SaveWavThenMp3: {
        // The log names the WAV; the MP3 beside it is made from it.
        const Kept w = extraction::KeepWav(device, dev, toc, number, wavPath, wav);
        const int m = mp3There();
        if (w == Kept::Foreign || (w == Kept::None && m != 0))
            return Refuse(w == Kept::Foreign ? wavPath : mp3Path);
        if (w == Kept::None)
            return Plan(TrackStep::Record);
        if (m == ELOOP)
            return Refuse(mp3Path);
        return Plan(m == 0 ? TrackStep::Convert : TrackStep::Kept, wav);
    }
    default: {   // WAV then MP3, the WAV deleted: the MP3 is what stays
        const Kept m = extraction::KeepMp3(device, dev, toc, number, mp3Path, true, mp3);
        if (m == Kept::Foreign)
            return Refuse(mp3Path);
        const Kept w = extraction::KeepWav(device, dev, toc, number, wavPath, wav);
        if (w == Kept::Foreign)
            return Refuse(wavPath);
        if (m == Kept::Whole)
            return Plan(TrackStep::Kept, mp3);
        return Plan(w == Kept::Whole ? TrackStep::Convert : TrackStep::Record, wav);
    }
    }
    return Plan(TrackStep::Record);
}
