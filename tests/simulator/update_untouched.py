#!/usr/bin/env python3
"""halvorin-sim --update on a file that is up to date, in a folder it cannot
write: it must succeed and leave the file as it was, the same file (its
inode), and put nothing beside it. A rewrite, even of the same bytes, would
need a new file in that folder.

As root, permissions do not bind; the run drops the power that overrides
them (setpriv), and the test says so and passes over it when it cannot.

usage: update_untouched.py HALVORIN_SIM WORKDIR
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from unprivileged import unprivileged  # noqa: E402
import hang_guard  # noqa: E402
from script_arguments import simulator_and_workdir  # noqa: E402

SCENARIO = "launch\n# the tap, shown\nshow tap\nquit\n"


def main():
    arguments = simulator_and_workdir(__doc__)
    if arguments is None:
        return 2
    simulator, workdir = arguments
    prefix = unprivileged()
    if prefix is None:
        print("skipped: running as root and setpriv is not there to drop the override")
        return 77  # ctest's SKIP_RETURN_CODE for this test
    folder = os.path.join(workdir, "locked")
    os.makedirs(folder)
    path = os.path.join(folder, "s.scn")
    with open(path, "w") as out:
        out.write(SCENARIO)
    # Brought up to date while the folder may still be written.
    subprocess.run([simulator, "--update", path], check=True)
    before = os.stat(path)
    with open(path, "rb") as kept:
        contents = kept.read()
    os.chmod(folder, 0o555)
    try:
        done = subprocess.run(prefix + [simulator, "--update", path], capture_output=True, timeout=hang_guard.seconds())
    finally:
        os.chmod(folder, 0o755)
    after = os.stat(path)
    with open(path, "rb") as kept:
        now = kept.read()
    failures = []
    if done.returncode != 0:
        failures.append("exit status %d, standard error %r" % (done.returncode, done.stderr.decode()))
    if (after.st_ino, after.st_mtime_ns) != (before.st_ino, before.st_mtime_ns) or now != contents:
        failures.append("the file was written")
    if os.listdir(folder) != ["s.scn"]:
        failures.append("the folder holds %s" % sorted(os.listdir(folder)))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
