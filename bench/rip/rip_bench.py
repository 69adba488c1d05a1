#!/usr/bin/env python3
"""kalvo-rip side by side with the system's tools, every figure in one run.

  bench/rip/rip_bench.py [BUILD_DIR] [--runs N] [--pairs N] [--baseline OTHER_KALVO_RIP]
  cmake --build build --target bench_rip

1. A 74-minute 15-track image (X.cue beside X.bin, as cd-paranoia opens the
   .bin by the sheet's name) ripped to WAV on ext4 and on tmpfs, against
   `cp` of the .bin into the same folder and `cd-paranoia -B -Z` writing its
   WAV files from the same image; the processor time (user and system) of
   the kalvo-rip process against its wall time; `kalvo-rip --list` against
   `cd-paranoia -Q`; a 99-track rip against a 1-track rip of the same 74
   minutes (one .bin, two sheets). Paired runs: each round runs every
   contender once, in turn, after the output folder was emptied, synced and
   left to settle for a few seconds;
   the figures are medians over the rounds (of the times, and of the
   per-round ratios).
2. A 10-minute one-track image ripped to WAV through the whole loop (virtual
   drive, 27-block reads, trimming on) against `cp` of the same .bin into the
   same folder. Beside them the floor of any reader that takes the audio into
   its own buffer: pread and write of the .bin in 63504-byte pieces (one
   27-block read each), and the same in page-aligned 64 KiB pieces, which the
   kernel writes into larger page-cache folios.
3. Mode mp3 (encoding while reading) on that image against `lame -b 128` on
   the equivalent WAV.
4. Peak resident size of kalvo-rip for a 1-minute and a 74-minute image, and
   for a 74-minute generated disc (Image=generated:1:4440).
Parts 2-4 are warm (the image read once before), write into one folder on
the same file system, alternate between the contenders and keep the best of
N. The machine's load is printed before and after: on a busy machine the
ratios are what to look at.
"""
import argparse
import glob
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PIECE = 27 * 2352


PEAK = None   # bench_rip_peak: runs a child and reports its wall time and peak RSS


