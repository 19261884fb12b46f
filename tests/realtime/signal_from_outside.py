#!/usr/bin/env python3
"""halvorin-sim under a signal sent from outside the process.

realtime: starts `halvorin-sim --realtime -` with a CadMouse, trust on, the
agent launched and the CadMouse's converted middle button held, keeps
standard input open, and sends SIGNAL to the simulator's process:

- TERM, INT: the agent quits at its next tick through its termination
  sequence. The process must end within two seconds of the signal, having
  printed the synthetic release (a line ending in " posted") and then
  "exit: 0", with status 0.
- HUP: its default action ends the process: killed by SIGHUP, no "exit: 0".

realtime-stream: the same as TERM or INT, but the signal keeps coming, one
every half millisecond, until the process has ended; RUNS times over. Each
run must end as one signal would end it: the release, "exit: 0", status 0.

virtual: a scenario on virtual time that launches the agent and then waits
for years, run from a file; the signal stops the simulator between two
commands or inside a wait: status 128 + the signal's number, the line
"halvorin-sim: stopped by SIGTERM" (or SIGINT) on standard error, and
nothing of the agent's quitting (no "exit: 0"): the signal was the
simulator's, not the agent's.

virtual-random: scenarios on virtual time that launch the agent over and
over (launch and quit; launch, signal TERM and a wait), each run sent SIGTERM
or SIGINT at a random moment once it has begun to run, for SECONDS: each run
must be stopped by the signal as above, never go on as if the agent had taken
it. The seed is printed, and a failure names it.

blocked: a virtual-time run blocked where it waits on someone else, sent
SIGNAL: --check, or a plain run, of a FIFO nobody writes to (blocked in its
open), a plain run reading a standard input that never comes, a run whose
transcript, or --check whose diff, goes into a pipe nobody reads (the
agent's thread or the simulator's own blocked in a write), one whose
standard error goes there too. Each must end within the bound, with status
128 + the signal's number and the "stopped by" line where standard error can
be read; the defaults file a blocked run wrote holds its write whole, with
no temporary file beside it.

Every wait is bounded, so a hang fails the test instead of blocking it.

usage: signal_from_outside.py HALVORIN_SIM realtime|realtime-stream|virtual|virtual-random|blocked TERM|INT|HUP|ANY [RUNS|SECONDS]
"""
import os
import random
import tempfile
import queue
import signal
import subprocess
import sys
import threading
import time

SCENARIO = (
    'device cad Manufacturer="3Dconnexion" Product="CadMouse" Transport="USB"'
    " PrimaryUsagePage=1 PrimaryUsage=2\n"
    "trust on\n"
    "launch\n"
    "down cad\n"
)
STARTUP_SECONDS = 20.0
END_SECONDS = 2.0
STREAM_SECONDS = 10.0
STREAM_INTERVAL = 0.0005
# Long enough that no run gets to its end before the signal, whatever the
# build: each wait fires the agent's timer a million times.
VIRTUAL_SCENARIO = "trust on\nlaunch\n" + "wait 1000000\n" * 1000 + "show tap\nmenu toggle\n"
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

        deadline = time.monotonic() + STARTUP_SECONDS
        while not any(line.startswith("app: other-mouse-down ") for line in lines):
            remaining = deadline - time.monotonic()
            try:
                line = out.get(timeout=max(remaining, 0.01))
            except queue.Empty:
                fail("the CadMouse's press was not converted within %g s" % STARTUP_SECONDS, lines)
            if line is None:
                fail("halvorin-sim ended before the press was converted", lines)
            lines.append(line)

        sent = time.monotonic()
        if stream:
            while process.poll() is None and time.monotonic() - sent < STREAM_SECONDS:
                try:
                    os.kill(process.pid, number)
                except ProcessLookupError:
                    break
                time.sleep(STREAM_INTERVAL)
        else:
            process.send_signal(number)
        try:
            status = process.wait(timeout=END_SECONDS)
        except subprocess.TimeoutExpired:
            fail("halvorin-sim still runs %g s after SIG%s" % (END_SECONDS, name), lines)
        elapsed = time.monotonic() - sent

        # The process is gone; the rest of its output is in the pipe.
        while True:
            try:
                line = out.get(timeout=5.0)
            except queue.Empty:
                fail("the transcript did not end after the process did", lines)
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


def check_orderly_quit(name, status, lines, errors, elapsed, limit):
    if status != 0:
        fail("exit status %s after SIG%s, expected 0" % (status, name), lines, errors)
    if elapsed > limit:
        fail("ended %.2f s after SIG%s" % (elapsed, name), lines, errors)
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
        process = subprocess.Popen([simulator, scenario], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            # The launch takes moments; the waits after it take minutes.
            time.sleep(0.5)
            if process.poll() is not None:
                fail("halvorin-sim ended before the signal (status %s)" % process.returncode)
            sent = time.monotonic()
            process.send_signal(number)
            try:
                out, err = process.communicate(timeout=END_SECONDS)
            except subprocess.TimeoutExpired:
                fail("halvorin-sim still runs %g s after SIG%s" % (END_SECONDS, name))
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
                    first = out.get(timeout=STARTUP_SECONDS)
                except queue.Empty:
                    fail("%s: no transcript within %g s" % (where, STARTUP_SECONDS))
                if first is None:
                    fail("%s: halvorin-sim ended before the signal (status %s)" % (where, process.wait()))
                time.sleep(delay)
                process.send_signal(getattr(signal, "SIG" + name))
                try:
                    status = process.wait(timeout=END_SECONDS)
                except subprocess.TimeoutExpired:
                    fail("%s: halvorin-sim still runs %g s after the signal" % (where, END_SECONDS))
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            # Its standard error is whole once the process is gone.
            deadline = time.monotonic() + 5.0
            while not err_chunks and time.monotonic() < deadline:
                time.sleep(0.01)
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
# Until the run is surely blocked: opened, read through, a pipe filled.
BLOCKING_SECONDS = 0.5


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
        # standard error too)
        cases = [
            ("--check of a FIFO", ["--check", fifo], subprocess.DEVNULL, False, False),
            ("a run of a FIFO", [fifo], subprocess.DEVNULL, False, False),
            ("a run of a standard input that never comes", ["-"], subprocess.PIPE, False, False),
            ("a transcript nobody reads", ["--defaults", defaults, shown], subprocess.DEVNULL, True, False),
            ("a diff nobody reads", ["--check", briefly], subprocess.DEVNULL, True, False),
            ("a transcript and messages nobody reads", [shown], subprocess.DEVNULL, True, True),
        ]
        for what, args, stdin, unread_out, unread_err in cases:
            unread = os.pipe() if unread_out else None
            process = subprocess.Popen(
                [simulator] + args, stdin=stdin,
                stdout=unread[1] if unread else subprocess.DEVNULL,
                stderr=unread[1] if unread_err else subprocess.PIPE)
            if unread:
                os.close(unread[1])
            try:
                time.sleep(BLOCKING_SECONDS)
                if process.poll() is not None:
                    fail("%s: ended (status %s) before it was sent SIG%s" % (what, process.returncode, name))
                process.send_signal(number)
                try:
                    status = process.wait(timeout=END_SECONDS)
                except subprocess.TimeoutExpired:
                    fail("%s: still runs %g s after SIG%s" % (what, END_SECONDS, name))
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
            check_orderly_quit(name, status, lines, errors, elapsed, END_SECONDS)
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
        check_orderly_quit(name, status, lines, errors, elapsed, END_SECONDS)
    print("SIG%s: status %s after %.2f s" % (name, status, elapsed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
