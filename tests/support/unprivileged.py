"""How a test runs halvorin-sim so that file permissions bind it.

As an ordinary user they do already. As root (as CI runs) they do not, so the
program is run without the powers that override them: setpriv drops them
from the bounding set, the user stays root and keeps owning its files.
"""
import os
import shutil


def unprivileged():
    """The words to put before the command, or None when there is no way."""
    if os.geteuid() != 0:
        return []
    if shutil.which("setpriv"):
        return ["setpriv", "--bounding-set=-dac_override,-dac_read_search"]
    return None