def run(cmd, env, cwd=None, with_cpu=False):
    """Wall time and peak RSS (kB) of one child (and its processor time, s)."""
    proc = subprocess.run([PEAK] + cmd, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed: {proc.stderr.decode()}")
    seconds, kilobytes, cpu = proc.stdout.decode().split()
    if with_cpu:
        return float(seconds), int(kilobytes), float(cpu)
    return float(seconds), int(kilobytes)


def floor_copy(src, dst, piece=PIECE):
    """pread + write in pieces: two copies, as any reader has them."""
    start = time.perf_counter()
    fin = os.open(src, os.O_RDONLY)
    fout = os.open(dst, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    buf = bytearray(piece)
    view = memoryview(buf)
    offset = 0
    while True:
        n = os.preadv(fin, [buf], offset)
        if n <= 0:
            break
        os.write(fout, view[:n])
        offset += n
    os.close(fout)
    os.close(fin)
    return time.perf_counter() - start


def best_of(runs, contenders):
    """contenders: name -> (prepare, measure); alternated, best of runs each."""
    times = {name: [] for name in contenders}
    for _ in range(runs):
        for name, (prepare, measure) in contenders.items():
            prepare()
            times[name].append(measure())
    return {name: min(t) for name, t in times.items()}


def median(values):
    return statistics.median(values)


def paired(pairs, contenders):
    """contenders: name -> (prepare, measure); every round runs each once, in
    turn (the order rotating), and keeps what measure returned."""
    results = {name: [] for name in contenders}
    names = list(contenders)
    for r in range(pairs):
        for name in names[r % len(names):] + names[:r % len(names)]:
            prepare, measure = contenders[name]
            prepare()
            results[name].append(measure())
    return results


def ratio_row(label, results, name, against, target):
    a, b = results[name], results[against]
    ratios = [x / y for x, y in zip(a, b)]
    return (label, median(a), median(b), f"{median(ratios):.2f}x", target)


SETTLE = 3.0   # seconds


def settle():
    """After a delete: the dirty pages written out and the system's deferred
    work done (a virtual machine hands freed memory back to its host a few
    seconds later, and memory taken back costs more), so every run starts
    alike."""
    os.sync()
    time.sleep(SETTLE)


def write_sheet(path, binname, starts, title):
    """A cue sheet over binname with a track at each start (blocks)."""
    with open(path, "w") as f:
        f.write(f'TITLE "{title}"\nPERFORMER "rip_bench"\nFILE "{binname}" BINARY\n')
        for n, lba in enumerate(starts, 1):
            m, rest = divmod(lba, 75 * 60)
            sec, fr = divmod(rest, 75)
            f.write(f"  TRACK {n:02d} AUDIO\n    INDEX 01 {m:02d}:{sec:02d}:{fr:02d}\n")


def long_image_rows(work, rips, mkdisc, env, pairs):
    """Part 1: the 74-minute image on ext4 and tmpfs, --list, 99 tracks."""
    rows = []
    image = os.path.join(work, "X.cue")
    subprocess.run([mkdisc, "--tracks", "15", "--seconds", "296", image], check=True, stdout=subprocess.DEVNULL)
    binfile = image[:-4] + ".bin"
    blocks = os.path.getsize(binfile) // 2352
    one = os.path.join(work, "One.cue")
    many = os.path.join(work, "Many.cue")
    write_sheet(one, "X.bin", [0], "One Track")
    write_sheet(many, "X.bin", [i * (blocks // 99) for i in range(99)], "Many Tracks")
    with open(binfile, "rb") as f:   # in the page cache, like cp's source
        while f.read(1 << 20):
            pass
    paranoia = shutil.which("cd-paranoia")
    folders = [("ext4", os.path.join(work, "out-disk"))]
    shm = "/dev/shm"
    if os.path.isdir(shm) and os.access(shm, os.W_OK):
        folders.append(("tmpfs", tempfile.mkdtemp(prefix="kalvo-rip-bench-", dir=shm)))
    try:
        for fs, out in folders:
            os.makedirs(out, exist_ok=True)
            kind = subprocess.run(["stat", "-f", "-c", "%T", out], capture_output=True, text=True).stdout.strip()

            def empty():
                for f in glob.glob(os.path.join(out, "*")):
                    os.remove(f)
                settle()

            cpu = {name: [] for name in rips}

            def rip_of(name, rip):
                def measure():
                    wall, _, used = run([rip, "--image", image, "--mode", "wav", "--out", out], env, with_cpu=True)
                    cpu[name].append(used / wall)
                    return wall
                return measure

            contenders = {name: (empty, rip_of(name, rip)) for name, rip in rips.items()}
            contenders["cp"] = (empty, lambda: run(["cp", binfile, os.path.join(out, "copy.bin")], env)[0])
            if paranoia:
                contenders["cd-paranoia"] = (empty, lambda: run([paranoia, "-d", image, "-B", "-Z"], env, cwd=out)[0])
            t = paired(pairs, contenders)
            empty()
            for name in rips:
                rows.append(ratio_row(f"74-min 15-track WAV rip ({fs}: {kind}), {name} / cp", t, name, "cp", "<= 1.3x"
                                      if fs == "ext4" else ""))
                if paranoia:
                    rows.append(ratio_row(f"  {name} / cd-paranoia -B -Z", t, name, "cd-paranoia", "<= 1.0x"))
                rows.append((f"  {name} processor time / wall time", median(cpu[name]), None,
                             f"{median(cpu[name]):.2f}x", "<= 1.1x"))
    finally:
        for fs, out in folders:
            shutil.rmtree(out, ignore_errors=True)

    contenders = {name: (lambda: None, (lambda r: lambda: run([r, "--image", image, "--list"], env)[0])(rip))
                  for name, rip in rips.items()}
    if paranoia:
        contenders["cd-paranoia -Q"] = (lambda: None, lambda: run([paranoia, "-d", image, "-Q"], env)[0])
    t = paired(pairs * 5, contenders)
    for name in rips:
        if paranoia:
            rows.append(ratio_row(f"--list, {name} / cd-paranoia -Q", t, name, "cd-paranoia -Q", "<= 2x"))

    out = os.path.join(work, "out-tracks")
    os.makedirs(out)

    def empty_tracks():
        for f in glob.glob(os.path.join(out, "*")):
            os.remove(f)
        settle()

    contenders = {}
    for name, rip in rips.items():
        for label, sheet in (("99", many), ("1", one)):
            contenders[f"{name} {label}"] = (empty_tracks, (lambda r, c: lambda: run(
                [r, "--image", c, "--mode", "wav", "--out", out], env)[0])(rip, sheet))
    t = paired(pairs, contenders)
    empty_tracks()
    for name in rips:
        rows.append(ratio_row(f"99-track / 1-track rip of 74 min, {name}", t, f"{name} 99", f"{name} 1", "<= 1.05x"))
    os.remove(binfile)
    return rows


def machine_line(folder):
    load = " ".join(f"{x:.2f}" for x in os.getloadavg())
    fs = subprocess.run(["stat", "-f", "-c", "%T", folder], capture_output=True, text=True).stdout.strip()
    return f"{os.cpu_count()} CPUs, load {load}, Linux {platform.release()}, {fs} file system"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--pairs", type=int, default=7, help="rounds of the paired runs of part 1")
    parser.add_argument("--baseline", help="another kalvo-rip to measure beside this one (an older build)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    rips = {"kalvo-rip": os.path.join(build, "bin", "kalvo-rip")}
    if args.baseline:
        rips["baseline"] = os.path.abspath(args.baseline)
    mkdisc = os.path.join(build, "bin", "kalvo-mkdisc")
    global PEAK
    PEAK = os.path.join(build, "bin", "bench_rip_peak")

    work = tempfile.mkdtemp(prefix="kalvo-rip-bench-")
    try:
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "cfg"))
        out = os.path.join(work, "out")
        os.makedirs(out)
        print(f"machine at start: {machine_line(work)}")

        def image(seconds):
            cue = os.path.join(work, f"disc{seconds}.cue")
            subprocess.run([mkdisc, "--tracks", "1", "--seconds", str(seconds), cue], check=True,
                           stdout=subprocess.DEVNULL)
            with open(cue[:-4] + ".bin", "rb") as f:   # warm: in the page cache like cp's source
                while f.read(1 << 20):
                    pass
            return cue

        def empty_out():
            for f in glob.glob(os.path.join(out, "*")):
                os.remove(f)

        def timed(cmd):
            return lambda: run(cmd, env)[0]

        rows = long_image_rows(work, rips, mkdisc, env, args.pairs)
        cue = image(600)
        binfile = cue[:-4] + ".bin"
        copy = os.path.join(out, "copy.bin")
        contenders = {name: (empty_out, timed([rip, "--image", cue, "--mode", "wav", "--out", out]))
                      for name, rip in rips.items()}
        contenders["cp"] = (empty_out, timed(["cp", binfile, copy]))
        contenders["floor"] = (empty_out, lambda: floor_copy(binfile, copy))
        contenders["aligned"] = (empty_out, lambda: floor_copy(binfile, copy, 65536))
        t = best_of(args.runs, contenders)
        for name in rips:
            rows.append((f"10-min image to WAV, {name} / cp", t[name], t["cp"], f"{t[name] / t['cp']:.2f}x", "< 1.3x"))
        rows.append(("  floor: pread+write 63504 B / cp", t["floor"], t["cp"], f"{t['floor'] / t['cp']:.2f}x", ""))
        rows.append(("  same in 65536 B (page-aligned) / cp", t["aligned"], t["cp"], f"{t['aligned'] / t['cp']:.2f}x", ""))

        empty_out()
        run([rips["kalvo-rip"], "--image", cue, "--mode", "wav", "--out", out], env)
        wav = os.path.join(work, "equivalent.wav")
        shutil.move(glob.glob(os.path.join(out, "*.wav"))[0], wav)
        mp3 = os.path.join(work, "lame.mp3")
        contenders = {name: (empty_out, timed([rip, "--image", cue, "--mode", "mp3", "--bitrate", "128", "--out", out]))
                      for name, rip in rips.items()}
        contenders["lame"] = (lambda: os.path.exists(mp3) and os.remove(mp3),
                              timed(["lame", "--quiet", "-b", "128", wav, mp3]))
        t = best_of(max(1, min(args.runs, 3)), contenders)
        for name in rips:
            rows.append((f"10-min image to MP3 128, {name} / lame -b 128", t[name], t["lame"],
                         f"{t[name] / t['lame']:.3f}x", "< 1.05x"))
        os.remove(wav)
        os.remove(binfile)

        rss = {}
        for minutes in (1, 74):
            c = image(minutes * 60)
            for name, rip in rips.items():
                empty_out()
                rss[name, minutes] = run([rip, "--image", c, "--mode", "wav", "--out", out], env)[1] / 1024
            os.remove(c[:-4] + ".bin")
        empty_out()
        for name in rips:
            rows.append((f"peak RSS {name}: 74-min / 1-min image", rss[name, 74], rss[name, 1],
                         f"{rss[name, 74] - rss[name, 1]:+.1f} MB", "within 5 MB"))

        gen_cfg = os.path.join(work, "gen")
        os.makedirs(os.path.join(gen_cfg, "BRELLWICK"))
        with open(os.path.join(gen_cfg, "BRELLWICK", "virtual-drives.ini"), "w") as f:
            f.write("[Drive1]\nImage=generated:1:4440\n")
        gen_env = dict(env, XDG_CONFIG_HOME=gen_cfg)
        for name, rip in rips.items():
            empty_out()
            peak = run([rip, "--drive", "D", "--mode", "wav", "--out", out], gen_env)[1] / 1024
            rows.append((f"peak RSS {name}: 74-min generated disc", peak, None, "", "< 32 MB"))
        empty_out()

        print(f"machine at end:   {machine_line(work)}")
        print(f"74-min image: medians of {args.pairs} paired rounds (--list: of {args.pairs * 5}); "
              f"10-min image: best of {args.runs} (MP3: of {max(1, min(args.runs, 3))}); seconds or MB")
        print(f"{'figure':<48} {'measured':>10} {'against':>10} {'ratio':>10}  target")
        for label, a, b, ratio, target in rows:
            against = f"{b:10.3f}" if b is not None else f"{'':>10}"
            print(f"{label:<48} {a:10.3f} {against} {ratio:>10}  {target}")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
