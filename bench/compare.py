#!/usr/bin/env python3
"""Times rowcap side by side with fold, expand, tr and plain copies.

Generates the test data with make_text, then runs every command in turn,
round after round (interleaved, so that machine noise falls on all of them
alike), removing the outputs before each run. Prints the processors it
runs on, the median time of each command and its median count of context
switches (voluntary and forced, of all its processes and threads), the
ratios that rowcap's targets are set in, and rowcap's peak resident
memory on several inputs. With
--cpus every command runs on those processors only (taskset), as on a
smaller machine, and rowcap is set against its single-thread build.

    bench/compare.py --build build [--size 256] [--rounds 9] [--cpus 0,1]
                     [--baseline OTHER_BUILD]
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import time


def run_once(command, cwd):
    """Returns (seconds, peak resident KiB, context switches) of one run of
    a shell command, the switches those of all its processes and threads."""
    start = time.perf_counter()
    child = subprocess.Popen(["/bin/sh", "-c", command], cwd=cwd)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {command}")
    return seconds, usage.ru_maxrss, usage.ru_nvcsw + usage.ru_nivcsw


def peak_memory(meter, rowcap, data, limit, cwd, options=()):
    """Returns rowcap's peak resident KiB on one input, the options before
    its arguments."""
    start_clean(cwd)
    done = subprocess.run([meter, rowcap, *options, data, str(limit)], cwd=cwd,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=True)
    return int(done.stdout)


def load():
    """Returns the machine's load averages over 1, 5 and 15 minutes, as
    uptime shows them."""
    return ", ".join(f"{value:.2f}" for value in os.getloadavg())


def start_clean(cwd):
    """Removes the outputs of earlier runs, so that no run truncates a big
    file, and lets the disk catch up, so that no run pays for the write-back
    of another's output."""
    for name in os.listdir(cwd):
        if name.startswith("1") or name in ("OUT", "console.log", "errors.log"):
            os.remove(os.path.join(cwd, name))
    os.sync()


