#!/usr/bin/env python3
"""halvorin-sim --realtime under a signal sent from outside the process.

Starts `halvorin-sim --realtime -` with a CadMouse, trust on, the agent
launched and the CadMouse's converted middle button held, keeps standard input
open, and sends SIGNAL to the simulator's process:

- TERM, INT: the agent quits at its next tick through its termination
  sequence. The process must end within two seconds of the signal, having
  printed the synthetic release (a line ending in " posted") and then
  "exit: 0", with status 0.
- HUP: its default action ends the process: killed by SIGHUP, no "exit: 0".

Every wait is bounded, so a hang fails the test instead of blocking it.

usage: signal_from_outside.py HALVORIN_SIM TERM|INT|HUP
"""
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


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("TERM", "INT", "HUP"):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    simulator, name = sys.argv[1], sys.argv[2]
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

    if name == "HUP":
        if status != -signal.SIGHUP:
            fail("expected the process to be killed by SIGHUP, got status %s" % status, lines, errors)
        if "exit: 0" in lines:
            fail("SIGHUP went through the agent's termination sequence", lines, errors)
    else:
        if status != 0:
            fail("exit status %s after SIG%s, expected 0" % (status, name), lines, errors)
        if elapsed > END_SECONDS:
            fail("ended %.2f s after SIG%s" % (elapsed, name), lines, errors)
        posted = [i for i, line in enumerate(lines)
                  if line.startswith("app: other-mouse-up button=2 ") and line.endswith(" posted")]
        if len(posted) != 1:
            fail("expected one synthetic release, found %d" % len(posted), lines, errors)
        if lines[-1:] != ["exit: 0"] or posted[0] > len(lines) - 2:
            fail('expected the release and then "exit: 0" as the last line', lines, errors)
    print("SIG%s: status %s after %.2f s" % (name, status, elapsed))
    return 0


if __name__ == "__main__":
    sys.exit(main())
