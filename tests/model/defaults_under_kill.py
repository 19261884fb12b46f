#!/usr/bin/env python3
"""The defaults file of halvorin-sim when the simulator is killed at any moment.

Each round starts `halvorin-sim --realtime --defaults FILE -`, feeds it a
launch and a quick stream of toggles, kills it with SIGKILL at a random
moment, and then launches the agent again on the same file. The new launch
must read the last value the killed run announced, or the one write after
it that a kill can catch before its announcement: the old or the new value,
never anything else and never an error. Then the file is cut short at every length
and filled with garbage: a file that still reads is read; one that does not
is reported (escaped: no control character reaches the terminal), read as
empty and left as it was, and the next write keeps it aside as FILE.damaged,
or under the next free FILE.damaged.N when that name is taken. A run killed
while it keeps a damaged file aside leaves the file whole and the damaged
one somewhere. Kills leave at most one temporary file behind, the one the
next write takes over. A file that cannot be read, or is a device node, is
refused before the run and never overwritten.

Seeded and bounded: --seed and --rounds.
"""
import argparse
import os
import random
import re
import signal
import stat
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from unprivileged import unprivileged  # noqa: E402
import hang_guard  # noqa: E402
from script_arguments import fresh_folder  # noqa: E402
import own_files  # noqa: E402

KEY = "remappingDisabled"
WRITTEN = re.compile(r"^defaults: " + KEY + r"=(true|false)$")


def launch_and_read(sim, path):
    """A fresh launch on the file: the stored value it shows, or None."""
    run = subprocess.run([sim, "--defaults", path, "-"], input="launch\nshow defaults\nshow\n",
                         capture_output=True, text=True, timeout=hang_guard.seconds())
    if run.returncode != 0 or run.stderr:
        raise AssertionError("the launch after a kill failed (status %d): %s" % (run.returncode, run.stderr.strip()))
    shown = [m.group(1) for m in map(WRITTEN.match, run.stdout.splitlines()) if m]
    if len(shown) > 1:
        raise AssertionError("the launch shows the key %d times:\n%s" % (len(shown), run.stdout))
    value = shown[0] if shown else None
    # The agent itself read it: the toggle row says what a press would do.
    toggle = '"Enable"' if value == "true" else '"Disable"'
    if ('menu: 4 ' + toggle) not in run.stdout:
        raise AssertionError("the agent did not start from %s=%s:\n%s" % (KEY, value, run.stdout))
    return value


def killed_round(sim, path, rng):
    """One run killed at a random moment; the values it announced, in order."""
    toggles = rng.randint(1, 300)
    # Some kills land in the first moments, before or during the launch.
    delay = rng.uniform(0.0, 0.01) if rng.random() < 0.3 else rng.uniform(0.0, 0.25)
    process = subprocess.Popen([sim, "--realtime", "--defaults", path, "-"], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        process.stdin.write(b"launch\n" + b"menu toggle\n" * toggles)
        process.stdin.flush()
    except BrokenPipeError:
        pass
    time.sleep(delay)
    process.send_signal(signal.SIGKILL)
    out, err = process.communicate(timeout=hang_guard.seconds())
    if process.returncode not in (-signal.SIGKILL, 0):
        raise AssertionError("the killed run ended with status %d: %s" % (process.returncode, err.decode()))
    if err:
        raise AssertionError("the killed run reported: %s" % err.decode())
    return [m.group(1) for m in map(WRITTEN.match, out.decode().splitlines()) if m]


HEADER = "# halvorin-sim user defaults 1"


def parses(text):
    """What the file format says of `text`: the stored value, or False if it is bad.

    The header line first, then one KEY=true|false a line, each key once.
    """
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0] != HEADER:
        return False
    value = None
    for line in lines[1:]:
        match = re.fullmatch(KEY + r"=(true|false)", line)
        if not match or value is not None:
            return False
        value = match.group(1)
    return value