def interleaved(commands, cwd, rounds, switches=None):
    """Returns the median seconds of each named command; puts the median
    count of its context switches into `switches` where given."""
    times = {name: [] for name in commands}
    counts = {name: [] for name in commands}
    for _ in range(rounds):
        for name, command in commands.items():
            start_clean(cwd)
            seconds, _, switched = run_once(command, cwd)
            times[name].append(seconds)
            counts[name].append(switched)
    if switches is not None:
        switches.update({name: statistics.median(values) for name, values in counts.items()})
    return {name: statistics.median(values) for name, values in times.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build", help="CMake build folder")
    parser.add_argument("--size", type=int, default=256, help="MiB of text")
    parser.add_argument("--rounds", type=int, default=9, help="runs of each command")
    parser.add_argument("--work", default=None, help="scratch folder")
    parser.add_argument("--only", default=None,
                        help="comma-separated command names to time, for a quick look")
    parser.add_argument("--baseline", default=None,
                        help="another build folder whose rowcap is timed beside this one")
    parser.add_argument("--cpus", default=None,
                        help="processors to run every command on, e.g. 0,1 (taskset)")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    rowcap = os.path.join(build, "rowcap")
    single = os.path.join(build, "rowcap_single_thread")
    if args.cpus:
        cpus = {int(c) for c in args.cpus.split(",")}
        os.sched_setaffinity(0, cpus)  # children inherit it
    processors = sorted(os.sched_getaffinity(0))
    print(f"processors: {len(processors)} ({','.join(map(str, processors))}) "
          f"of {os.cpu_count()} on this machine")
    make_text = os.path.join(build, "make_text")
    work = os.path.abspath(args.work or os.path.join(build, "bench-data"))
    os.makedirs(work, exist_ok=True)

    inputs = {"TEXT": (args.size, "ordinary"), "ENDLESS": (64, "endless"),
              "CONTROL": (16, "control"), "UTF8": (args.size, "utf8"),
              "RUSSIAN": (64, "utf8"), "JAPANESE": (32, "japanese")}
    for name, (mib, shape) in inputs.items():
        path = os.path.join(work, name)
        if not os.path.exists(path) or os.path.getsize(path) != mib << 20:
            subprocess.run([make_text, path, str(mib), shape], check=True)
    small = os.path.join(work, "SMALL")
    with open(os.path.join(work, "TEXT"), "rb") as source, open(small, "wb") as out:
        out.write(source.read(1024))

    commands = {
        "rowcap 80": f"{rowcap} TEXT 80 > console.log",
        "rowcap 64": f"{rowcap} TEXT 64 > console.log",
        "1 thread 80": f"{single} TEXT 80 > console.log",
        "1 thread 64": f"{single} TEXT 64 > console.log",
        "bytes UTF-8 80": f"{rowcap} UTF8 80 > console.log 2> errors.log",
        "--utf8 UTF-8 80": f"{rowcap} --utf8 UTF8 80 > console.log",
        "bytes Russian 80": f"{rowcap} RUSSIAN 80 > console.log 2> errors.log",
        "--utf8 Russian 80": f"{rowcap} --utf8 RUSSIAN 80 > console.log",
        "--width Russian 80": f"{rowcap} --width RUSSIAN 80 > console.log",
        "bytes Japanese 80": f"{rowcap} JAPANESE 80 > console.log 2> errors.log",
        "--width Japanese 80": f"{rowcap} --width JAPANESE 80 > console.log",
        "--check 80": f"{rowcap} --check TEXT 80 > console.log 2> errors.log || [ $? -eq 2 ]",
        "- 80 in a pipe": f"cat TEXT | {rowcap} - 80 2> console.log | cat > OUT",
        "- 80 redirected": f"{rowcap} - 80 < TEXT 2> console.log > OUT",
        "cat | cat": "cat TEXT | cat > OUT",
        "dd bs=64K": "dd if=TEXT of=OUT bs=64K status=none",
        "fold -b -w 80": "fold -b -w 80 TEXT > OUT",
        "fold -b -w 64": "fold -b -w 64 TEXT > OUT",
        "expand": "expand TEXT > OUT",
        "tr -d '\\r'": "tr -d '\\r' < TEXT > OUT",
    }
    if args.baseline:
        other = os.path.join(os.path.abspath(args.baseline), "rowcap")
        commands["baseline 80"] = f"{other} TEXT 80 > console.log"
        commands["baseline 64"] = f"{other} TEXT 64 > console.log"
        other_single = os.path.join(os.path.abspath(args.baseline), "rowcap_single_thread")
        commands["baseline 1t 80"] = f"{other_single} TEXT 80 > console.log"
        commands["baseline --check"] = (f"{other} --check TEXT 80 > console.log 2> errors.log"
                                        " || [ $? -eq 2 ]")
        commands["baseline - pipe"] = f"cat TEXT | {other} - 80 2> console.log | cat > OUT"
    commands["rowcap 1 KiB"] = f"{rowcap} SMALL 80 > console.log"
    commands["fold 1 KiB"] = "fold -b -w 80 SMALL > OUT"
    print(f"load at the start: {load()}")
    if args.only:
        wanted = args.only.split(",")
        switches = {}
        median = interleaved({k: v for k, v in commands.items() if k in wanted}, work, args.rounds,
                             switches)
        for name, seconds in median.items():
            print(f"  {name:16} {seconds * 1000:8.1f} ms {switches[name]:8.0f} context switches")
        print(f"load at the end: {load()}")
        return 0
    small = {name: commands.pop(name) for name in ("rowcap 1 KiB", "fold 1 KiB")}
    switches = {}
    median = interleaved(commands, work, args.rounds, switches)
    small_median = interleaved(small, work, max(100, args.rounds * 20))
    meter = os.path.join(build, "peak_memory")
    memory = {f"{name} {limit}": peak_memory(meter, rowcap, name, limit, work)
              for name in inputs for limit in (80, 64)}
    memory["UTF8 80 --utf8"] = peak_memory(meter, rowcap, "UTF8", 80, work, ["--utf8"])
    memory["JAPANESE 80 --width"] = peak_memory(meter, rowcap, "JAPANESE", 80, work, ["--width"])
    start_clean(work)

    print(f"load at the end: {load()}")
    print(f"{args.size} MiB CP866 text (TEXT) and {args.size} MiB UTF-8 Russian text (UTF8), "
          f"64 MiB of the Russian (RUSSIAN) and 32 MiB UTF-8 Japanese text (JAPANESE), "
          f"median of {args.rounds} interleaved runs")
    print(f"  {'':16} {'':8}    {'context switches':>16}")
    for name, seconds in median.items():
        print(f"  {name:16} {seconds * 1000:8.1f} ms {switches[name]:16.0f}")
    print("1 KiB file, start to exit")
    for name, seconds in small_median.items():
        print(f"  {name:16} {seconds * 1000:8.2f} ms")

    # Against the plain copy: on two processors or fewer the threads
    # share them, and the bound at 80 is wider.
    few = len(processors) <= 2
    checks = [
        ("rowcap 80 / cat | cat", median["rowcap 80"] / median["cat | cat"], 1.0),
        ("rowcap 80 / dd bs=64K", median["rowcap 80"] / median["dd bs=64K"], 1.0 if few else 0.9),
        ("rowcap 64 / dd bs=64K", median["rowcap 64"] / median["dd bs=64K"], 1.2),
        ("rowcap 80 / fold -b -w 80", median["rowcap 80"] / median["fold -b -w 80"], 0.15),
        ("rowcap 64 / cat | cat", median["rowcap 64"] / median["cat | cat"], 1.25),
        ("rowcap 64 / fold -b -w 64", median["rowcap 64"] / median["fold -b -w 64"], 0.2),
        ("rowcap 80 / single thread", median["rowcap 80"] / median["1 thread 80"], 1.0),
        ("rowcap 64 / single thread", median["rowcap 64"] / median["1 thread 64"], 1.0),
        ("--utf8 / bytes on UTF-8, 80", median["--utf8 UTF-8 80"] / median["bytes UTF-8 80"], 1.3),
        ("--utf8 / bytes, Russian 64 MiB", median["--utf8 Russian 80"] / median["bytes Russian 80"],
         1.3),
        ("--width / bytes, Russian 64 MiB", median["--width Russian 80"] / median["bytes Russian 80"],
         1.5),
        ("--width / bytes, Japanese 32 MiB",
         median["--width Japanese 80"] / median["bytes Japanese 80"], 3.0),
        ("--check 80 / rowcap 80", median["--check 80"] / median["rowcap 80"], 1.0),
        ("- 80 in a pipe / rowcap 80", median["- 80 in a pipe"] / median["rowcap 80"], 1.2),
        ("- 80 redirected / rowcap 80", median["- 80 redirected"] / median["rowcap 80"], 1.2),
        ("rowcap / fold on 1 KiB", small_median["rowcap 1 KiB"] / small_median["fold 1 KiB"], 1.0),
    ]
    if args.baseline:
        # The same program before a change: within the noise is what counts.
        checks += [
            ("rowcap 80 / baseline 80", median["rowcap 80"] / median["baseline 80"], 1.05),
            ("rowcap 64 / baseline 64", median["rowcap 64"] / median["baseline 64"], 1.05),
            ("1 thread 80 / baseline 1t 80", median["1 thread 80"] / median["baseline 1t 80"],
             1.05),
        ]
    checks += [(f"peak memory on {name} (MiB)", kib / 1024, 4.0) for name, kib in memory.items()]
    print("targets")
    missed = 0
    for name, value, bound in checks:
        verdict = "met" if value <= bound else "MISSED"
        missed += value > bound
        print(f"  {name:32} {value:6.2f}  (at most {bound:.2f})  {verdict}")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
