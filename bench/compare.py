#!/usr/bin/env python3
"""Runs tiklog, tikflip and tiktop against io_floor on synthetic boards and prints the table.

    python3 bench/compare.py [--build DIR] [--reps N] [--quick] [--disk DIR] [--shm DIR]

Each case runs the program and io_floor alternately (program first in odd rounds, floor first
in even ones), every run on a fresh copy of the same board, and reports the median wall time of
each, their ratio, user and system CPU and peak resident memory (from wait4, in the small launcher bench/measure). Boards come from
make_board; the working-disk boards live under --disk (default: DIR/bench-boards, beside the
build), the memory-file-system ones under --shm (default: /dev/shm). --quick runs every case at
tiny sizes once, to show that the tools work; its figures mean nothing.

Builds the benchmark targets in --build first when they are missing. Standard library only.
"""

import argparse
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
LOG_NAME = "C:\\MAX\\LOG\\MAX.LOG"


class Tools:
    def __init__(self, build):
        self.build = build
        self.tiklog = build / "tiklog" / "tiklog"
        self.tikflip = build / "tikflip" / "tikflip"
        self.tiktop = build / "tiktop" / "tiktop"
        self.make_board = build / "bench" / "make_board"
        self.io_floor = build / "bench" / "io_floor"
        self.listing_count = build / "bench" / "listing_count"
        self.measure = build / "bench" / "measure"

    def ensure(self):
        wanted = [self.tiklog, self.tikflip, self.tiktop, self.make_board, self.io_floor,
                  self.listing_count, self.measure]
        if all(p.exists() for p in wanted):
            return
        if not (self.build / "CMakeCache.txt").exists():
            subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(self.build), "-G", "Ninja",
                            "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DTIK_BENCH=ON"], check=True)
        subprocess.run(["cmake", "--build", str(self.build), "--target", "tiklog", "tikflip",
                        "tiktop", "make_board", "io_floor", "listing_count", "measure"], check=True)


class Run:
    """One finished process: wall seconds, CPU seconds, peak resident KiB, exit code."""

    def __init__(self, wall, user, system, rss_kib, code):
        self.wall, self.user, self.system, self.rss_kib, self.code = wall, user, system, rss_kib, code


