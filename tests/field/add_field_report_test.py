#!/usr/bin/env python3
"""scripts/add-field-report and the corpus's tests, end to end.

- A report that halvorin-sim's `report` writes is added to a corpus (a copy
  of tests/field's reports), byte for byte, under a name made from its file
  name; after a fresh configure of a project that registers the corpus as
  the build does (tests/field/field_tests.cmake), `ctest -R field` runs
  every file of it, and all pass.
- The same report with one verdict comment edited is added too (said to
  fail) and its test fails, naming the device's line and both verdicts.
- Every file that is not a report, and every name that would not do, is
  refused: exit status 2, FILE:LINE and what is wrong, the corpus as it was.
- This build registers every report of tests/field as field.STEM.

usage: add_field_report_test.py SOURCE_DIR HALVORIN_SIM CHECKER BUILD_DIR CMAKE CTEST WORKDIR
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import hang_guard  # noqa: E402
from checks import Checks  # noqa: E402
from script_arguments import fresh_folder  # noqa: E402

# A desk as a user has it: a CadMouse, another maker's mouse, a trackpad.
DESK = """\
device cad Manufacturer="3Dconnexion" Product="CadMouse Pro" Transport="USB" PrimaryUsagePage=1 PrimaryUsage=2 SerialNumber="3DX-1"
device other Manufacturer="Logitech" Product="MX Master 3S" Transport="Bluetooth Low Energy" PrimaryUsagePage=1 PrimaryUsage=2
device pad Manufacturer="Apple Inc." Product="Magic Trackpad" Transport="Bluetooth" PrimaryUsagePage=13 PrimaryUsage=5
device deep Manufacturer="3Dconnexion" Product="CadMouse Compact" Transport="USB" PrimaryUsagePage=1 PrimaryUsage=2 depth=12
report
"""

RECOGNISED = "# recognised as a CadMouse"

PROJECT = """\
cmake_minimum_required(VERSION 3.25)
project(field_corpus NONE)
enable_testing()
include("{source}/tests/field/field_tests.cmake")
halvorin_add_field_tests("{corpus}" "{checker}")
"""


def run(command, base=hang_guard.BASE_SECONDS, **options):
    """The finished process; the test ends, saying what it waited for, when
    the run's hang guard (hang_guard.seconds(base)) fires."""
    limit = hang_guard.seconds(base)
    try:
        return subprocess.run(command, capture_output=True, text=True, errors="replace", timeout=limit, **options)
    except subprocess.TimeoutExpired:
        raise SystemExit(hang_guard.hung("the end of " + " ".join(command), limit))


def made_report(simulator, work):
    """The report halvorin-sim's `report` writes of the desk, as a user's file."""
    desk = os.path.join(work, "desk.scn")
    with open(desk, "w") as f:
        f.write(DESK)
    transcript = run([simulator, desk])
    if transcript.returncode != 0:
        raise SystemExit("the desk does not run: " + transcript.stderr)
    lines = [line[len("report: "):] if line.startswith("report: ") else "" for line in transcript.stdout.splitlines()
             if line == "report:" or line.startswith("report: ")]
    return "\n".join(lines) + "\n"


def corpus_listing(corpus):
    return sorted((name, open(os.path.join(corpus, name), "rb").read()) for name in os.listdir(corpus))


def edit_lines(report, edit):
    """The report with its lines (1-based) changed by `edit`, a function of
    the list of lines."""
    lines = report.split("\n")
    edit(lines)
    return "\n".join(lines)


def line_of(report, start):
    """The 1-based number of the first line that begins with `start`."""
    return next(i for i, line in enumerate(report.split("\n"), 1) if line.startswith(start))


