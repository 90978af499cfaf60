#!/usr/bin/env python3
"""The basket's thumbnails with Browse opened while they are being built.

    xvfb-run -a -s "-screen 0 1280x1024x24" \\
        bench/basket-browse-thumbs.py BUILD_DIR WORK_DIR [COUNT [EARLIER_BUILD_DIR]]

The real program is started with COUNT (20000) small pictures on its command
line (a basket, batch mode on), in a private HOME; in one run it is left
alone, in the other Batch > Browse is opened 2 s after its start, on a folder
of 500 other pictures. For each: the time from the start until the program
went idle (the last 0.2 s in which it used more than a fifth of a processor,
found once it stayed below that for 5 s, or the cut-off of 120 s), then the
program is ended with File > Exit (it saves its thumbnail cache) and
`vespera-bench thumbs-count` tells how many of the basket's pictures the
cache holds. So "idle" with fewer than COUNT cached means the build stopped
for good. With EARLIER_BUILD_DIR (another build's program, say of the commit
before a change) both runs are made with that one first: before and after in
the same run, counted by BUILD_DIR's vespera-bench.

The pictures (`vespera-bench thumbs-folder ... small`) are made in WORK_DIR
on the first use.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

BROWSE_AFTER_S = 2.0
CUT_OFF_S = 120.0
QUIET_S = 5.0
SAMPLE_S = 0.2
BUSY_SHARE = 0.2
BROWSED_COUNT = 500


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=20)


def find_window(pid, timeout_s=60):
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", "^ORVEK Vespera 3").stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    raise RuntimeError("the program showed no window")


def keys(window, *sequence):
    for key in sequence:
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "--clearmodifiers", key)
        time.sleep(0.3)  # a menu opens between the keys


def ensure_pictures(bench, work, count):
    basket = os.path.join(work, f"basket{count}")
    browsed = os.path.join(work, "browsed")
    for folder, n in ((basket, count), (browsed, BROWSED_COUNT)):
        if not os.path.isdir(folder) or len(os.listdir(folder)) != n:
            shutil.rmtree(folder, ignore_errors=True)
            subprocess.run([bench, "thumbs-folder", folder, str(n), "small"], check=True, capture_output=True)
    return basket, browsed


def run(program, bench, basket, browsed, browse):
    root = tempfile.mkdtemp(prefix="basket-browse-")
    env = dict(os.environ)
    for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_CACHE_HOME", "cache"),
                      ("XDG_DATA_HOME", "data"), ("XDG_RUNTIME_DIR", "runtime"), ("TMPDIR", "tmp")):
        env[name] = os.path.join(root, sub)
        os.makedirs(env[name], mode=0o700)
    env["QT_QPA_PLATFORM"] = "xcb"
    settings = os.path.join(env["XDG_CONFIG_HOME"], "ORVEK", "ORVEK Vespera.conf")
    os.makedirs(os.path.dirname(settings))
    with open(settings, "w") as f:
        f.write(f"[BROWSER]\nDEFAULT={browsed}\n")
    paths = sorted(os.path.join(basket, name) for name in os.listdir(basket))
    start = time.monotonic()
    process = subprocess.Popen([program, *paths], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = find_window(process.pid)
        if browse:
            time.sleep(max(0.0, start + BROWSE_AFTER_S - time.monotonic()))
            keys(window, "alt+b", "Down", "Return")
        last_busy = time.monotonic()
        before = cpu_seconds(process.pid)
        while True:
            time.sleep(SAMPLE_S)
            now = time.monotonic()
            used = cpu_seconds(process.pid)
            if used - before > BUSY_SHARE * SAMPLE_S:
                last_busy = now
            before = used
            if now - last_busy >= QUIET_S or now - start >= CUT_OFF_S:
                break
        idle_s = last_busy - start
        cut_off = now - start >= CUT_OFF_S
        keys(window, "alt+f", "x")
        process.wait(timeout=120)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
    cache = os.path.join(env["XDG_CACHE_HOME"], "ORVEK", "ORVEK Vespera", "QVIMGBRW_QZTHM")
    counted = subprocess.run([bench, "thumbs-count", basket, cache], capture_output=True, text=True)
    match = re.search(r"cached=(\d+) of=(\d+)", counted.stdout)
    shutil.rmtree(root, ignore_errors=True)
    return idle_s, cut_off, (int(match.group(1)) if match else -1), (int(match.group(2)) if match else -1)


def measure(label, program, bench, basket, browsed):
    for browse in (False, True):
        idle_s, cut_off, cached, total = run(program, bench, basket, browsed, browse)
        print(f"{label} browse={'2s' if browse else 'no'} idle_s={idle_s:.1f}{' (cut-off)' if cut_off else ''} "
              f"basket_cached={cached} of={total}", flush=True)


def main():
    if len(sys.argv) < 3 or len(sys.argv) > 5:
        print(__doc__, file=sys.stderr)
        return 2
    build, work = sys.argv[1], sys.argv[2]
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 20000
    bench = os.path.join(build, "bench", "vespera-bench")
    os.makedirs(work, exist_ok=True)
    basket, browsed = ensure_pictures(bench, work, count)
    print(f"load_average={os.getloadavg()[0]:.2f} basket={count} browsed={BROWSED_COUNT}", flush=True)
    if len(sys.argv) > 4:
        measure("before", os.path.join(sys.argv[4], "bin", "vespera"), bench, basket, browsed)
    measure("after", os.path.join(build, "bin", "vespera"), bench, basket, browsed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
