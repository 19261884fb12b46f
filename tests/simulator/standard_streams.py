#!/usr/bin/env python3
"""halvorin-sim with standard streams that are not what a terminal gives.

Output that cannot be written: standard output on a full disk (/dev/full),
closed, or a pipe whose reader has gone, for a plain run, --check, --help and
--realtime. Each run must exit 2 with one line on standard error that says
standard output could not be written and why. A pipe whose reader has gone
kills a process that has SIGPIPE's default action, as it does any other
program in a pipeline; only when SIGPIPE is ignored does the write fail and
get reported.

Closed standard descriptors: a process started with descriptor 0, 1 or 2
closed must not give that number to a file of its own (the copy of a
scenario read from standard input), which its transcript or a message would
then be written into. A closed standard output or input is an error that
says so; a closed standard error loses only the messages.

usage: standard_streams.py HALVORIN_SIM WORKDIR
"""
import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_arguments import simulator_and_workdir  # noqa: E402
import hang_guard  # noqa: E402

SCENARIO = "trust on\nlaunch\nshow tap\n"
EXPECTED = "trust on\nlaunch\n  log: mapping: CadMouse remapping active\nshow tap\n  tap: enabled\n"
# Far more transcript than any buffer holds: the write fails in mid-run.
LONG = "trust on\nlaunch\n" + "show\n" * 2000
REASONS = {"full": "No space left on device", "closed": "Bad file descriptor", "broken": "Broken pipe"}


def run(command, out, stdin=b"", close=(), sigpipe=signal.SIG_DFL):
    """Runs with standard output `out` ("full", "closed", "broken" or
    "pipe") and the descriptors in `close` closed; (status, out, err)."""
    reader = None
    if out == "full":
        stdout = open("/dev/full", "wb")
    elif out == "broken":
        reader, stdout = os.pipe()
        os.close(reader)
        reader = None
    else:
        stdout = subprocess.PIPE

    def prepare():
        signal.signal(signal.SIGPIPE, sigpipe)
        for descriptor in close + ((1,) if out == "closed" else ()):
            os.close(descriptor)

    try:
        result = subprocess.run(command, input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                                preexec_fn=prepare, timeout=hang_guard.seconds())
    except subprocess.TimeoutExpired:
        return hang_guard.hung("the run's end"), b"", ""
    finally:
        if out == "full":
            stdout.close()
        elif out == "broken":
            os.close(stdout)
    return result.returncode, result.stdout or b"", result.stderr.decode("utf-8", "replace")


def main():
    arguments = simulator_and_workdir(__doc__)
    if arguments is None:
        return 2
    simulator, workdir = arguments
    passing = os.path.join(workdir, "passing.scn")
    with open(passing, "w") as f:
        f.write(EXPECTED)
    long = os.path.join(workdir, "long.scn")
    with open(long, "w") as f:
        f.write(LONG)
    failures = []
    cases = 0

    modes = [
        ("a run", [simulator, "-"], SCENARIO.encode()),
        ("a long run", [simulator, long], b""),
        ("--check", [simulator, "--check", passing], b""),
        ("--help", [simulator, "--help"], b""),
        ("--realtime", [simulator, "--realtime", "-"], (SCENARIO + "quit\n").encode()),
    ]
    for what, command, stdin in modes:
        for out in ("full", "closed", "broken"):
            cases += 1
            status, _, errors = run(command, out, stdin, sigpipe=signal.SIG_IGN)
            expected = "halvorin-sim: cannot write standard output: %s\n" % REASONS[out]
            if status != 2 or errors != expected:
                failures.append("%s, standard output %s: status %s, standard error %r; expected 2 and %r" %
                                (what, out, status, errors, expected))
        # The reader gone, SIGPIPE as a shell leaves it: killed by it.
        cases += 1
        status, _, errors = run(command, "broken", stdin)
        if status != -signal.SIGPIPE or errors:
            failures.append("%s into a pipe whose reader has gone: status %s, standard error %r; expected "
                            "death by SIGPIPE and nothing said" % (what, status, errors))

    # Standard output closed, the scenario on standard input: the copy of
    # it is not descriptor 1, so the transcript does not go into it.
    cases += 1
    status, _, errors = run([simulator, "-"], "closed", LONG.encode())
    if status != 2 or errors != "halvorin-sim: cannot write standard output: Bad file descriptor\n":
        failures.append("standard output closed: status %s, standard error %r" % (status, errors))

    # Standard input closed: an error, not an empty scenario.
    cases += 1
    status, out, errors = run([simulator, "-"], "pipe", close=(0,))
    if status != 2 or errors != "halvorin-sim: cannot read standard input: Bad file descriptor\n" or out:
        failures.append("standard input closed: status %s, standard error %r" % (status, errors))

    # Standard error closed, with a message to give (a damaged defaults
    # file): the message is lost, the run is whole, the damage kept aside.
    for closed in (False, True):
        cases += 1
        defaults = os.path.join(workdir, "defaults-%s" % ("closed" if closed else "open"))
        with open(defaults, "w") as f:
            f.write("not a defaults file\n")
        status, out, errors = run([simulator, "--defaults", defaults, "-"], "pipe",
                                  (SCENARIO + "menu toggle\nshow defaults\n").encode(),
                                  close=(2,) if closed else ())
        transcript = out.decode("utf-8", "replace")
        if status != 0 or not transcript.endswith("defaults: remappingDisabled=true\n") or \
                not os.path.exists(defaults + ".damaged"):
            failures.append("standard error %s, a damaged defaults file: status %s, transcript %r" %
                            ("closed" if closed else "open", status, transcript[-300:]))
        if closed:
            if transcript != reference:
                failures.append("standard error closed: the transcript differs from the run's with it open")
        else:
            reference = transcript

    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    print("%d cases, %d failed" % (cases, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