def refusal_rows(source, report, work):
    """(what, file name, contents or None for a path made otherwise, extra arguments, expected standard error)."""
    first_verdict = line_of(report, RECOGNISED)
    first_device = first_verdict + 1
    launch = line_of(report, "launch")
    last = len(report.rstrip("\n").split("\n"))

    def replaced(number, new):
        return edit_lines(report, lambda lines: lines.__setitem__(number - 1, new))

    def inserted(number, new):
        return edit_lines(report, lambda lines: lines.insert(number - 1, new))

    def removed(number):
        return edit_lines(report, lambda lines: lines.pop(number - 1))

    def swapped(one, other):
        def swap(lines):
            lines[one - 1], lines[other - 1] = lines[other - 1], lines[one - 1]
        return edit_lines(report, swap)

    lines = report.split("\n")
    device_line = lines[first_device - 1]
    other = line_of(report, "device Logitech-mouse")
    golden = open(os.path.join(source, "tests", "scenarios", "two_cadmice.scn")).read()
    # A checker that passes the file, and changes it as a user's editor
    # might while the check runs.
    changing_checker = os.path.join(work, "changing-checker")
    with open(changing_checker, "w") as f:
        f.write("#!%s\nimport sys\nopen(sys.argv[1], 'a').write('# edited\\n')\n" % sys.executable)
    os.chmod(changing_checker, 0o755)
    rows = [
        ("a byte that is not UTF-8", "bad-bytes.scn", replaced(first_verdict, RECOGNISED + " \udcff"), [],
         r":%d: error: .*UTF-8" % first_verdict),
        ("a line that is no command (a mail's greeting)", "greeting.scn", report + "Thanks for looking!\n", [],
         r":%d: error: " % (last + 1)),
        ("a line longer than a scenario may have", "long.scn",
         replaced(first_device, device_line.replace('Product="CadMouse Pro"', 'Product="%s"' % ("x" * (1 << 20)))),
         [], r":%d: error: .*(long|1 MiB|1048576)" % first_device),
        ("a property outside the report's set", "serial.scn",
         replaced(first_device, device_line + ' SerialNumber="3DX-1"'), [],
         r":%d: error: device CadMouse-Pro holds the property SerialNumber, which a report never writes"
         % first_device),
        ("a sender given", "sender.scn", replaced(first_device, device_line + " sender=77"), [],
         r":%d: error: device CadMouse-Pro gives `sender=`" % first_device),
        ("a device with depth=none", "none.scn", replaced(first_device, device_line.replace("depth=2", "depth=none")),
         [], r":%d: error: device CadMouse-Pro has `depth=none`" % first_device),
        ("a scenario that is not a report", "golden.scn", golden, [], r":1: error: not a report of halvorin-report"),
        ("the same, its file name holding a control sequence", "clear\x1b[2J.scn", golden, [],
         r"clear\\u\{1B\}\[2J.scn:1: error: not a report of halvorin-report"),
        ("a header without what made the report", "header.scn", removed(line_of(report, "# Made by ")), [],
         r":\d+: error: the header \(lines 1 to \d+\) has no line beginning \"# Made by \""),
        ("a device line without its verdict", "no-verdict.scn", removed(first_verdict), [],
         r":%d: error: device CadMouse-Pro has no verdict above it" % first_verdict),
        ("a verdict without its device line", "no-device.scn", replaced(first_device, ""), [],
         r":%d: error: a verdict with no device line under it" % first_verdict),
        ("two verdicts for one device", "two-verdicts.scn", inserted(first_device, "# not recognised: twice"), [],
         r":%d: error: a second verdict for one device \(the first is on line %d\)" % (first_device, first_verdict)),
        ("a command a report does not run", "wait.scn", inserted(launch + 1, "wait 1"), [],
         r":%d: error: `wait 1` where a report has `down CadMouse-Pro`" % (launch + 1)),
        ("the menu switched off before the presses", "menu.scn", inserted(launch, "menu toggle"), [],
         r":%d: error: `menu toggle` where a report has `launch`" % launch),
        ("a release before its press", "order.scn", swapped(launch + 1, launch + 2), [],
         r":%d: error: `up CadMouse-Pro` where a report has `down CadMouse-Pro`" % (launch + 1)),
        ("a device never released", "unreleased.scn", removed(last), [],
         r":%d: error: the file ends without `up CadMouse-Compact`" % (last - 1)),
        ("expected lines, as --update writes them", "updated.scn",
         inserted(launch + 1, "  log: mapping: CadMouse remapping active"), [],
         r":%d: error: an expected transcript line" % (launch + 1)),
        ("a device, with its verdict, after trust on", "late.scn", inserted(launch, "# recognised as a CadMouse\n" + device_line.replace(
            "device CadMouse-Pro ", "device Late ")), [], r":%d: error: a verdict after the device lines" % launch),
        ("two devices of one name", "twice.scn",
         replaced(other, lines[other - 1].replace("Logitech-mouse", "CadMouse-Pro")), [], r":%d: error: a second device named CadMouse-Pro \(the first is on line %d\)" % (other, first_device)),
        ("an empty file", "empty.scn", "", [], r"empty.scn: error: the file is empty"),
        ("a folder", "folder.scn", None, [], r"folder.scn: not a regular file"),
        ("a file that is not there", "missing.scn", None, [], r"cannot read .*missing.scn: No such file or directory"),
        ("a file far larger than any report", "huge.scn", None, [], r"huge.scn: \d+ bytes, larger than any report"),
        ("a name already in the corpus", "report_of_a_desk.scn", report, [],
         r"report_of_a_desk.scn is in the corpus already; give this report another name with --name NAME"),
        ("a name given with a path in it", "fine.scn", report, ["--name", "../escaped"],
         r"--name '../escaped': a name is"),
        ("a name given with a dot in front", "fine.scn", report, ["--name", ".hidden"], r"--name '.hidden': a name is"),
        ("a file name with nothing to name it by", "---.scn", report, [],
         r"---.scn: its file name leaves nothing to name the report by; give one with --name NAME"),
        ("a file changed while it was checked", "changing.scn", report, ["--checker", changing_checker],
         r"changing.scn changed while it was checked; nothing is copied"),
    ]
    os.makedirs(os.path.join(work, "folder.scn"), exist_ok=True)
    with open(os.path.join(work, "huge.scn"), "wb") as f:
        f.truncate(17 * 1024 * 1024)
    return rows


