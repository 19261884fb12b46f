#!/usr/bin/env python3
"""halvorin-sim under a signal sent from outside the process.

realtime: starts `halvorin-sim --realtime -` with a CadMouse, trust on, the
agent launched and the CadMouse's converted middle button held, keeps
standard input open, and sends SIGNAL to the simulator's process:

- TERM, INT: the agent quits at its next tick through its termination
  sequence. The process must end by the signal alone (its standard input
  stays open, so nothing else would end it), having printed the synthetic
  release (a line ending in " posted") and then "exit: 0", with status 0.
- HUP: its default action ends the process: killed by SIGHUP, no "exit: 0".

realtime-stream: the same as TERM or INT, but the signal keeps coming, one
every half millisecond, until the process has ended; RUNS times over. Each
run must end as one signal would end it: the release, "exit: 0", status 0.

virtual: a scenario on virtual time that launches the agent, chooses the
menu's toggle (which writes its defaults file: the sign, seen from outside,
that the run is past its launch) and then waits for years, run from a file;
the signal, sent once that file is there, stops the simulator between two
commands or inside a wait: status 128 + the signal's number, the line
"halvorin-sim: stopped by SIGTERM" (or SIGINT) on standard error, and
nothing of the agent's quitting (no "exit: 0"): the signal was the
simulator's, not the agent's.

virtual-random: scenarios on virtual time that launch the agent over and
over (launch and quit; launch, signal TERM and a wait), each run sent SIGTERM
or SIGINT at a random moment once it has begun to run, for SECONDS: each run
must be stopped by the signal as above, never go on as if the agent had taken
it. The seed is printed, and a failure names it.

blocked: a virtual-time run blocked where it waits on someone else: --check,
or a plain run, of a FIFO nobody writes to (blocked in its open), a plain
run reading a standard input that never comes, a run whose transcript, or
--check whose diff, goes into a pipe nobody reads (the agent's thread or the
simulator's own blocked in a write), one whose standard error goes there
too. Each is sent SIGNAL once it is seen to be blocked there, its handler in
place (a thread of it asleep in the FIFO's open or the pipe's read, as /proc
says; the pipe full, and the defaults file it writes before it blocks
there), and must end, with status 128 + the signal's number and the
"stopped by" line where standard error can be read; the defaults file a
blocked run wrote holds its write whole, with no temporary file beside it.

Every wait is bounded by a hang guard (hang_guard.py), so a hang fails the
test instead of blocking it, saying what it waited for. The guards are no
measure of how promptly a signal takes effect: each run here would go on
for ever, or for years of virtual time, without its signal, so a run that
ends is one the signal ended.

usage: signal_from_outside.py HALVORIN_SIM realtime|realtime-stream|virtual|virtual-random|blocked TERM|INT|HUP|ANY [RUNS|SECONDS]
"""
import array
import fcntl
import os
import random
import select
import tempfile
import termios
import queue
import signal
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import hang_guard  # noqa: E402

SCENARIO = (
    'device cad Manufacturer="3Dconnexion" Product="CadMouse" Transport="USB"'
    " PrimaryUsagePage=1 PrimaryUsage=2\n"
    "trust on\n"
    "launch\n"
    "down cad\n"
)
STREAM_INTERVAL = 0.0005
# Long enough that no run gets to its end before the signal, whatever the
# build: each wait fires the agent's timer a million times.
VIRTUAL_SCENARIO = "trust on\nlaunch\nmenu toggle\n" + "wait 1000000\n" * 1000 + "show tap\nmenu toggle\n"
# Launches all the way: the agent's handlers are put in place at every one,
# and raised to at every `signal`. Each takes well under a millisecond, so
# no run gets to the end of its scenario before its signal.
LAUNCH_SCENARIOS = {
    "launch-quit": "trust on\n" + "launch\nquit\n" * 200000,
    "launch-signal": "trust on\n" + "launch\nsignal TERM\nwait 1\n" * 100000,
    "signal-int": "launch\nshow tap\n" + "signal INT\nwait 0.5\nwait 0.5\nlaunch\n" * 100000,
}
LONGEST_DELAY = 0.05


def fail(message, lines=(), errors=""):
    print("FAIL: " + message, file=sys.stderr)
    if lines:
        print("transcript:\n  " + "\n  ".join(lines), file=sys.stderr)
    if errors:
        print("standard error:\n" + errors, file=sys.stderr)
    sys.exit(1)


def reader(stream, sink):
    for raw in iter(stream.readline, b""):
        sink.put(raw.decode("utf-8", "replace").rstrip("\n"))
    sink.put(None)


