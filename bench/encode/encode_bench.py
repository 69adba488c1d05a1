#!/usr/bin/env python3
"""kalvo-rip's encoders on worker threads against the command-line encoders
run one track after another, both sides in one run.

  bench/encode/encode_bench.py [BUILD_DIR]
  cmake --build build --target bench_encode

A 74-minute 15-track generated image (kalvo-mkdisc --tracks 15 --seconds 296):
1. kalvo-rip --mode mp3 --bitrate 128 against `lame -b 128` over the 15 WAV
   files one after another, on every core this machine gives, and both
   pinned to two cores (taskset -c 0,1).
2. kalvo-rip --mode flac (level 5) against `flac -5` over the WAV files.
3. The peak resident size of each kalvo-rip run.
The image is read once before (warm). The machine's load is printed before
and after: on a busy machine the ratios say less.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

TRACKS, SECONDS = 15, 296
BLOCK = 2352


def peak_run(peak, cmd, env=None):
    proc = subprocess.run([peak] + cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed: {proc.stderr.decode()}")
    seconds, kilobytes, cpu = proc.stdout.decode().split()
    return float(seconds), int(kilobytes), float(cpu)


def serial(peak, pin, cmds):
    total = 0.0
    for c in cmds:
        total += peak_run(peak, pin + c)[0]
    return total


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    binary = os.path.join(build, "bin")
    rip, mkdisc, peak = (os.path.join(binary, n) for n in ("kalvo-rip", "kalvo-mkdisc", "bench_rip_peak"))
    for tool in ("lame", "flac", "taskset"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: scripts/deps.sh bench")
    work = tempfile.mkdtemp(prefix="kalvo-encode-bench-")
    try:
        cue = os.path.join(work, "disc.cue")
        subprocess.run([mkdisc, "--tracks", str(TRACKS), "--seconds", str(SECONDS), cue], check=True,
                       stdout=subprocess.DEVNULL)
        # The same tracks as WAV files, for the command-line encoders.
        per = SECONDS * 75 * BLOCK
        wavs = []
        with open(os.path.join(work, "disc.bin"), "rb") as image:
            for t in range(TRACKS):
                data = image.read(per)
                path = os.path.join(work, f"t{t + 1:02}.wav")
                with open(path, "wb") as f:
                    f.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
                            struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16) + b"data" +
                            struct.pack("<I", len(data)))
                    f.write(data)
                wavs.append(path)
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
        print(f"cores: {len(os.sched_getaffinity(0))}, load before: {os.getloadavg()}")

        def kalvo(mode, pin):
            out = os.path.join(work, "out")
            shutil.rmtree(out, ignore_errors=True)
            os.mkdir(out)
            args = ["--image", cue, "--mode", mode, "--out", out] + (["--bitrate", "128"] if mode == "mp3" else [])
            return peak_run(peak, pin + [rip] + args, env)

        def lame(pin):
            return serial(peak, pin, [["lame", "--quiet", "-b", "128", w, w + ".mp3"] for w in wavs])

        def flac(pin):
            return serial(peak, pin, [["flac", "-s", "-f", "-5", w, "-o", w + ".flac"] for w in wavs])

        results = []
        for name, pin, ours, theirs, limit in (
                ("MP3 128, every core", [], lambda p: kalvo("mp3", p), lame, 0.25),
                ("MP3 128, two cores", ["taskset", "-c", "0,1"], lambda p: kalvo("mp3", p), lame, 0.65),
                ("FLAC level 5, every core", [], lambda p: kalvo("flac", p), flac, 0.25)):
            seconds, kb, cpu = ours(pin)
            peer = theirs(pin)
            ratio = seconds / peer
            results.append((name, seconds, peer, ratio, limit, kb))
            print(f"{name:26} kalvo-rip {seconds:7.2f} s ({cpu:6.2f} s of processor)  one after another "
                  f"{peer:7.2f} s  ratio {ratio:.3f} (at most {limit})  peak {kb / 1024:.0f} MB (under 200)  "
                  f"load {os.getloadavg()[0]:.1f}")
        print(f"load after: {os.getloadavg()}")
        return 0 if all(r[3] <= r[4] and r[5] < 200 * 1024 for r in results) else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