def accepted_rows(report):
    """(what, file name, contents, what the check says): the forms of a
    report that halvorin-report writes, or a user's mail gives it, beyond
    the simulated Mac's."""
    first_verdict = line_of(report, RECOGNISED)
    header_end = line_of(report, "# The report holds only")
    left_out = line_of(report, "# Left out")

    def inserted(number, new):
        return edit_lines(report, lambda lines: lines.insert(number - 1, new))

    return [
        ("line ends of CR LF", "crlf.scn", report.replace("\n", "\r\n"), "each of its 3 devices the verdict"),
        ("a byte-order mark", "bom.scn", "\ufeff" + report, "each of its 3 devices the verdict"),
        ("what listening heard", "listened.scn", inserted(header_end + 1, "#\n# Listened 10 s for right-button "
                                                           "presses: 1 press.\n# 1 press from the sender 2 levels "
                                                           "below the HID device of CadMouse-Pro"),
         "each of its 3 devices the verdict"),
        ("a note between a verdict and its device", "note.scn",
         inserted(first_verdict + 1, "# More of its events come from further below it, at depths 3."),
         "CadMouse-Pro: recognised as a CadMouse; the simulated agent converts"),
        ("a device that nothing sends events for, kept as a comment", "commented.scn",
         inserted(left_out, "# not recognised: nothing within 64 levels below it sends events\n# device Receiver "
                            'Manufacturer="3Dconnexion" Product="Universal Receiver" Transport="USB" '
                            "PrimaryUsagePage=1 PrimaryUsage=6\n"),
         "1 device kept as a comment (nothing sends its events, so there is nothing to press)"),
    ]