def realtime_run(simulator, name, stream):
    """One real-time run; returns (status, lines, errors, seconds to the end)."""
    number = getattr(signal, "SIG" + name)
    process = subprocess.Popen(
        [simulator, "--realtime", "-"],
        stdin=subprocess.PIPE,
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
    )
    out = queue.Queue()
    err_chunks = []
    threading.Thread(target=reader, args=(process.stdout, out), daemon=True).start()
    threading.Thread(target=lambda: err_chunks.append(process.stderr.read()), daemon=True).start()
    lines = []
    try:
        # Standard input stays open: the run must end by the signal alone.
        process.stdin.write(SCENARIO.encode())
        process.stdin.flush()

        deadline = time.monotonic() + hang_guard.seconds()
        while not any(line.startswith("app: other-mouse-down ") for line in lines):
            remaining = deadline - time.monotonic()
            try:
                line = out.get(timeout=max(remaining, 0.01))
            except queue.Empty:
                fail(hang_guard.hung("the CadMouse's press, converted"), lines)
            if line is None:
                fail("halvorin-sim ended before the press was converted", lines)
            lines.append(line)

        sent = time.monotonic()
        if stream:
            while process.poll() is None and time.monotonic() - sent < hang_guard.seconds():
                try:
                    os.kill(process.pid, number)
                except ProcessLookupError:
                    break
                time.sleep(STREAM_INTERVAL)
        else:
            process.send_signal(number)
        try:
            status = process.wait(timeout=hang_guard.seconds())
        except subprocess.TimeoutExpired:
            fail(hang_guard.hung("the end of halvorin-sim after SIG%s" % name), lines)
        elapsed = time.monotonic() - sent

        # The process is gone; the rest of its output is in the pipe.
        while True:
            try:
                line = out.get(timeout=hang_guard.seconds())
            except queue.Empty:
                fail(hang_guard.hung("the end of the transcript of a process that has ended"), lines)
            if line is None:
                break
            lines.append(line)
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stdin.close()
    errors = b"".join(err_chunks).decode("utf-8", "replace")
    return status, lines, errors, elapsed


def check_orderly_quit(name, status, lines, errors):
    if status != 0:
        fail("exit status %s after SIG%s, expected 0" % (status, name), lines, errors)
    posted = [i for i, line in enumerate(lines)
              if line.startswith("app: other-mouse-up button=2 ") and line.endswith(" posted")]
    if len(posted) != 1:
        fail("expected one synthetic release, found %d" % len(posted), lines, errors)
    if lines[-1:] != ["exit: 0"] or posted[0] > len(lines) - 2:
        fail('expected the release and then "exit: 0" as the last line', lines, errors)


