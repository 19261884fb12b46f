#!/usr/bin/env python3
"""halvorin-sim on input a careless user or a hostile file gives it.

Each row runs halvorin-sim once, in a folder of its own, and must end with
exit status 2 and the error it names (a precise `FILE:LINE: error:` for a
bad line, a `halvorin-sim:` line for a file it cannot use), having changed
nothing: no file of its folder written, made, removed or renamed. Never an
abort, a crash or a hang: each run has a hang guard (hang_guard.py), and what
would be endless to read (/dev/zero, a file far larger than any run reads
through before the guard fires) must be refused unread.

Rows that need a file the simulator cannot read or write run it without the
power to override permissions when this runs as root (setpriv drops it), and
say so when they cannot.

usage: hostile_input.py HALVORIN_SIM WORKDIR
"""
import hashlib
import os
import re
import stat
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_arguments import simulator_and_workdir  # noqa: E402
from unprivileged import unprivileged  # noqa: E402
import hang_guard  # noqa: E402
import own_files  # noqa: E402

CAD = ('device cad Manufacturer="3Dconnexion" Product="CadMouse" Transport="USB" '
       'PrimaryUsagePage=1 PrimaryUsage=2\n')
# The end of the clock is 2^63 ns: 9223 waits of the longest kind fit, the
# next does not. Without an agent no timer fires, so they cost nothing.
CLOCK_WAITS = 9224
# A file this large (a hole, taking no room) is not read through by a run
# before its hang guard fires; where the filesystem takes no file this large,
# one of 2 GiB, which is still past the bound.
LARGE = 1 << 40
# Two keys this long make a defaults file larger than 1 MiB; one does not.
LONG_KEY = 600000
DEFAULTS_HEADER = "# halvorin-sim user defaults 1\n"