def run(tools, cmd, cwd, env=None):
    """Runs `cmd` in `cwd` through the measure launcher; stops the comparison if it fails."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    result = Path(cwd).parent / (Path(cwd).name + ".measured")
    proc = subprocess.run([str(tools.measure), str(result)] + [str(c) for c in cmd], cwd=cwd,
                          env=full_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)
    if proc.returncode != 0:
        sys.exit(f"compare: {cmd[0]} exited {proc.returncode} in {cwd}\n{proc.stderr}")
    wall, user, system, rss, code = result.read_text().split()
    result.unlink()
    return Run(float(wall), float(user), float(system), int(rss), int(code))


class Board:
    """A board made once as a template; every run gets a fresh copy of it."""

    def __init__(self, tools, root, name, options, on_disk):
        self.tools = tools
        self.template = root / (name + ".template")
        self.work = root / (name + ".run")
        self.on_disk = on_disk
        if not self.template.exists():
            root.mkdir(parents=True, exist_ok=True)
            subprocess.run([str(tools.make_board), "--dir", str(self.template)] +
                           [str(o) for o in options], check=True)

    def fresh(self):
        if self.work.exists():
            shutil.rmtree(self.work)
        subprocess.run(["cp", "-a", str(self.template), str(self.work)], check=True)
        if self.on_disk:
            # The copy's dirty pages must not be written back during the timed run.
            os.sync()
        return self.work

    def remove(self):
        for path in (self.template, self.work):
            if path.exists():
                shutil.rmtree(path)


def tiklog_cmd(tools, board):
    return [tools.tiklog, LOG_NAME, "0"], {"TIK_DRIVE_C": "c"}


def tiklog_no_state_cmd(tools, board):
    return [tools.tiklog, "--no-state", LOG_NAME, "0"], {"TIK_DRIVE_C": "c"}


def tiklog_floor_cmd(tools, board):
    return [tools.io_floor, "tiklog", "tiklog.plan", "c/max/log/max.log"], {}


def night_floor_cmd(tools, board):
    return [tools.io_floor, "night", "tiklog.plan", "c/max/log/max.log"], {}


def tikflip_cmd(tools, board):
    return [tools.tikflip, "C:\\MAX"], {"TIK_DRIVE_C": "c"}


def tikflip_floor_cmd(tools, board):
    return [tools.io_floor, "tikflip", "tikflip.plan", "c/max/areas.ctl"], {}


def tiktop_cmd(tools, board):
    return [tools.tiktop, "C:\\MAX", "C:\\MAX\\TOPDL.BBS", "/N20"], {"TIK_DRIVE_C": "c"}


def tiktop_floor_cmd(tools, board):
    return [tools.io_floor, "tiktop", "tikflip.plan", "c/max/areas.ctl"], {}


def check_tiktop(work):
    bulletin = work / "c/max/TOPDL.BBS"
    if not bulletin.exists() or b"\r\n" not in bulletin.read_bytes():
        sys.exit(f"compare: tiktop wrote no bulletin in {work}")
    if list((work / "c").rglob("FILES.BAK")):
        sys.exit("compare: tiktop touched a list")


def check_tiklog(work):
    left = list((work / "c").rglob("FILES.BAK"))
    if left:
        sys.exit(f"compare: tiklog left {left[0]}")


def check_tikflip(work):
    areas = sum(1 for line in (work / "tikflip.plan").read_text().splitlines() if line)
    kept = len(list((work / "c").rglob("FILES.BAK")))
    if kept != areas:
        sys.exit(f"compare: tikflip kept {kept} backups for {areas} areas")


def compare(board, reps, program, floor, check):
    """Runs `program` and `floor` alternately `reps` times each; returns their lists of Runs."""
    runs = {"program": [], "floor": []}
    for r in range(reps):
        order = ["program", "floor"] if r % 2 == 0 else ["floor", "program"]
        for kind in order:
            work = board.fresh()
            cmd, env = (program if kind == "program" else floor)(board.tools, board)
            runs[kind].append(run(board.tools, cmd, work, env))
            if kind == "program":
                check(work)
    return runs["program"], runs["floor"]


def median(runs, field):
    return statistics.median(getattr(r, field) for r in runs)


def mib(kib):
    return kib / 1024


class Table:
    def __init__(self, title, columns):
        self.title, self.columns, self.rows = title, columns, []

    def add(self, *cells):
        self.rows.append([str(c) for c in cells])
        # Rows appear as they are measured: a long run shows its progress.
        if len(self.rows) == 1:
            print(f"\n### {self.title}\n", flush=True)
            print("| " + " | ".join(self.columns) + " |")
            print("|" + "|".join("---:" for _ in self.columns) + "|", flush=True)
        print("| " + " | ".join(self.rows[-1]) + " |", flush=True)


def pair_cells(prog, floor):
    p_wall, f_wall = median(prog, "wall"), median(floor, "wall")
    return [f"{p_wall:.3f}", f"{f_wall:.3f}", f"{p_wall / f_wall:.2f}",
            f"{median(prog, 'user'):.3f}", f"{median(floor, 'user'):.3f}",
            f"{median(prog, 'system'):.3f}", f"{median(floor, 'system'):.3f}",
            f"{mib(max(r.rss_kib for r in prog)):.1f}", f"{mib(max(r.rss_kib for r in floor)):.1f}"]


PAIR_COLUMNS = ["median s", "floor median s", "ratio", "user s", "floor user s", "sys s",
                "floor sys s", "peak RSS MiB", "floor peak RSS MiB"]


def filesystems(args):
    places = []
    if not args.no_disk:
        places.append(("disk", Path(args.disk) if args.disk else args.build / "bench-boards", True))
    shm = Path(args.shm) if Path(args.shm).is_dir() else Path(tempfile.gettempdir())
    places.append(("shm", shm / f"tik-bench-{os.getpid()}", False))
    return places


def describe_machine(args):
    cpu = platform.processor() or platform.machine()
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    print(f"Machine: {cpu}, {os.cpu_count()} cores, kernel {platform.release()}; "
          f"{args.reps} runs of each, alternately")
    for name, root, _ in filesystems(args):
        root.mkdir(parents=True, exist_ok=True)
        fs = subprocess.run(["df", "-T", str(root)], capture_output=True, text=True).stdout
        fs_type = fs.splitlines()[-1].split()[1] if fs else "?"
        print(f"{name}: {root} ({fs_type})")


def tiklog_cases(tools, args, sizes):
    table = Table("tiklog --no-state against the floor, 1 list rewrite per download",
                  ["fs", "lines per list", "downloads"] + PAIR_COLUMNS + ["ns per download-line"])
    for fs, root, on_disk in filesystems(args):
        for lines in sizes:
            board = Board(tools, root, f"tiklog-{lines}", ["--areas", args.areas, "--lines", lines,
                                                           "--downloads", args.downloads],
                          on_disk)
            prog, floor = compare(board, args.reps, tiklog_no_state_cmd, tiklog_floor_cmd,
                                  check_tiklog)
            ns = median(prog, "wall") / (args.downloads * lines) * 1e9
            table.add(fs, lines, args.downloads, *pair_cells(prog, floor), f"{ns:.1f}")
            board.remove()


def state_cases(tools, args, sizes):
    """The log's state: one journal record appended and synced before each list replacement,
    and the state itself written at the start and the end of the run."""
    table = Table("tiklog with the log's state against tiklog --no-state",
                  ["fs", "lines per list", "downloads"] + PAIR_COLUMNS + ["us per download"])
    for fs, root, on_disk in filesystems(args):
        for lines in sizes:
            board = Board(tools, root, f"state-{lines}", ["--areas", args.areas, "--lines", lines,
                                                          "--downloads", args.downloads],
                          on_disk)
            prog, plain = compare(board, args.reps, tiklog_cmd, tiklog_no_state_cmd, check_tiklog)
            extra = (median(prog, "wall") - median(plain, "wall")) / args.downloads * 1e6
            table.add(fs, lines, args.downloads, *pair_cells(prog, plain), f"{extra:.0f}")
            board.remove()


def tikflip_cases(tools, args, sizes):
    table = Table(f"tikflip against the floor, {args.flip_areas} areas",
                  ["fs", "lines per list", "areas"] + PAIR_COLUMNS)
    for fs, root, on_disk in filesystems(args):
        for lines in sizes:
            board = Board(tools, root, f"tikflip-{lines}",
                          ["--areas", args.flip_areas, "--lines", lines, "--downloads", 1], on_disk)
            prog, floor = compare(board, args.reps, tikflip_cmd, tikflip_floor_cmd, check_tikflip)
            table.add(fs, lines, args.flip_areas, *pair_cells(prog, floor))
            board.remove()


def tiktop_cases(tools, args, sizes):
    table = Table(f"tiktop against reading the lists, {args.flip_areas} areas",
                  ["fs", "lines per list", "areas"] + PAIR_COLUMNS)
    for fs, root, on_disk in filesystems(args):
        for lines in sizes:
            board = Board(tools, root, f"tiktop-{lines}",
                          ["--areas", args.flip_areas, "--lines", lines, "--downloads", 1], on_disk)
            prog, floor = compare(board, args.reps, tiktop_cmd, tiktop_floor_cmd, check_tiktop)
            table.add(fs, lines, args.flip_areas, *pair_cells(prog, floor))
            board.remove()


def upload_cases(tools, args):
    table = Table(f"a {args.upload_files:,}-file upload directory, {args.downloads} downloads "
                  "into it", ["fs"] + PAIR_COLUMNS + ["directory listings read"])
    for fs, root, on_disk in filesystems(args):
        board = Board(tools, root, "upload", ["--areas", 0, "--upload-files", args.upload_files,
                                              "--downloads", args.downloads], on_disk)
        prog, floor = compare(board, args.reps, tiklog_no_state_cmd, tiklog_floor_cmd,
                              check_tiklog)
        work = board.fresh()
        counted = subprocess.run([str(tools.listing_count), LOG_NAME, "0"], cwd=work,
                                 env=dict(os.environ, TIK_DRIVE_C="c"), capture_output=True,
                                 text=True).stdout.strip()
        listings = counted.rsplit(" ", 1)[-1]
        table.add(fs, *pair_cells(prog, floor), listings)
        board.remove()
        # Directories on the way, the log's, the upload one and the outbound: never per download.
        if not listings.isdigit() or int(listings) > 8:
            sys.exit(f"compare: {counted}")


def memory_cases(tools, args):
    table = Table("peak memory on one big list", ["program", "list MB", "longest line KiB",
                                                  "peak RSS MiB", "RSS less longest line MiB",
                                                  "floor peak RSS MiB"])
    fs, root, on_disk = filesystems(args)[-1]
    board = Board(tools, root, "memory", ["--areas", 1, "--lines", args.big_lines, "--downloads",
                                          args.big_downloads, "--noise", 0, "--longest",
                                          args.longest], on_disk)
    size = (board.template / "c/max/file/area001/FILES.BBS").stat().st_size
    for name, program, floor, check in (("tiklog", tiklog_cmd, tiklog_floor_cmd, check_tiklog),
                                        ("tikflip", tikflip_cmd, tikflip_floor_cmd,
                                         check_tikflip)):
        prog, fl = compare(board, 1, program, floor, check)
        rss = mib(max(r.rss_kib for r in prog))
        table.add(name, f"{size / 1e6:.0f}", f"{args.longest / 1024:.0f}", f"{rss:.1f}",
                  f"{rss - args.longest / 2**20:.1f}", f"{mib(max(r.rss_kib for r in fl)):.1f}")
    board.remove()


def compare_many(board, reps, commands, check):
    """Runs each of `commands` `reps` times, in a rotating order; returns their lists of Runs."""
    runs = [[] for _ in commands]
    for r in range(reps):
        for k in range(len(commands)):
            which = (k + r) % len(commands)
            work = board.fresh()
            cmd, env = commands[which](board.tools, board)
            runs[which].append(run(board.tools, cmd, work, env))
            if which == 0:
                check(work)
    return runs


NIGHT_COLUMNS = ["fs", "case", "median s", "floor median s", "ratio",
                 "per-download floor median s", "ratio to it", "user s", "floor user s", "sys s",
                 "floor sys s", "peak RSS MiB"]


def night_row(table, board, args, fs, case):
    prog, floor, per_download = compare_many(
        board, args.reps, [tiklog_cmd, night_floor_cmd, tiklog_floor_cmd], check_tiklog)
    p_wall, f_wall, d_wall = (median(prog, "wall"), median(floor, "wall"),
                              median(per_download, "wall"))
    table.add(fs, case, f"{p_wall:.3f}", f"{f_wall:.3f}", f"{p_wall / f_wall:.2f}",
              f"{d_wall:.3f}", f"{p_wall / d_wall:.3f}", f"{median(prog, 'user'):.3f}",
              f"{median(floor, 'user'):.3f}", f"{median(prog, 'system'):.3f}",
              f"{median(floor, 'system'):.3f}", f"{mib(max(r.rss_kib for r in prog)):.1f}")


def night_cases(tools, args):
    """A night's log counted with the state, each list rewritten once: against the floor that
    rewrites each touched list once (its syncs and the state's), and the per-download floor."""
    table = Table(f"the night: {args.night_downloads:,} downloads into {args.night_areas} lists "
                  f"of {args.night_lines:,} lines, each list rewritten once", NIGHT_COLUMNS)
    for fs, root, on_disk in filesystems(args):
        for case, extra in (("night", []), ("worst", ["--one-letter", "P"])):
            board = Board(tools, root, f"night-{case}",
                          ["--areas", args.night_areas, "--lines", args.night_lines,
                           "--downloads", args.night_downloads] + extra, on_disk)
            night_row(table, board, args, fs, case)
            board.remove()


def log_memory_cases(tools, args):
    """Peak memory against the log's size: the log is read a slice at a time."""
    table = Table("tiklog's peak memory against the log's size (shm)",
                  ["log MiB", "downloads", "other lines per download", "median s",
                   "peak RSS MiB"])
    fs, root, on_disk = filesystems(args)[-1]
    # The last case is a log of nothing but downloads: its slices are as full as they get.
    cases = [(downloads, 20) for downloads in args.log_memory_downloads]
    cases.append((args.log_memory_dense, 0))
    for downloads, noise in cases:
        board = Board(tools, root, f"log-memory-{downloads}-{noise}",
                      ["--areas", 10, "--lines", 100, "--downloads", downloads, "--noise", noise],
                      on_disk)
        size = (board.template / "c/max/log/max.log").stat().st_size
        runs = compare_many(board, 1, [tiklog_cmd], check_tiklog)[0]
        table.add(f"{size / 2**20:.1f}", downloads, noise, f"{median(runs, 'wall'):.3f}",
                  f"{mib(max(r.rss_kib for r in runs)):.1f}")
        board.remove()


def worst_cases(tools, args):
    table = Table("tiklog --no-state against the floor, every file entry beginning with the "
                  "downloaded name's letter", ["fs", "lines per list", "downloads"] +
                  PAIR_COLUMNS + ["ns per download-line"])
    fs, root, on_disk = filesystems(args)[-1]
    lines = args.worst_lines
    board = Board(tools, root, f"worst-{lines}", ["--areas", args.areas, "--lines", lines,
                                                  "--downloads", args.downloads,
                                                  "--one-letter", "P"], on_disk)
    prog, floor = compare(board, args.reps, tiklog_no_state_cmd, tiklog_floor_cmd, check_tiklog)
    ns = median(prog, "wall") / (args.downloads * lines) * 1e9
    table.add(fs, lines, args.downloads, *pair_cells(prog, floor), f"{ns:.1f}")
    board.remove()


def growth_cases(tools, args):
    table = Table("growth in downloads x list size (tiklog --no-state on shm)",
                  ["downloads", "lines per list", "median s", "floor median s", "ratio",
                   "µs per download", "ns per download-line"])
    fs, root, on_disk = filesystems(args)[-1]
    lines = args.growth_lines
    for downloads in args.growth_downloads:
        board = Board(tools, root, f"growth-{downloads}", ["--areas", args.areas, "--lines", lines,
                                                          "--downloads", downloads], on_disk)
        prog, floor = compare(board, args.reps, tiklog_no_state_cmd, tiklog_floor_cmd,
                              check_tiklog)
        wall = median(prog, "wall")
        table.add(downloads, lines, f"{wall:.3f}", f"{median(floor, 'wall'):.3f}",
                  f"{wall / median(floor, 'wall'):.2f}", f"{wall / downloads * 1e6:.0f}",
                  f"{wall / (downloads * lines) * 1e9:.1f}")
        board.remove()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", type=Path, default=SOURCE / "build-bench")
    parser.add_argument("--reps", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="tiny sizes, one run: a smoke test")
    parser.add_argument("--disk", help="directory on the working disk for boards")
    parser.add_argument("--shm", default="/dev/shm", help="memory file system for boards")
    parser.add_argument("--no-disk", action="store_true", help="memory file system only")
    parser.add_argument("--only", choices=["tiklog", "state", "tikflip", "worst", "tiktop",
                                           "upload", "memory", "growth", "night", "log-memory"],
                        action="append", help="run only these cases (repeatable)")
    parser.add_argument("--lines", type=int, action="append",
                        help="only these list sizes in the tiklog and tikflip cases (repeatable)")
    args = parser.parse_args()
    args.build = args.build.resolve()
    if args.quick:
        args.reps = 1
        args.areas, args.downloads, args.flip_areas = 3, 20, 5
        tiklog_sizes, tikflip_sizes, tiktop_sizes = [100, 1000], [100, 1000], [1000]
        args.upload_files, args.big_lines, args.longest, args.big_downloads = 500, 30_000, 100_000, 2
        args.growth_lines, args.growth_downloads = 1000, [10, 20]
        args.worst_lines = 1000
        args.night_areas, args.night_lines, args.night_downloads = 3, 100, 20
        args.log_memory_downloads, args.log_memory_dense = [100, 400], 400
    else:
        args.areas, args.downloads, args.flip_areas = 10, 1000, 100
        tiklog_sizes, tikflip_sizes = [100, 1000, 10_000, 100_000], [100, 1000, 10_000]
        tiktop_sizes = [1000, 10_000]
        # About 100 MB of list with a line of 1 MiB in its middle.
        args.upload_files, args.big_lines, args.longest, args.big_downloads = (
            20_000, 1_600_000, 1 << 20, 3)
        args.growth_lines, args.growth_downloads = 10_000, [250, 500, 1000, 2000]
        args.worst_lines = 10_000
        args.night_areas, args.night_lines, args.night_downloads = 50, 1000, 3000
        # Logs of about 16, 128 and 512 MiB.
        args.log_memory_downloads = [12_000, 100_000, 400_000]
        # About 9 MiB of download lines and nothing else.
        args.log_memory_dense = 150_000
    if args.lines:
        tiklog_sizes, tikflip_sizes = args.lines, args.lines

    tools = Tools(args.build)
    tools.ensure()
    describe_machine(args)
    only = set(args.only or ["tiklog", "state", "tikflip", "worst", "tiktop", "upload",
                             "memory", "growth", "night", "log-memory"])
    started = time.time()
    try:
        if "tiklog" in only:
            tiklog_cases(tools, args, tiklog_sizes)
        if "state" in only:
            state_cases(tools, args, [100, 1000] if args.quick else [100, 10_000])
        if "tikflip" in only:
            tikflip_cases(tools, args, tikflip_sizes)
        if "worst" in only:
            worst_cases(tools, args)
        if "tiktop" in only:
            tiktop_cases(tools, args, tiktop_sizes)
        if "upload" in only:
            upload_cases(tools, args)
        if "memory" in only:
            memory_cases(tools, args)
        if "growth" in only:
            growth_cases(tools, args)
        if "night" in only:
            night_cases(tools, args)
        if "log-memory" in only:
            log_memory_cases(tools, args)
    finally:
        for _, root, on_disk in filesystems(args):
            if not on_disk and root.exists():
                shutil.rmtree(root)
            elif root.exists() and not any(root.iterdir()):
                root.rmdir()
    print(f"\n({time.time() - started:.0f} s in all)")


if __name__ == "__main__":
    main()
