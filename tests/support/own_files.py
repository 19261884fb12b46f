"""The bytes of a file a test made, also one whose mode keeps out even its
owner (a case of an unreadable file).

Root reads such a file anyway; another user, who owns it, gives itself the
right to read it for the moment it takes and then puts the mode back as it
was, which is all a test's before-and-after comparison looks at.
"""
import os
import stat


def contents(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except PermissionError:
        mode = stat.S_IMODE(os.lstat(path).st_mode)
        os.chmod(path, mode | stat.S_IRUSR)
        try:
            with open(path, "rb") as f:
                return f.read()
        finally:
            os.chmod(path, mode)