def check_accepted(script, checker, corpus, report, work, checks):
    for what, name, text, said in accepted_rows(report):
        path = os.path.join(work, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        added = run([script, "--corpus", corpus, "--checker", checker, path])
        checks.expect(added.returncode == 0, "%s: exit status %d\n%s%s"
                      % (what, added.returncode, added.stdout, added.stderr))
        checks.expect(said in added.stdout, "%s: does not say %r:\n%s" % (what, said, added.stdout))
        copied = os.path.join(corpus, name)
        checks.expect(os.path.exists(copied) and open(copied, "rb").read() == open(path, "rb").read(),
                      "%s: not copied byte for byte" % what)


def check_refusals(source, script, checker, corpus, report, work, checks):
    before = corpus_listing(corpus)
    for what, name, text, extra, expected in refusal_rows(source, report, work):
        path = os.path.join(work, name)
        if text is not None:
            with open(path, "w", errors="surrogateescape") as f:
                f.write(text)
        refused = run([script, "--corpus", corpus, "--checker", checker] + extra + [path])
        checks.expect(refused.returncode == 2, "%s: exit status %d, expected 2\n%s%s"
                      % (what, refused.returncode, refused.stdout, refused.stderr))
        checks.expect(re.search(expected, refused.stderr), "%s: standard error does not say %r:\n%s"
                      % (what, expected, refused.stderr))
        checks.expect(refused.stderr.rstrip("\n").split("\n")[-1].startswith("add-field-report: "),
                      "%s: the last line does not say that add-field-report refused it:\n%s" % (what, refused.stderr))
        checks.expect("Traceback" not in refused.stderr, "%s: a traceback:\n%s" % (what, refused.stderr))
        checks.expect("\x1b" not in refused.stdout + refused.stderr, "%s: a control character reaches the terminal"
                      % what)
        checks.expect(corpus_listing(corpus) == before, "%s: the corpus changed" % what)


def fresh_configure(cmake, project, build):
    shutil.rmtree(build, ignore_errors=True)
    configured = run([cmake, "-S", project, "-B", build])
    if configured.returncode != 0:
        raise SystemExit("the corpus project does not configure:\n" + configured.stdout + configured.stderr)


def registered(ctest, build):
    listed = run([ctest, "--test-dir", build, "-N", "-R", "field"])
    return sorted(re.findall(r"Test +#\d+: (\S+)", listed.stdout))


def stems(corpus):
    return sorted("field." + name[:-len(".scn")] for name in os.listdir(corpus) if name.endswith(".scn"))


def main():
    if len(sys.argv) != 8:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    source, simulator, checker, build_dir, cmake, ctest, workdir = sys.argv[1:]
    work = fresh_folder(workdir)
    script = os.path.join(source, "scripts", "add-field-report")
    # A folder whose path holds a space, as a clone's may.
    corpus = os.path.join(work, "the corpus")
    os.makedirs(corpus)
    source_corpus = os.path.join(source, "tests", "field")
    for name in os.listdir(source_corpus):
        if name.endswith(".scn"):
            shutil.copy(os.path.join(source_corpus, name), corpus)
    checks = Checks()

    # This build registers every report of tests/field.
    here = [test for test in registered(ctest, build_dir) if test.startswith("field.")]
    checks.expect(here == stems(source_corpus), "this build registers %r, not every report of tests/field %r"
                  % (here, stems(source_corpus)))

    report = made_report(simulator, work)
    check_refusals(source, script, checker, corpus, report, work, checks)
    check_accepted(script, checker, corpus, report, work, checks)

    # A report as a user attached it, under the name they gave it.
    attached = os.path.join(work, "My Mac's report (issue #31).SCN")
    with open(attached, "w") as f:
        f.write(report)
    added = run([script, "--corpus", corpus, "--checker", checker, attached])
    checks.expect(added.returncode == 0, "adding the report: exit status %d\n%s%s"
                  % (added.returncode, added.stdout, added.stderr))
    member = os.path.join(corpus, "my_mac_s_report_issue_31.scn")
    checks.expect(os.path.exists(member) and open(member).read() == report,
                  "the report is not in the corpus, byte for byte, as my_mac_s_report_issue_31.scn: %r"
                  % os.listdir(corpus))
    for said in ("a regular file of %d bytes" % len(report.encode()), "reads as a scenario of halvorin-sim",
                 "a report as halvorin-report writes it", "holding only Manufacturer, Product, Transport, "
                 "PrimaryUsagePage, PrimaryUsage and depth",
                 "CadMouse-Pro: recognised as a CadMouse; the simulated agent converts",
                 "the simulated Mac gives each of its 3 devices the verdict of the report",
                 "copied to %s, byte for byte: the test field.my_mac_s_report_issue_31" % member):
        checks.expect(said in added.stdout, "adding the report does not say %r:\n%s" % (said, added.stdout))
    checks.expect(added.stderr == "", "adding the report: standard error %r" % added.stderr)

    # The same report with one verdict edited: added, said to fail.
    verdict = line_of(report, RECOGNISED)
    edited_text = edit_lines(report, lambda lines: lines.__setitem__(
        verdict - 1, '# not recognised: Manufacturer is "3Dconnexion", not 3Dconnexion'))
    edited = os.path.join(work, "edited.scn")
    with open(edited, "w") as f:
        f.write(edited_text)
    added = run([script, "--corpus", corpus, "--checker", checker, edited])
    checks.expect(added.returncode == 0, "adding the edited report: exit status %d\n%s"
                  % (added.returncode, added.stderr))
    checks.expect("field.edited fails until the simulator" in added.stderr,
                  "adding the edited report does not say that its test fails:\n%s" % added.stderr)

    # A fresh configure registers every file of the corpus; all but the
    # edited one pass, and that one names its device.
    project = os.path.join(work, "project")
    os.makedirs(project)
    with open(os.path.join(project, "CMakeLists.txt"), "w") as f:
        f.write(PROJECT.format(source=source, corpus=corpus, checker=checker))
    build = os.path.join(work, "build")
    fresh_configure(cmake, project, build)
    checks.expect(registered(ctest, build) == stems(corpus),
                  "a fresh configure registers %r, not every file of the corpus %r" % (registered(ctest, build),
                                                                                         stems(corpus)))
    # Every report of the corpus replayed, one after another.
    tested = run([ctest, "--test-dir", build, "-R", "field", "--output-on-failure"], base=300)
    passed = sorted(re.findall(r"Test +#\d+: (\S+) \.+ +Passed", tested.stdout))
    failed = sorted(re.findall(r"Test +#\d+: (\S+) \.+\*+Failed", tested.stdout))
    # Every file runs; the tests' own reports pass but the edited one. (The
    # copies of tests/field's reports are held to their verdicts by their
    # own tests in the build.)
    ours = sorted(test for test in stems(corpus) if test not in stems(source_corpus))
    checks.expect(sorted(passed + failed) == stems(corpus), "ctest -R field ran %r, not every file of the corpus %r"
                  % (sorted(passed + failed), stems(corpus)))
    checks.expect("field.edited" in failed and all(test in passed for test in ours if test != "field.edited"),
                  "ctest -R field: passed %r, failed %r\n%s" % (passed, failed, tested.stdout))
    device_line = report.split("\n")[verdict]
    for said in ("edited.scn:%d: error: the simulated Mac and the Mac that wrote the report disagree on device "
                 "CadMouse-Pro" % (verdict + 1), "  " + device_line,
                 '  the report, from the user\'s Mac: not recognised: Manufacturer is "3Dconnexion", not 3Dconnexion',
                 "  the simulated Mac: recognised as a CadMouse: its agent converts its press and release"):
        checks.expect(said in tested.stdout, "field.edited's output does not say %r:\n%s" % (said, tested.stdout))

    for failure in checks.failures:
        print("FAIL: " + failure, file=sys.stderr)
    print("add-field-report and the corpus: %d failed" % len(checks.failures))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