def damaged_files(sim, directory, good, rng):
    """Every prefix of a good file, and garbage: read when it reads; otherwise
    reported, read as empty, left as it was, and kept aside at the next write."""
    cases = [good[:n] for n in range(len(good) + 1)]
    for _ in range(20):
        cases.append(bytes(rng.randrange(256) for _ in range(rng.randint(1, 80))))
    cases.append(good.replace(b"true", b"yes").replace(b"false", b"no"))
    cases.append(good + good.split(b"\n", 1)[1])  # the key twice
    # A key made to reach the terminal: twice, so that the report names it.
    crafted = b"\x1b]0;owned\x07\x1b[31m=true\n"
    cases.append(HEADER.encode() + b"\n" + crafted + crafted)
    path = os.path.join(directory, "damaged")
    for case in cases:
        for leftover in (path, path + ".damaged"):
            if os.path.exists(leftover):
                os.unlink(leftover)
        with open(path, "wb") as f:
            f.write(case)
        run = subprocess.run([sim, "--defaults", path, "-"], input=b"launch\nshow defaults\nshow\n",
                             capture_output=True, timeout=hang_guard.seconds())
        try:
            expected = parses(case.decode("utf-8"))
        except UnicodeDecodeError:
            expected = False
        with open(path, "rb") as f:
            after = f.read()
        if after != case:
            raise AssertionError("reading %r changed the file to %r" % (case, after))
        if run.returncode != 0:
            raise AssertionError("a run on the file %r failed (status %d): %r" % (case, run.returncode, run.stderr))
        shown = re.findall(KEY + r"=(true|false)", run.stdout.decode())
        no_control_characters(run.stderr, "the file %r" % case)
        if expected is False:
            if ("defaults file " + path).encode() not in run.stderr:
                raise AssertionError("the bad file %r was not reported (stderr %r)" % (case, run.stderr))
            if shown or b'menu: 4 "Disable"' not in run.stdout:
                raise AssertionError("the bad file %r did not read as empty:\n%s" % (case, run.stdout.decode()))
            # The first write keeps what the user had beside the new file.
            toggled = subprocess.run([sim, "--defaults", path, "-"], input=b"launch\nmenu toggle\n",
                                     capture_output=True, timeout=hang_guard.seconds())
            with open(path + ".damaged", "rb") as f:
                kept = f.read()
            with open(path, "rb") as f:
                rewritten = f.read().decode()
            if toggled.returncode != 0 or kept != case or parses(rewritten) != "true":
                raise AssertionError("after a write the bad file %r was not kept aside (kept %r, new %r)" %
                                     (case, kept, rewritten))
            continue
        if run.stderr:
            raise AssertionError("the good file %r was reported: %r" % (case, run.stderr))
        if shown != ([expected] if expected else []):
            raise AssertionError("the file %r read as %r" % (case, shown))
    return len(cases)


def no_control_characters(errors, what):
    text = errors.decode("utf-8", "replace")
    if any(ord(c) < 0x20 and c != "\n" or 0x7F <= ord(c) <= 0x9F for c in text):
        raise AssertionError("%s put a control character on standard error: %r" % (what, errors))


def state_of(path):
    info = os.lstat(path)
    data = own_files.contents(path) if stat.S_ISREG(info.st_mode) else None
    return (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode), info.st_rdev, data)


def refused_files(sim, directory):
    """Files the simulator must refuse before the run, and leave as they are."""
    rows = 0
    folder = os.path.join(directory, "refused")
    os.mkdir(folder)
    os.chmod(folder, 0o755)
    unreadable = os.path.join(folder, "unreadable")
    with open(unreadable, "w") as f:
        f.write(HEADER + "\nother=true\n" + KEY + "=true\n")
    os.chmod(unreadable, 0o200)
    node = os.path.join(folder, "node")
    if os.geteuid() == 0:
        os.mknod(node, 0o644 | stat.S_IFCHR, os.makedev(1, 3))  # /dev/null's numbers, in a folder of ours
    else:
        os.symlink("/dev/null", node)
    prefix = unprivileged()
    cases = [(node, [], "--defaults %s: not a regular file (a character device)" % node)]
    if prefix is not None:
        cases.append((unreadable, prefix, "cannot read %s: Permission denied" % unreadable))
    else:
        print("root without setpriv: the unreadable file is not checked")
    for path, run_as, message in cases:
        before = {name: state_of(os.path.join(folder, name)) for name in os.listdir(folder)}
        run = subprocess.run(run_as + [sim, "--defaults", path, "-"], input=b"launch\nmenu toggle\n",
                             capture_output=True, timeout=hang_guard.seconds())
        after = {name: state_of(os.path.join(folder, name)) for name in os.listdir(folder)}
        if run.returncode != 2 or run.stderr.decode() != "halvorin-sim: %s\n" % message or run.stdout:
            raise AssertionError("%s was not refused before the run (status %d): %r" %
                                 (path, run.returncode, run.stderr))
        if after != before:
            raise AssertionError("refusing %s changed the folder: %r -> %r" % (path, before, after))
        rows += 1
    return rows


