#!/usr/bin/env python3
"""Crop against a plain resize of the same picture, measured in one run.

    bench/crop-vs-whole.py BUILD_DIR WORK_DIR MODE CROP_W CROP_H WHOLE_W WHOLE_H [REPEATS [EARLIER_BUILD_DIR]]

`vespera-bench resize` of a 640x427 picture (made in WORK_DIR with
`vespera-bench synth` on the first use, PPM in and out) in InterpolMode MODE,
once to CROP_W x CROP_H with Crop and once to WHOLE_W x WHOLE_H without, each
in its own process. For each: the medians of the operation's time (as
vespera-bench prints it) and of the process's peak memory (ru_maxrss of the
child), and the ratios crop / whole. With Crop the time and memory should
follow the output, so 640x427 to 36280x256 with Crop costs about what
640x427 to 9600x6400 costs, not what the 36280x24204 covering picture would.

With EARLIER_BUILD_DIR (another build's `vespera-bench`, say of the commit
before a change) each repeat runs that one's two cases just before ours:
before and after measured in the same run.
"""

import os
import re
import statistics
import subprocess
import sys


def run(bench, args):
    """Time (ms) of the operation and peak memory (MB) of the process."""
    proc = subprocess.Popen([bench] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    _, status, usage = os.wait4(proc.pid, 0)
    err = proc.stderr.read()
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(args)} failed:\n{err}")
    time_ms = float(re.search(r"time_ms=([0-9.]+)", err).group(1))
    return time_ms, usage.ru_maxrss / 1024.0


def measure(bench, work, picture, mode, crop_size, whole_size, repeats):
    out = os.path.join(work, "out.ppm")
    cases = {"crop": [str(crop_size[0]), str(crop_size[1]), mode, "1"],
             "whole": [str(whole_size[0]), str(whole_size[1]), mode, "0"]}
    figures = {name: [] for name in cases}
    for _ in range(repeats):
        for name, tail in cases.items():
            figures[name].append(run(bench, ["resize", picture, out] + tail))
    return {name: (statistics.median(t for t, _ in f), statistics.median(m for _, m in f))
            for name, f in figures.items()}


def report(label, figures, crop_size, whole_size):
    crop_ms, crop_mb = figures["crop"]
    whole_ms, whole_mb = figures["whole"]
    print(f"{label}:")
    print(f"  crop  {crop_size[0]}x{crop_size[1]}: {crop_ms:10.1f} ms {crop_mb:9.1f} MB")
    print(f"  whole {whole_size[0]}x{whole_size[1]}: {whole_ms:10.1f} ms {whole_mb:9.1f} MB")
    print(f"  crop / whole: time {crop_ms / whole_ms:.2f}x, peak memory {crop_mb / whole_mb:.2f}x")


def main():
    if len(sys.argv) not in (8, 9, 10):
        sys.exit(__doc__)
    build, work, mode = sys.argv[1], sys.argv[2], sys.argv[3]
    crop_size = (int(sys.argv[4]), int(sys.argv[5]))
    whole_size = (int(sys.argv[6]), int(sys.argv[7]))
    repeats = int(sys.argv[8]) if len(sys.argv) > 8 else 3
    earlier = sys.argv[9] if len(sys.argv) > 9 else None
    bench = os.path.join(build, "bench", "vespera-bench")
    os.makedirs(work, exist_ok=True)
    picture = os.path.join(work, "photo-640x427.ppm")
    if not os.path.exists(picture):
        subprocess.run([bench, "synth", picture, "640", "427"], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
    print(f"load average {os.getloadavg()[0]:.1f}, mode {mode}, median of {repeats}")
    if earlier:
        before = measure(os.path.join(earlier, "bench", "vespera-bench"), work, picture, mode, crop_size, whole_size,
                         repeats)
        report("before", before, crop_size, whole_size)
    after = measure(bench, work, picture, mode, crop_size, whole_size, repeats)
    report("after" if earlier else "this build", after, crop_size, whole_size)


if __name__ == "__main__":
    main()
