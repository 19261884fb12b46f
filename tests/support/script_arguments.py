"""The two arguments of a script test of halvorin-sim, and its fresh folder.

    SCRIPT HALVORIN_SIM WORKDIR

WORKDIR is made anew for each run and left open to every user: the cases
that drop the powers which override permissions read and write there as
someone else would, so the folder must let them in.
"""
import os
import shutil
import sys


def simulator_and_workdir(doc):
    """(simulator, workdir); None, after printing the usage line that ends
    `doc`, when the script was called with other arguments."""
    if len(sys.argv) != 3:
        print(doc.strip().splitlines()[-1], file=sys.stderr)
        return None
    simulator, workdir = sys.argv[1], sys.argv[2]
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    os.chmod(workdir, 0o755)
    return simulator, workdir