def damaged_kept_aside(sim, directory):
    """A second damage never overwrites what the first one kept."""
    path = os.path.join(directory, "twice")
    earlier = b"what an earlier damage kept"
    with open(path + ".damaged", "wb") as f:
        f.write(earlier)
    for number, garbage in enumerate((b"garbage one\n", b"garbage two\n"), 1):
        with open(path, "wb") as f:
            f.write(garbage)
        run = subprocess.run([sim, "--defaults", path, "-"], input=b"launch\nmenu toggle\n",
                             capture_output=True, timeout=hang_guard.seconds())
        kept = path + ".damaged.%d" % number
        if run.returncode != 0 or ("keeps it as " + kept).encode() not in run.stderr:
            raise AssertionError("damage %d was not to be kept as %s (status %d): %r" %
                                 (number, kept, run.returncode, run.stderr))
        with open(kept, "rb") as f:
            if f.read() != garbage:
                raise AssertionError("%s does not hold the damaged file" % kept)
        with open(path + ".damaged", "rb") as f:
            if f.read() != earlier:
                raise AssertionError("the earlier %s.damaged was overwritten" % path)
        with open(path, "rb") as f:
            if parses(f.read().decode()) != "true":
                raise AssertionError("the new file after damage %d is not sound" % number)
    return 2


def killed_while_keeping_aside(sim, directory, rng, rounds):
    """A kill at any moment of the first write after damage loses nothing: the
    path holds the damaged file or a sound one, and the damaged one is kept."""
    folder = os.path.join(directory, "aside")
    os.mkdir(folder)
    path = os.path.join(folder, "defaults")
    for number in range(1, rounds + 1):
        for name in os.listdir(folder):
            os.unlink(os.path.join(folder, name))
        garbage = b"damaged %d\n" % number
        with open(path, "wb") as f:
            f.write(garbage)
        process = subprocess.Popen([sim, "--realtime", "--defaults", path, "-"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            process.stdin.write(b"launch\n" + b"menu toggle\n" * rng.randint(1, 5))
            process.stdin.flush()
        except BrokenPipeError:
            pass
        time.sleep(rng.uniform(0.0, 0.05))
        process.send_signal(signal.SIGKILL)
        process.communicate(timeout=hang_guard.seconds())
        if not os.path.exists(path):
            raise AssertionError("round %d: a kill while the damaged file was kept aside left no file" % number)
        with open(path, "rb") as f:
            now = f.read()
        kept = [name for name in os.listdir(folder) if name.startswith("defaults.damaged")]
        if now != garbage:
            if parses(now.decode()) is False:
                raise AssertionError("round %d: the file is neither the old one nor a sound one: %r" % (number, now))
            if not any(open(os.path.join(folder, name), "rb").read() == garbage for name in kept):
                raise AssertionError("round %d: the damaged file was replaced and is kept nowhere" % number)
    return rounds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=40)
    options = parser.parse_args()

    rng = random.Random(options.seed)
    options.workdir = fresh_folder(options.workdir)
    path = os.path.join(options.workdir, "defaults")

    stored = launch_and_read(options.sim, path)
    kills = {"before any write": 0, "after writes": 0}
    for number in range(1, options.rounds + 1):
        announced = killed_round(options.sim, path, rng)
        # Each toggle writes the file, atomically, before the run prints the
        # line that announces it; a kill can fall between the two. So the
        # file holds the last value announced (or the one stored before the
        # run) or the one write after it, never anything else.
        last = announced[-1] if announced else stored
        allowed = [last, "false" if last == "true" else "true"]
        try:
            now = launch_and_read(options.sim, path)
        except AssertionError as error:
            raise AssertionError("round %d (seed %d): %s" % (number, options.seed, error))
        if now not in allowed:
            raise AssertionError("round %d (seed %d): the file holds %s=%s after a run that last announced %s" %
                                 (number, options.seed, KEY, now, announced[-2:] or "nothing"))
        kills["after writes" if announced else "before any write"] += 1
        stored = now
    leftovers = [name for name in os.listdir(options.workdir) if name != "defaults"]
    # A write killed half-way leaves its temporary file, which the next one
    # takes over: never more than the one.
    if len(leftovers) > 1 or any(name != ".defaults.halvorin-sim-write" for name in leftovers):
        raise AssertionError("the kills left these behind: %s" % ", ".join(sorted(leftovers)))

    if not os.path.exists(path):
        subprocess.run([options.sim, "--defaults", path, "-"], input=b"launch\nmenu toggle\n",
                       capture_output=True, timeout=hang_guard.seconds(), check=True)
    with open(path, "rb") as f:
        good = f.read()
    damaged = damaged_files(options.sim, options.workdir, good, rng)
    damaged += damaged_kept_aside(options.sim, options.workdir)
    refused = refused_files(options.sim, options.workdir)
    aside = killed_while_keeping_aside(options.sim, options.workdir, rng, max(options.rounds // 4, 5))
    print("%d kills (%d before any write, %d after writes), %d damaged files, %d refused files, "
          "%d kills while a damaged file was kept aside; temporary files left behind by the kills: %d" %
          (options.rounds, kills["before any write"], kills["after writes"], damaged, refused, aside,
           len(leftovers)))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as error:
        print("FAIL: %s" % error, file=sys.stderr)
        sys.exit(1)