def virtual_run(simulator, name):
    number = getattr(signal, "SIG" + name)
    with tempfile.TemporaryDirectory() as folder:
        scenario = os.path.join(folder, "years.scn")
        with open(scenario, "w") as f:
            f.write(VIRTUAL_SCENARIO)
        defaults = os.path.join(folder, "defaults")
        # The transcript goes into a pipe in blocks, not as it is made: the
        # defaults file is what says the run is past its launch.
        process = subprocess.Popen([simulator, "--defaults", defaults, scenario], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            what = "the run's defaults file, written after its launch"
            if not hang_guard.until(lambda: os.path.exists(defaults) or process.poll() is not None, what):
                fail(hang_guard.hung(what))
            if process.poll() is not None:
                fail("halvorin-sim ended before the signal (status %s)" % process.returncode)
            sent = time.monotonic()
            process.send_signal(number)
            try:
                out, err = process.communicate(timeout=hang_guard.seconds())
            except subprocess.TimeoutExpired:
                fail(hang_guard.hung("the end of halvorin-sim after SIG%s" % name))
            elapsed = time.monotonic() - sent
        finally:
            if process.poll() is None:
                process.kill()
                process.communicate()
    lines = out.decode("utf-8", "replace").splitlines()
    errors = err.decode("utf-8", "replace")
    if process.returncode != 128 + number:
        fail("exit status %s after SIG%s, expected %d" % (process.returncode, name, 128 + number), lines, errors)
    if errors != "halvorin-sim: stopped by SIG%s\n" % name:
        fail("standard error is not the one line that says the run was stopped", lines, errors)
    if "log: mapping: CadMouse remapping active" not in lines or "exit: 0" in lines or "tap: absent" in lines:
        fail("the transcript is not that of a run stopped during its waits", lines, errors)
    print("SIG%s on virtual time: status %s after %.2f s" % (name, process.returncode, elapsed))


def random_moments(simulator, seconds):
    """Runs until `seconds` have passed; returns how many runs were made."""
    seed = random.randrange(1 << 32)
    chosen = random.Random(seed)
    runs = 0
    with tempfile.TemporaryDirectory() as folder:
        files = {}
        for kind, text in LAUNCH_SCENARIOS.items():
            files[kind] = os.path.join(folder, kind + ".scn")
            with open(files[kind], "w") as f:
                f.write(text)
        end = time.monotonic() + seconds
        while time.monotonic() < end or runs == 0:
            kind = chosen.choice(sorted(files))
            name = chosen.choice(("TERM", "INT"))
            delay = chosen.uniform(0, LONGEST_DELAY)
            where = "seed %d, run %d (%s, SIG%s after %.4f s)" % (seed, runs + 1, kind, name, delay)
            process = subprocess.Popen([simulator, files[kind]], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            out = queue.Queue()
            err_chunks = []
            threading.Thread(target=reader, args=(process.stdout, out), daemon=True).start()
            threading.Thread(target=lambda: err_chunks.append(process.stderr.read()), daemon=True).start()
            try:
                # Its first line: the run has begun, past the reading through.
                try:
                    first = out.get(timeout=hang_guard.seconds())
                except queue.Empty:
                    fail(hang_guard.hung("%s: the first line of the transcript" % where))
                if first is None:
                    fail("%s: halvorin-sim ended before the signal (status %s)" % (where, process.wait()))
                time.sleep(delay)
                process.send_signal(getattr(signal, "SIG" + name))
                try:
                    status = process.wait(timeout=hang_guard.seconds())
                except subprocess.TimeoutExpired:
                    fail(hang_guard.hung("%s: the end of halvorin-sim after the signal" % where))
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            # Its standard error is whole once the process is gone.
            hang_guard.until(lambda: err_chunks, "its standard error, read to the end")
            errors = b"".join(err_chunks).decode("utf-8", "replace")
            expected = 128 + getattr(signal, "SIG" + name)
            if status != expected or errors != "halvorin-sim: stopped by SIG%s\n" % name:
                fail("%s: exit status %s, expected %d: the agent took the simulator's signal" %
                     (where, status, expected), errors=errors)
            runs += 1
    print("seed %d: %d launch-heavy runs on virtual time, each stopped by its signal" % (seed, runs))
    return runs


# Far more transcript than a pipe holds: a run that goes on for seconds, and
# one that is over in moments, its diff still to be written.
SHOWN = "trust on\nlaunch\nmenu toggle\n" + "show\n" * 20000
SHOWN_BRIEFLY = "trust on\nlaunch\n" + "show\n" * 1000
# Where the kernel says (/proc/PID/task/TID/wchan) a thread sleeps that is
# blocked in the open of a FIFO nobody writes to, or in a read of a pipe
# nobody writes to: the names of this kernel's and older ones'.
IN_FIFO_OPEN = {"wait_for_partner", "fifo_open", "pipe_wait"}
IN_PIPE_READ = {"anon_pipe_read", "pipe_read", "pipe_wait", "pipe_wait_readable"}
F_GETPIPE_SZ = getattr(fcntl, "F_GETPIPE_SZ", 1032)


def catches(pid, number):
    """Whether the process has its own handler for signal `number` in place."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return (int(line.split()[1], 16) >> (number - 1)) & 1 == 1
    except OSError:
        pass
    return False


def asleep_in(pid, places):
    """Whether a thread of the process sleeps in one of the kernel's `places`."""
    try:
        threads = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return False
    for thread in threads:
        try:
            with open("/proc/%d/task/%s/wchan" % (pid, thread)) as f:
                if f.read().strip() in places:
                    return True
        except OSError:
            pass
    return False


def full(descriptor):
    """Whether the pipe whose read end is `descriptor` holds so much that a
    write the kernel makes whole (up to PIPE_BUF bytes) no longer fits."""
    held = array.array("i", [0])
    fcntl.ioctl(descriptor, termios.FIONREAD, held)
    return held[0] + select.PIPE_BUF > fcntl.fcntl(descriptor, F_GETPIPE_SZ)


def blocked_runs(simulator, name):
    number = getattr(signal, "SIG" + name)
    expected_status = 128 + number
    with tempfile.TemporaryDirectory() as folder:
        fifo = os.path.join(folder, "fifo")
        os.mkfifo(fifo)
        shown = os.path.join(folder, "shown.scn")
        with open(shown, "w") as f:
            f.write(SHOWN)
        briefly = os.path.join(folder, "briefly.scn")
        with open(briefly, "w") as f:
            f.write(SHOWN_BRIEFLY)
        defaults = os.path.join(folder, "defaults")
        # (what, arguments, standard input, transcript into an unread pipe,
        # standard error too, where it sleeps once blocked, the file it
        # writes first)
        cases = [
            ("--check of a FIFO", ["--check", fifo], subprocess.DEVNULL, False, False, IN_FIFO_OPEN, None),
            ("a run of a FIFO", [fifo], subprocess.DEVNULL, False, False, IN_FIFO_OPEN, None),
            ("a run of a standard input that never comes", ["-"], subprocess.PIPE, False, False, IN_PIPE_READ,
             None),
            ("a transcript nobody reads", ["--defaults", defaults, shown], subprocess.DEVNULL, True, False, None,
             defaults),
            ("a diff nobody reads", ["--check", briefly], subprocess.DEVNULL, True, False, None, None),
            ("a transcript and messages nobody reads", [shown], subprocess.DEVNULL, True, True, None, None),
        ]
        for what, args, stdin, unread_out, unread_err, places, written in cases:
            unread = os.pipe() if unread_out else None
            process = subprocess.Popen(
                [simulator] + args, stdin=stdin,
                stdout=unread[1] if unread else subprocess.DEVNULL,
                stderr=unread[1] if unread_err else subprocess.PIPE)
            if unread:
                os.close(unread[1])
            try:
                # Signalled only once it is where the case says, its handler
                # in place: a signal that came sooner would find it elsewhere,
                # and prove nothing of a blocked run.
                def blocked():
                    if process.poll() is not None:
                        fail("%s: ended (status %s) before it was sent SIG%s" % (what, process.returncode, name))
                    return catches(process.pid, number) and \
                        (asleep_in(process.pid, places) if places else full(unread[0])) and \
                        (written is None or os.path.exists(written))
                where = "asleep in the kernel's %s" % " or ".join(sorted(places)) if places else \
                    "a full pipe" + (" and %s written" % written if written else "")
                if not hang_guard.until(blocked, where):
                    fail(hang_guard.hung("%s: the run blocked, %s" % (what, where)))
                process.send_signal(number)
                try:
                    status = process.wait(timeout=hang_guard.seconds())
                except subprocess.TimeoutExpired:
                    fail(hang_guard.hung("%s: the end of the run after SIG%s" % (what, name)))
                errors = "" if unread_err else process.stderr.read().decode("utf-8", "replace")
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
                if unread:
                    os.close(unread[0])
                if stdin == subprocess.PIPE:
                    process.stdin.close()
                if not unread_err:
                    process.stderr.close()
            if status != expected_status:
                fail("%s: exit status %s after SIG%s, expected %d" % (what, status, name, expected_status),
                     errors=errors)
            if not unread_err and errors != "halvorin-sim: stopped by SIG%s\n" % name:
                fail("%s: standard error is not the one line that says the run was stopped" % what,
                     errors=errors)
            print("%s: status %d after SIG%s" % (what, status, name))
        with open(defaults) as f:
            if f.read() != "# halvorin-sim user defaults 1\nremappingDisabled=true\n":
                fail("the defaults file of the blocked run does not hold its write whole")
        if sorted(os.listdir(folder)) != ["briefly.scn", "defaults", "fifo", "shown.scn"]:
            fail("files were left beside the defaults file: %s" % sorted(os.listdir(folder)))


def main():
    modes = ("realtime", "realtime-stream", "virtual", "virtual-random", "blocked")
    if len(sys.argv) not in (4, 5) or sys.argv[2] not in modes or \
            sys.argv[3] not in ("TERM", "INT", "HUP", "ANY"):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    simulator, mode, name = sys.argv[1], sys.argv[2], sys.argv[3]
    if mode == "virtual":
        virtual_run(simulator, name)
        return 0
    if mode == "blocked":
        blocked_runs(simulator, name)
        return 0
    if mode == "virtual-random":
        random_moments(simulator, float(sys.argv[4]) if len(sys.argv) == 5 else 20.0)
        return 0
    if mode == "realtime-stream":
        runs = int(sys.argv[4]) if len(sys.argv) == 5 else 10
        slowest = 0.0
        for run in range(runs):
            status, lines, errors, elapsed = realtime_run(simulator, name, stream=True)
            check_orderly_quit(name, status, lines, errors)
            slowest = max(slowest, elapsed)
        print("SIG%s every %g ms: %d runs, each status 0, the slowest ended %.2f s after the first" %
              (name, STREAM_INTERVAL * 1000, runs, slowest))
        return 0
    status, lines, errors, elapsed = realtime_run(simulator, name, stream=False)

    if name == "HUP":
        if status != -signal.SIGHUP:
            fail("expected the process to be killed by SIGHUP, got status %s" % status, lines, errors)
        if "exit: 0" in lines:
            fail("SIGHUP went through the agent's termination sequence", lines, errors)
    else:
        check_orderly_quit(name, status, lines, errors)
    print("SIG%s: status %s after %.2f s" % (name, status, elapsed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
