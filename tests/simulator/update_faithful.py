#!/usr/bin/env python3
"""halvorin-sim replaces a file faithfully or not at all.

--update rewrites a scenario as a new file renamed over the old one. The new
file must be the old one but for its contents: its permissions, owner and
group, extended attributes and access control list. A file a new one cannot
stand in for is refused with exit status 2 and a message that says why,
and left as it was (the same inode, the same bytes, every name it has):
- a file that has another name (a hard link), which the new file would not
  have;
- a file made read-only, also when the simulator runs as root;
- a file whose owner the process may not give to a new file (as root, the
  simulator is run as another user for this; that user must reach the
  program and the file wherever the clone is, so the case puts copies of
  both in a folder of its own under the temporary folder, open to all).
The defaults file follows the same rules: a read-only one is refused before
anything runs, also for root, and a write keeps its extended attributes.

Cases that need what the machine cannot give (extended attributes or access
control lists on this filesystem, root for another owner, a temporary folder
other users may enter) say so and are passed over.

usage: update_faithful.py HALVORIN_SIM WORKDIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from script_arguments import fresh_folder, simulator_and_workdir  # noqa: E402
import hang_guard  # noqa: E402

STALE = "launch\nshow tap\n"
# An access control list as Linux keeps it (the system.posix_acl_access
# attribute, version 2): the owner rw, user 1234 r, the group r, mask r,
# others nothing.
ACL_ENTRIES = [(0x01, 6, 0xFFFFFFFF), (0x02, 4, 1234), (0x04, 4, 0xFFFFFFFF), (0x10, 4, 0xFFFFFFFF),
               (0x20, 0, 0xFFFFFFFF)]
ACL = struct.pack("<I", 2) + b"".join(struct.pack("<HHI", *entry) for entry in ACL_ENTRIES)
OTHER_USER = 1234
OTHER_OWNER = 1235


def state(path):
    """What must not change of a file that is left alone."""
    info = os.stat(path)
    with open(path, "rb") as f:
        contents = f.read()
    return info.st_ino, info.st_nlink, info.st_mode, info.st_uid, info.st_gid, contents


def attributes(path):
    return {name: os.getxattr(path, name) for name in sorted(os.listxattr(path))}


def try_attribute(path, name, value):
    try:
        os.setxattr(path, name, value)
        return True
    except OSError:
        return False


class Checks:
    def __init__(self, simulator, workdir):
        self.simulator, self.workdir = simulator, workdir
        self.failures, self.skipped, self.cases = [], [], 0

    def fresh(self, name, text=STALE, mode=0o644):
        folder = os.path.join(self.workdir, name)
        os.makedirs(folder)
        path = os.path.join(folder, "s.scn")
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)
        return folder, path

    def run(self, args, prefix=(), program=None):
        return subprocess.run(list(prefix) + [program or self.simulator] + args, capture_output=True,
                              timeout=hang_guard.seconds(), stdin=subprocess.DEVNULL)

    def fail(self, what, message):
        self.failures.append("%s: %s" % (what, message))

    def refused(self, what, path, args, expected, prefix=(), others=(), program=None):
        """The run exits 2 with `expected` and leaves `path` (and `others`) as they were."""
        self.cases += 1
        before = [state(p) for p in (path,) + tuple(others)]
        folder = os.path.dirname(path)
        names = sorted(os.listdir(folder))
        done = self.run(args, prefix, program)
        errors = done.stderr.decode("utf-8", "replace")
        if done.returncode != 2 or errors != expected + "\n":
            self.fail(what, "status %d, standard error %r; expected 2 and %r" % (done.returncode, errors, expected))
        if [state(p) for p in (path,) + tuple(others)] != before:
            self.fail(what, "the file was changed")
        if sorted(os.listdir(folder)) != names:
            self.fail(what, "the folder now holds %s" % sorted(os.listdir(folder)))

    def keeps_what_the_file_had(self):
        self.cases += 1
        what = "a rewrite"
        folder, path = self.fresh("kept", mode=0o640)
        if os.geteuid() == 0:
            os.chown(path, OTHER_USER, OTHER_USER)
        else:
            self.skipped.append("another owner kept (not root)")
        expected_attributes = {}
        if try_attribute(path, "user.halvorin-test", b"kept"):
            expected_attributes["user.halvorin-test"] = b"kept"
        else:
            self.skipped.append("extended attributes (not on this filesystem)")
        if try_attribute(path, "system.posix_acl_access", ACL):
            expected_attributes["system.posix_acl_access"] = ACL
        else:
            self.skipped.append("access control lists (not on this filesystem)")
        before = os.stat(path)
        done = self.run(["--update", path])
        if done.returncode != 0:
            self.fail(what, "status %d, standard error %r" % (done.returncode, done.stderr.decode()))
            return
        after = os.stat(path)
        with open(path) as f:
            if f.read() == STALE:
                self.fail(what, "the file was not rewritten")
        if after.st_ino == before.st_ino:
            self.fail(what, "the file was written in place, not replaced")
        for field in ("st_mode", "st_uid", "st_gid"):
            if getattr(after, field) != getattr(before, field):
                shown = oct if field == "st_mode" else str
                self.fail(what, "%s %s became %s" % (field, shown(getattr(before, field)),
                                                     shown(getattr(after, field))))
        if attributes(path) != expected_attributes:
            self.fail(what, "extended attributes %r, expected %r" % (attributes(path), expected_attributes))
        if os.listdir(folder) != ["s.scn"]:
            self.fail(what, "the folder holds %s" % sorted(os.listdir(folder)))

    def refuses_what_a_new_file_would_not_be(self):
        folder, path = self.fresh("linked")
        other = os.path.join(folder, "other-name.scn")
        os.link(path, other)
        self.refused("a file with two names", path, ["--update", path],
                     "halvorin-sim: cannot write %s: it has 2 names (hard links), which a new file in its place "
                     "would not keep" % path, others=(other,))

        # Root's power to write any file does not make a read-only one
        # writable: the simulator runs with all of its privilege here.
        folder, path = self.fresh("read-only", mode=0o444)
        self.refused("a read-only file", path, ["--update", path],
                     "halvorin-sim: cannot write %s: Permission denied" % path)

        if os.geteuid() != 0 or not shutil.which("setpriv"):
            self.skipped.append("an owner the process may not give (needs root and setpriv)")
        else:
            self.refuses_an_owner_it_may_not_give()

    def refuses_an_owner_it_may_not_give(self):
        # The clone, the build and WORKDIR may sit in a folder only root may
        # enter (a 0700 home, mktemp -d): the other user gets a way of its
        # own to the program and the file.
        outside = fresh_folder(tempfile.gettempdir(), prefix="halvorin-other-owner-")
        closed = [folder for folder in parents(os.path.dirname(outside)) if os.stat(folder).st_mode & 0o001 == 0]
        if closed:
            self.skipped.append("an owner the process may not give (the temporary folder %s is closed to other "
                                "users)" % closed[0])
            return
        program = os.path.join(outside, "halvorin-sim")
        shutil.copy2(self.simulator, program)
        folder = os.path.join(outside, "owned")
        os.mkdir(folder)
        os.chmod(folder, 0o777)
        path = os.path.join(folder, "s.scn")
        with open(path, "w") as f:
            f.write(STALE)
        os.chmod(path, 0o666)
        os.chown(path, OTHER_OWNER, OTHER_OWNER)
        as_other = ["setpriv", "--reuid=%d" % OTHER_USER, "--regid=%d" % OTHER_USER, "--clear-groups"]
        self.refused("a file of another owner", path, ["--update", path],
                     "halvorin-sim: cannot write %s: its owner and group (uid %d, gid %d) cannot be given to a "
                     "new file: Operation not permitted" % (path, OTHER_OWNER, OTHER_OWNER), prefix=as_other,
                     program=program)

    def defaults_file(self):
        folder, scenario = self.fresh("defaults", text="launch\nmenu toggle\n")
        defaults = os.path.join(folder, "defaults")
        with open(defaults, "w") as f:
            f.write("# halvorin-sim user defaults 1\nother=true\n")
        os.chmod(defaults, 0o444)
        self.refused("a read-only defaults file", defaults, ["--defaults", defaults, scenario],
                     "halvorin-sim: cannot write %s: Permission denied" % defaults, others=(scenario,))
        os.chmod(defaults, 0o600)
        self.cases += 1
        has_attribute = try_attribute(defaults, "user.halvorin-test", b"kept")
        done = self.run(["--defaults", defaults, scenario])
        with open(defaults) as f:
            written = f.read()
        if done.returncode != 0 or "remappingDisabled=true" not in written:
            self.fail("a defaults write", "status %d, file %r" % (done.returncode, written))
        if (os.stat(defaults).st_mode & 0o777) != 0o600 or \
                (has_attribute and attributes(defaults) != {"user.halvorin-test": b"kept"}):
            self.fail("a defaults write", "the file lost its permissions or its extended attribute")


def parents(folder):
    """`folder` and every folder above it, up to /."""
    folder = os.path.abspath(folder)
    while True:
        yield folder
        if folder == os.path.dirname(folder):
            return
        folder = os.path.dirname(folder)


def main():
    arguments = simulator_and_workdir(__doc__)
    if arguments is None:
        return 2
    simulator, workdir = arguments
    checks = Checks(simulator, workdir)
    checks.keeps_what_the_file_had()
    checks.refuses_what_a_new_file_would_not_be()
    checks.defaults_file()
    for failure in checks.failures:
        print("FAIL: " + failure, file=sys.stderr)
    print("%d cases, %d failed%s" % (checks.cases, len(checks.failures),
                                     "; passed over: " + ", ".join(checks.skipped) if checks.skipped else ""))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
