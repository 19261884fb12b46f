#!/usr/bin/env python3
"""`halvorin-sim --icons` runs into one folder at the same moment.

Four runs at once, each at its own scale so that their files differ, all
large enough that the writes overlap: every run must succeed, however their
writes fall, and each icon file must be the whole file of one of them.
Nothing else may be left in the folder. However long a busy machine keeps
one run writing, the others wait their turn: a run ends only by its own
write, never by giving up on another's.

usage: icons_side_by_side.py HALVORIN_SIM WORKDIR
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_arguments import simulator_and_workdir  # noqa: E402
import hang_guard  # noqa: E402

NAMES = ["status-icon-active.png", "status-icon-inactive.png"]
SCALES = ["61", "62", "63", "64"]
ROUNDS = 30


def main():
    arguments = simulator_and_workdir(__doc__)
    if arguments is None:
        return 2
    simulator, workdir = arguments
    references = {}
    for scale in SCALES:
        folder = os.path.join(workdir, "alone-at-" + scale)
        subprocess.run([simulator, "--icons", folder, "--scale", scale], check=True, timeout=hang_guard.seconds())
        for name in NAMES:
            with open(os.path.join(folder, name), "rb") as f:
                references.setdefault(name, set()).add(f.read())

    failures = []
    for number in range(ROUNDS):
        folder = os.path.join(workdir, "together-%02d" % number)
        runs = [subprocess.Popen([simulator, "--icons", folder, "--scale", scale], stderr=subprocess.PIPE)
                for scale in SCALES]
        for scale, run in zip(SCALES, runs):
            _, err = run.communicate(timeout=hang_guard.seconds())
            if run.returncode != 0 or err:
                failures.append("round %d, scale %s: exit status %d, %r" % (number, scale, run.returncode, err))
        for name in NAMES:
            path = os.path.join(folder, name)
            made = open(path, "rb").read() if os.path.exists(path) else None
            if made not in references[name]:
                failures.append("round %d: %s is neither run's whole file" % (number, name))
        if sorted(os.listdir(folder)) != sorted(NAMES):
            failures.append("round %d: the folder holds %r" % (number, sorted(os.listdir(folder))))
    for failure in failures:
        print("FAIL: " + failure, file=sys.stderr)
    print("%d rounds, %d failures" % (ROUNDS, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