def snapshot(folder):
    """Everything in the folder, as (kind, mode, size, contents or device)."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            entry = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode), info.st_size, info.st_rdev)
            if stat.S_ISREG(info.st_mode) and info.st_size <= 1 << 20:
                entry += (hashlib.sha256(own_files.contents(path)).hexdigest(),)
            elif stat.S_ISLNK(info.st_mode):
                entry += (os.readlink(path),)
            seen[os.path.relpath(path, folder)] = entry
    return seen


class Row:
    def __init__(self, name, args, stdin=b"", error=None, setup=None, needs_unprivileged=False, env=None):
        self.name, self.args, self.stdin, self.error = name, args, stdin, error
        self.setup, self.needs_unprivileged = setup, needs_unprivileged
        self.env = env or {}


def make_fifo(folder):
    os.mkfifo(os.path.join(folder, "fifo"))


def make_device(folder):
    # As root a device node of its own, a copy of /dev/null's, which a fault
    # could only rename inside this folder; otherwise /dev/null itself,
    # which no ordinary user can move.
    if os.geteuid() == 0:
        os.mknod(os.path.join(folder, "node"), 0o644 | stat.S_IFCHR, os.makedev(1, 3))
    else:
        os.symlink("/dev/null", os.path.join(folder, "node"))


def make_large(folder):
    with open(os.path.join(folder, "large"), "wb") as f:
        try:
            f.truncate(LARGE)
        except OSError:
            f.truncate(2 << 30)


def make_with_mode(mode):
    def setup(folder):
        path = os.path.join(folder, "defaults")
        with open(path, "w") as f:
            f.write("# halvorin-sim user defaults 1\nother=true\nremappingDisabled=false\n")
        os.chmod(path, mode)
    return setup


def make_read_only_folder(folder):
    os.mkdir(os.path.join(folder, "locked"))
    os.chmod(os.path.join(folder, "locked"), 0o555)


def make_long_key_defaults(folder):
    # A file well within the bound, whose one key is long.
    with open(os.path.join(folder, "defaults"), "w") as f:
        f.write(DEFAULTS_HEADER + "k" * LONG_KEY + "=false\n")


def make_in_the_way(kind):
    def setup(folder):
        in_the_way = os.path.join(folder, ".d.halvorin-sim-write")
        if kind == "FIFO":
            os.mkfifo(in_the_way)
        elif kind == "directory":
            os.mkdir(in_the_way)
        else:
            os.symlink("elsewhere", in_the_way)
    return setup


def make_scenario(text):
    def setup(folder):
        with open(os.path.join(folder, "s.scn"), "w") as f:
            f.write(text)
    return setup


ROWS = [
    # A defaults key the store cannot keep is refused at its line.
    Row("key with =", ["-"], b'launch\ndefaults "a=b"=true\n',
        r'<stdin>:2: error: the key "a=b" cannot be stored: the key holds "=" \(usage: defaults KEY=true\|false\|absent\)'),
    Row("key with a line feed", ["-"], b'defaults "a\\nb"=true\n',
        r'<stdin>:1: error: the key "a\\nb" cannot be stored: the key holds a line feed \(usage: .*\)'),
    Row("key with a carriage return", ["--defaults", "{dir}/d", "-"], b'defaults "a\\u{D}b"=false\n',
        r'<stdin>:1: error: the key "a\\u\{D\}b" cannot be stored: the key holds a carriage return \(usage: .*\)'),
    # --defaults takes a regular file, or a missing one it may create.
    Row("defaults FIFO", ["--defaults", "{dir}/fifo", "-"], b"launch\n",
        r"halvorin-sim: --defaults {dir}/fifo: not a regular file \(a FIFO\)", setup=make_fifo),
    Row("defaults /dev/zero", ["--defaults", "/dev/zero", "-"], b"launch\n",
        r"halvorin-sim: --defaults /dev/zero: not a regular file \(a character device\)"),
    Row("defaults device node", ["--defaults", "{dir}/node", "-"], b"launch\nmenu toggle\n",
        r"halvorin-sim: --defaults {dir}/node: not a regular file \(a character device\)", setup=make_device),
    Row("defaults directory", ["--check", "--defaults", "{dir}", "{dir}/s.scn"], None,
        r"halvorin-sim: --defaults {dir}: not a regular file \(a directory\)", setup=make_scenario("launch\n")),
    Row("defaults larger than 1 MiB", ["--realtime", "--defaults", "{dir}/large", "-"], b"launch\n",
        r"halvorin-sim: --defaults {dir}/large: larger than 1 MiB", setup=make_large),
    Row("defaults unreadable", ["--defaults", "{dir}/defaults", "-"], b"launch\nmenu toggle\n",
        r"halvorin-sim: cannot read {dir}/defaults: Permission denied", setup=make_with_mode(0o200),
        needs_unprivileged=True),
    Row("defaults read-only", ["--defaults", "{dir}/defaults", "-"], b"launch\nmenu toggle\n",
        r"halvorin-sim: cannot write {dir}/defaults: Permission denied", setup=make_with_mode(0o444),
        needs_unprivileged=True),
    Row("defaults in a read-only folder", ["--defaults", "{dir}/locked/d", "-"], b"launch\nmenu toggle\n",
        r"halvorin-sim: cannot write {dir}/locked/d: Permission denied", setup=make_read_only_folder,
        needs_unprivileged=True),
    Row("defaults in no folder", ["--update", "--defaults", "{dir}/none/d", "{dir}/s.scn"], None,
        r"halvorin-sim: cannot write {dir}/none/d: the folder {dir}/none does not exist",
        setup=make_scenario("launch\nmenu toggle\n")),
    # Every defaults file a run writes, the next run reads: a key that would
    # make it larger than 1 MiB is refused at its line, the file unchanged.
    Row("defaults key past 1 MiB", ["--defaults", "{dir}/defaults", "-"],
        b'defaults "' + b"j" * LONG_KEY + b'"=true\n',
        r"<stdin>:1: error: cannot write {dir}/defaults: the file would be larger than 1 MiB \(%d bytes\), "
        r"which no run reads back" % (len(DEFAULTS_HEADER) + 2 * LONG_KEY + len("=false\n") + len("=true\n")),
        setup=make_long_key_defaults),
    # What stands where a write makes its temporary file is named.
    Row("temporary file is a FIFO", ["--defaults", "{dir}/d", "-"], b"defaults k=true\n",
        r"<stdin>:1: error: cannot write {dir}/d: {dir}/.d.halvorin-sim-write, where the write makes its "
        r"temporary file, is in the way: it is a FIFO", setup=make_in_the_way("FIFO")),
    Row("temporary file is a directory", ["--defaults", "{dir}/d", "-"], b"launch\nmenu toggle\n",
        r"<stdin>:2: error: cannot write {dir}/d: {dir}/.d.halvorin-sim-write, where the write makes its "
        r"temporary file, is in the way: it is a directory", setup=make_in_the_way("directory")),
    Row("temporary file is a link", ["--defaults", "{dir}/d", "-"], b"defaults k=false\n",
        r"<stdin>:1: error: cannot write {dir}/d: {dir}/.d.halvorin-sim-write, where the write makes its "
        r"temporary file, is in the way: it is a symbolic link", setup=make_in_the_way("link")),
    # Standard input is kept where TMPDIR says; a TMPDIR that is no folder
    # is named.
    Row("TMPDIR missing", ["-"], b"launch\n",
        r"halvorin-sim: cannot keep standard input for the run in TMPDIR={dir}/gone: No such file or directory",
        env={"TMPDIR": "{dir}/gone"}),
    # A sender ID that the registry holds for one of its own entries.
    Row("sender of the registry's own", ["-"], b"device a\ndevice b sender=0x200000000\n",
        r"<stdin>:2: error: sender ID 8589934592 is taken by an entry of the registry's own "
        r"\(IOPlatformExpertDevice, in the chain of the device with sender ID 4294967552\)"),
    # No input can hang the simulator.
    Row("wait past the longest", ["-"], b"trust on\nlaunch\nwait 1000000.5\n",
        r"<stdin>:3: error: cannot wait more than 1000000 seconds at once, not 1000000.5 \(usage: wait SECONDS\)"),
    Row("wait of 1e300", ["-"], b"trust on\nlaunch\nwait 1" + b"0" * 300 + b"\n",
        r"<stdin>:3: error: cannot wait more than 1000000 seconds at once, not 10{300} \(usage: wait SECONDS\)"),
    Row("wait past the end of the clock", ["-"], b"wait 1000000\n" * CLOCK_WAITS + b"launch\n",
        r"<stdin>:%d: error: the wait would run past the end of the simulated clock \(2\^63 ns, "
        r"about 292 years after boot\)" % CLOCK_WAITS),
    # Separators are no rows to choose, nor is a row past the menu's last:
    # the menu, as it stands, says so.
    Row("menu separator 3", ["-"], b"trust on\nlaunch\nmenu 3\n",
        r"<stdin>:3: error: row 3 is a separator, which cannot be chosen"),
    Row("menu separator 6", ["-"], b"launch\nmenu 0x6\n",
        r"<stdin>:2: error: row 6 is a separator, which cannot be chosen"),
    Row("menu row past the last", ["-"], b"launch\nmenu 8\n",
        r"<stdin>:2: error: there is no row 8; the rows are 1 to 7"),
    # A bad line anywhere: nothing runs, nothing is written.
    Row("bad line after writes", ["--defaults", "{dir}/d", "-"], CAD.encode() + b"launch\nmenu toggle\nlunch\n",
        r"<stdin>:4: error: unknown command 'lunch'"),
    Row("NUL byte", ["--defaults", "{dir}/d", "-"], b"launch\nmenu toggle\nshow\x00\n",
        r"<stdin>:3: error: NUL byte at column 5"),
    Row("over-long line", ["--realtime", "--defaults", "{dir}/d", "{dir}/s.scn"], None,
        r"{dir}/s.scn:2: error: line is longer than 1048576 bytes",
        setup=make_scenario("launch\n" + "#" * ((1 << 20) + 1) + "\n")),
]


def main():
    arguments = simulator_and_workdir(__doc__)
    if arguments is None:
        return 2
    simulator, workdir = arguments
    prefix = unprivileged()
    failures, skipped = [], []
    for number, row in enumerate(ROWS, 1):
        if row.needs_unprivileged and prefix is None:
            skipped.append(row.name)
            continue
        folder = os.path.join(workdir, "row-%02d" % number)
        os.mkdir(folder)
        if row.setup:
            row.setup(folder)
        args = [a.replace("{dir}", folder) for a in row.args]
        expected = row.error.replace("{dir}", re.escape(folder))
        command = (prefix if row.needs_unprivileged else []) + [simulator] + args
        before = snapshot(folder)
        try:
            env = dict(os.environ, **{k: v.replace("{dir}", folder) for k, v in row.env.items()})
            run = subprocess.run(command, input=row.stdin, capture_output=True, timeout=hang_guard.seconds(),
                                 env=env)
        except subprocess.TimeoutExpired:
            failures.append(hang_guard.hung("%s: the run's end" % row.name))
            continue
        after = snapshot(folder)
        errors = run.stderr.decode("utf-8", "replace")
        problems = []
        if run.returncode != 2:
            problems.append("exit status %d, expected 2" % run.returncode)
        if not re.fullmatch(expected + "\n", errors):
            problems.append("standard error %r does not match %r" % (errors[:500], expected))
        if after != before:
            changed = sorted(set(before) ^ set(after) | {k for k in before if k in after and before[k] != after[k]})
            problems.append("the folder changed: %s" % ", ".join(changed))
        if problems:
            failures.append("%s:\n    %s" % (row.name, "\n    ".join(problems)))
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    print("%d rows, %d failed%s" % (len(ROWS), len(failures),
                                     ", skipped (root without setpriv): " + ", ".join(skipped) if skipped else ""))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
