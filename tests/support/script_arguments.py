"""The two arguments of a script test of halvorin-sim, and its fresh folder.

    SCRIPT HALVORIN_SIM WORKDIR

Each run works in a folder of its own inside WORKDIR, made anew and removed
when the run ends, so that two runs of one test at once (two suites in one
build) never clear each other's files away. It is left open to every user:
the cases that drop the powers which override permissions read and write
there as someone else would, so the folder must let them in.
"""
import atexit
import os
import shutil
import sys
import tempfile


def fresh_folder(workdir, prefix="run-"):
    """A new folder inside `workdir` (made if need be), its name beginning
    with `prefix`, open to every user, removed when the process ends."""
    os.makedirs(workdir, exist_ok=True)
    folder = tempfile.mkdtemp(prefix=prefix, dir=workdir)
    os.chmod(folder, 0o755)
    atexit.register(shutil.rmtree, folder, ignore_errors=True)
    return folder


def simulator_and_workdir(doc):
    """(simulator, fresh folder); None, after printing the usage line that
    ends `doc`, when the script was called with other arguments."""
    if len(sys.argv) != 3:
        print(doc.strip().splitlines()[-1], file=sys.stderr)
        return None
    return sys.argv[1], fresh_folder(sys.argv[2])
