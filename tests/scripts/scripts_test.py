#!/usr/bin/env python3
"""The project's scripts, run from a clone whose path holds a space.

The scripts are copied, as they are, into WORKDIR/"with space"/halvorin,
with the temporary folder under a path with a space too. What they would
build is there already or stands in: `cmake` on the PATH is a stand-in that
only takes a moment, and fails when two builds share the build folder at
once; the fuzz targets are stand-ins that check their arguments as libFuzzer
reads them; halvorin-sim and the benchmark binary are the real ones.

- fuzz/run-all: every target runs and gets the dictionary as one argument.
- bench/run-benchmarks: a bad REPETITIONS or a filter that selects nothing
  exits 2 with a message and no traceback; a good one prints its table.
- scripts/demo twice at once: both succeed, and the icons are whole.
- scripts/install-build-deps, with stand-ins for dpkg-query (nothing is
  installed) and apt-get (it installs nothing; it takes the dpkg lock as
  apt-get does and keeps its arguments): while another process holds the
  lock as apt does (an fcntl lock on /var/lib/dpkg/lock-frontend, for a
  moment, as root), it says it waits and for whom, calls no apt-get until
  the lock is let go, and then succeeds; held past APT_LOCK_WAIT_SECONDS, it
  gives up saying so; an apt-get that fails for another reason fails it with
  the end of the log. Passed over where there is no such lock to hold (not
  root, no dpkg).
- scripts/test, its builds and ctest stand-ins whose tests pass, fail and
  are skipped: the verdict line counts each once, a skipped test (ctest's,
  the real-SDK check's exit status 77, the fuzz targets when FUZZ_SECONDS=0)
  never as passed, and names every skip above it.

usage: scripts_test.py SOURCE_DIR HALVORIN_SIM HALVORIN_BENCH WORKDIR
"""
import os
import re
import shutil
import stat
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import hang_guard  # noqa: E402
from checks import Checks  # noqa: E402
from script_arguments import fresh_folder  # noqa: E402

FUZZ_TARGETS = ["property_rules_fuzzer", "remap_filter_fuzzer", "scenario_reader_fuzzer", "scenario_run_fuzzer"]

CMAKE_STAND_IN = """#!/usr/bin/env bash
# Stands in for cmake: configuring does nothing; a build takes a moment and
# must have the build folder to itself, as ninja needs it.
[[ "${1:-}" == --build ]] || exit 0
if ! mkdir "$STAND_IN_STATE/building" 2>/dev/null; then
    echo "cmake stand-in: two builds at once in one build folder" >&2
    exit 1
fi
sleep 0.5
rmdir "$STAND_IN_STATE/building"
"""

FUZZER_STAND_IN = """#!/usr/bin/env bash
# Stands in for a libFuzzer target: keeps its arguments, one a line, and
# fails as libFuzzer does when a -dict= names no file or a word that is no
# flag names no corpus folder.
printf '%s\\n' "$@" >"$STAND_IN_STATE/$(basename "$0").arguments"
for argument in "$@"; do
    case "$argument" in
        -dict=*) [[ -f "${argument#-dict=}" ]] || { echo "ParseDictionaryFile: no file ${argument#-dict=}" >&2; exit 1; } ;;
        -*) ;;
        *) [[ -d "$argument" ]] || { echo "no corpus folder $argument" >&2; exit 1; } ;;
    esac
done
echo "stat::number_of_executed_units: 1"
"""


CTEST_STAND_IN = """#!/usr/bin/env bash
# Stands in for ctest --preset NAME: prints what ctest would, from
# $STAND_IN_STATE/ctest-NAME.out, and exits as ctest would.
while [[ $# -gt 0 && "$1" != --preset ]]; do shift; done
cat "$STAND_IN_STATE/ctest-$2.out"
grep -q "^The following tests FAILED:" "$STAND_IN_STATE/ctest-$2.out" && exit 8
exit 0
"""

# What ctest prints, for each preset: tests that pass, fail, are skipped.
CTEST_OUTPUTS = {
    "default": """    Start 1: a.passes
1/3 Test #1: a.passes ....   Passed    0.01 sec
2/3 Test #2: contract.trusted_only ....***Skipped   0.00 sec
3/3 Test #3: b.passes ....   Passed    0.01 sec

100% tests passed, 0 tests failed out of 3

Total Test time (real) =   0.02 sec

The following tests did not run:
\t  2 - contract.trusted_only (Skipped)
""",
    "asan": """1/4 Test #1: a.passes ....   Passed    0.01 sec
2/4 Test #2: c.fails ....***Failed    0.00 sec
3/4 Test #3: d.skipped ....***Skipped   0.00 sec
4/4 Test #4: e.not_built ....***Not Run   0.00 sec

25% tests passed, 2 tests failed out of 4

The following tests did not run:
\t  3 - d.skipped (Skipped)

The following tests FAILED:
\t  2 - c.fails (Failed)
\t  4 - e.not_built (Not Run)
Errors while running CTest
""",
    "clang": """1/2 Test #1: a.passes ....   Passed    0.01 sec
2/2 Test #2: b.passes ....   Passed    0.01 sec

100% tests passed, 0 tests failed out of 2
""",
}
VERDICT = """skipped:
  fuzz: every fuzz target (FUZZ_SECONDS=0)
  default: contract.trusted_only (Skipped)
  asan: d.skipped (Skipped)
  macos-sdk: the real-SDK check (no SDK given: HALVORIN_MACOS_SDK)
  macos-link: the link check (no SDK or library stubs given: HALVORIN_MACOS_SDK, HALVORIN_MACOS_SDK_LIBS)
suite: 5 passed, 2 failed, 5 skipped
"""


DPKG_LOCK = "/var/lib/dpkg/lock-frontend"

DPKG_QUERY_STAND_IN = """#!/usr/bin/env bash
# Stands in for dpkg-query: no package is installed.
exit 1
"""

APT_GET_STAND_IN = """#!/usr/bin/env python3
# Stands in for apt-get: installs nothing. It takes the dpkg lock as apt-get
# does, waiting for it as long as -o DPkg::Lock::Timeout=SECONDS says, keeps
# its arguments (a call a line) in $STAND_IN_STATE/apt-get.calls, and fails
# as apt-get does when it cannot have the lock, or when
# $STAND_IN_STATE/apt-get.fails exists.
import fcntl, os, sys, time
state = os.environ["STAND_IN_STATE"]
timeout = 0
for argument in sys.argv[1:]:
    if argument.startswith("DPkg::Lock::Timeout="):
        timeout = int(argument.split("=", 1)[1])
deadline = time.monotonic() + timeout
with open("%s", "r+") as lock:
    while True:
        try:
            fcntl.lockf(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            break
        except OSError:
            if time.monotonic() >= deadline:
                print("E: Could not get lock %s", file=sys.stderr)
                sys.exit(100)
            time.sleep(0.1)
    with open(os.path.join(state, "apt-get.calls"), "a") as calls:
        calls.write(" ".join(sys.argv[1:]) + "\\n")
    if os.path.exists(os.path.join(state, "apt-get.fails")):
        print("E: Unable to locate package halvorin-no-such-package", file=sys.stderr)
        sys.exit(100)
""" % (DPKG_LOCK, DPKG_LOCK)

# Holds the lock as apt does, until its standard input ends.
LOCK_HOLDER = """import fcntl, sys
lock = open(sys.argv[1], "r+")
fcntl.lockf(lock, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
"""


def write_executable(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def copy(source, root, relative):
    target = os.path.join(root, relative)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    if os.path.isdir(os.path.join(source, relative)):
        shutil.copytree(os.path.join(source, relative), target)
    else:
        shutil.copy2(os.path.join(source, relative), target)


def check_run_all(root, env, state, checks):
    run = checks.run([os.path.join(root, "fuzz", "run-all"), "1"], cwd=root, env=env)
    if run is None:
        return
    output = run.stdout + run.stderr
    checks.expect(run.returncode == 0, "run-all: exit status %d\n%s" % (run.returncode, output))
    for target in FUZZ_TARGETS:
        checks.expect(re.search(r"^%s +ok " % target, run.stdout, re.M), "run-all: %s not ok:\n%s" % (target, output))
    dictionary = "-dict=" + os.path.join(root, "fuzz", "scenario.dict")
    for target in ("scenario_reader_fuzzer", "scenario_run_fuzzer"):
        path = os.path.join(state, target + ".arguments")
        arguments = open(path).read().splitlines() if os.path.exists(path) else []
        checks.expect(dictionary in arguments, "run-all: %s was not given %r as one argument: %r"
                      % (target, dictionary, arguments))


def check_run_benchmarks(root, env, checks):
    script = os.path.join(root, "bench", "run-benchmarks")
    # One benchmark, briefly, so that a count that is taken runs for little.
    one = ["^callback/drag-idle$", "--benchmark_min_time=0.01"]
    bad_counts = ["abc", "0", "-1", "1.5", "1001", " 3"]
    rows = [({"REPETITIONS": count}, one,
             r"run-benchmarks: REPETITIONS must be a whole number from 1 to 1000, not '%s'\n" % re.escape(count))
            for count in bad_counts]
    rows += [
        ({}, ["no-such-benchmark"], r"run-benchmarks: no benchmark matches the filter 'no-such-benchmark'\n.*"),
        ({}, ["("], r"run-benchmarks: no benchmark matches the filter '\(' \(.+\)\n.*"),
    ]
    for extra, arguments, expected in rows:
        run = checks.run([script] + arguments, cwd=root, env=dict(env, **extra))
        if run is None:
            continue
        what = "run-benchmarks %s %s" % (extra, arguments)
        checks.expect(run.returncode == 2, "%s: exit status %d, expected 2" % (what, run.returncode))
        checks.expect(re.fullmatch(expected, run.stderr, re.S), "%s: standard error %r" % (what, run.stderr))
        checks.expect(run.stdout == "", "%s: printed %r" % (what, run.stdout))
    # One benchmark, once, briefly: the table has its one row.
    run = checks.run([script] + one, cwd=root, env=dict(env, REPETITIONS="1"))
    if run is None:
        return
    checks.expect(run.returncode == 0, "run-benchmarks of one: exit status %d\n%s" % (run.returncode, run.stderr))
    rows = [line.split()[0] for line in run.stdout.splitlines()[1:]]
    checks.expect(rows == ["callback/drag-idle"], "run-benchmarks of one: table %r" % run.stdout)


def check_two_demos(root, env, simulator, checks):
    reference = os.path.join(root, "..", "reference-icons")
    subprocess.run([simulator, "--icons", reference, "--scale", "8"], check=True, timeout=hang_guard.seconds())
    demo = os.path.join(root, "scripts", "demo")
    runs = [subprocess.Popen([demo], cwd=root, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            for _ in range(2)]
    for number, run in enumerate(runs, 1):
        out, err = run.communicate(timeout=hang_guard.seconds())
        checks.expect(run.returncode == 0, "demo %d of two at once: exit status %d\n%s" % (number, run.returncode, err))
        checks.expect(out.startswith("#") and "\nlaunch" in out, "demo %d: did not show the scenario: %r"
                      % (number, out[:300]))
    for name in ("status-icon-inactive.png", "status-icon-active.png"):
        path = os.path.join(root, "icons", name)
        made = open(path, "rb").read() if os.path.exists(path) else b""
        checks.expect(made == open(os.path.join(reference, name), "rb").read(),
                      "demo: icons/%s is not the whole icon" % name)
    checks.expect(sorted(os.listdir(os.path.join(root, "icons"))) ==
                  ["status-icon-active.png", "status-icon-inactive.png"],
                  "demo: icons/ holds %r" % sorted(os.listdir(os.path.join(root, "icons"))))


def check_verdict(root, env, state, stand_ins, checks):
    for preset, output in CTEST_OUTPUTS.items():
        with open(os.path.join(state, "ctest-%s.out" % preset), "w") as f:
            f.write(output)
    verdict_bin = os.path.join(state, "verdict bin")
    write_executable(os.path.join(verdict_bin, "ctest"), CTEST_STAND_IN)
    verdict_env = dict(env, PATH=verdict_bin + os.pathsep + env["PATH"], FUZZ_SECONDS="0")
    for variable in ("HALVORIN_MACOS_SDK", "HALVORIN_MACOS_SDK_LIBS"):
        verdict_env.pop(variable, None)
    run = checks.run([os.path.join(root, "scripts", "test")], cwd=root, env=verdict_env)
    if run is None:
        return
    checks.expect(run.returncode == 1, "scripts/test with failing tests: exit status %d" % run.returncode)
    checks.expect(run.stdout.endswith(VERDICT), "scripts/test: the end of its output is %r, expected %r"
                  % (run.stdout[-600:], VERDICT))


def check_install_build_deps(source, top, state, env, checks):
    """Returns what was passed over, or None."""
    if os.geteuid() != 0 or not os.path.exists(DPKG_LOCK):
        return "install-build-deps waiting for the dpkg lock (needs root and %s)" % DPKG_LOCK
    clone = os.path.join(top, "deps clone")
    copy(source, clone, "scripts/install-build-deps")
    stand_ins = os.path.join(state, "apt bin")
    write_executable(os.path.join(stand_ins, "dpkg-query"), DPKG_QUERY_STAND_IN)
    write_executable(os.path.join(stand_ins, "apt-get"), APT_GET_STAND_IN)
    calls = os.path.join(state, "apt-get.calls")
    script = [os.path.join(clone, "scripts", "install-build-deps")]
    deps_env = dict(env, PATH=stand_ins + os.pathsep + env["PATH"])
    deps_env.pop("APT_LOCK_WAIT_SECONDS", None)

    hold = os.path.join(state, "hold-the-dpkg-lock")
    with open(hold, "w") as f:
        f.write(LOCK_HOLDER)

    def while_held(extra, until_message, to_the_end=False):
        """Runs the script while a holder holds the lock; lets it go once
        the script's standard error holds `until_message` % the holder's
        pid (or, `to_the_end`, once the script has ended). (the finished
        script, its standard error, the holder's pid, whether apt-get was
        called while the lock was held)."""
        if os.path.exists(calls):
            os.unlink(calls)
        holder = subprocess.Popen([sys.executable, hold, DPKG_LOCK], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)
        try:
            checks.expect(holder.stdout.readline() == "held\n", "the lock holder did not take the lock")
            run = subprocess.Popen(script, env=dict(deps_env, **extra), stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
            errors = []
            reader = threading.Thread(target=lambda: errors.append(run.stderr.read()), daemon=True)
            partial = []

            def read_some():
                # Standard error as far as it has come, a character at a time.
                character = run.stderr.read(1)
                if character:
                    partial.append(character)
                return (until_message % holder.pid) in "".join(partial) or not character
            waited = hang_guard.until(read_some, "", interval=0)
            if to_the_end:
                reader.start()
                try:
                    run.wait(timeout=hang_guard.seconds())
                except subprocess.TimeoutExpired:
                    pass
            called_while_held = os.path.exists(calls)
        finally:
            holder.stdin.close()
            holder.wait()
        if not to_the_end:
            reader.start()
        try:
            run.wait(timeout=hang_guard.seconds())
        except subprocess.TimeoutExpired:
            run.kill()
            run.wait()
            checks.expect(False, hang_guard.hung("the end of install-build-deps once the lock was let go"))
        reader.join()
        text = "".join(partial) + "".join(errors)
        checks.expect(waited, hang_guard.hung("install-build-deps saying %r" % (until_message % holder.pid)) +
                      "; its standard error: %r" % text)
        return run, text, holder.pid, called_while_held

    held_by = "waiting for %s, held by process %%d (%s %s %s) (for up to " % (DPKG_LOCK, sys.executable, hold,
                                                                          DPKG_LOCK)
    run, errors, pid, called_while_held = while_held({}, held_by)
    checks.expect(run.returncode == 0, "install-build-deps after a wait: exit status %d, %r" % (run.returncode, errors))
    checks.expect(not called_while_held, "install-build-deps called apt-get while the lock was held")
    checks.expect(re.search(r"free after \d+ s\n done\n$", errors), "install-build-deps: %r" % errors)
    made = open(calls).read().splitlines() if os.path.exists(calls) else []
    checks.expect(len(made) == 2 and made[0].endswith(" update") and " install -y --no-install-recommends cmake "
                  in made[1] and all(call.startswith("-o DPkg::Lock::Timeout=") for call in made),
                  "install-build-deps: apt-get was called as %r" % made)

    run, errors, pid, called_while_held = while_held({"APT_LOCK_WAIT_SECONDS": "1"}, held_by, to_the_end=True)
    checks.expect(run.returncode == 1 and not called_while_held and not os.path.exists(calls) and
                  errors.endswith(" gave up after 1 s: %s is still held by process %d (%s %s %s)\n"
                                  % (DPKG_LOCK, pid, sys.executable, hold, DPKG_LOCK)),
                  "install-build-deps held past its wait: exit status %d, %r" % (run.returncode, errors))

    open(os.path.join(state, "apt-get.fails"), "w").close()
    run = checks.run(script, env=deps_env)
    os.unlink(os.path.join(state, "apt-get.fails"))
    if run is not None:
        checks.expect(run.returncode == 1 and " failed; the end of the log:\n" in run.stderr and
                      "E: Unable to locate package halvorin-no-such-package" in run.stderr,
                      "install-build-deps when apt-get fails: exit status %d, %r" % (run.returncode, run.stderr))
    return None


def main():
    if len(sys.argv) != 5:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    source, simulator, bench, workdir = sys.argv[1:]
    top = os.path.join(fresh_folder(workdir), "with space")
    root = os.path.join(top, "halvorin")
    state = os.path.join(top, "stand-in state")
    temporary = os.path.join(top, "tmp dir")
    stand_ins = os.path.join(top, "stand-in bin")
    for folder in (root, state, temporary, stand_ins):
        os.makedirs(folder)

    for relative in ("fuzz/run-all", "fuzz/scenario.dict", "fuzz/corpus", "bench/run-benchmarks", "scripts/demo",
                     "examples/demo.scn", "scripts/test", "scripts/check-macos-sdk", "scripts/check-macos-link",
                     "scripts/link_checks.py", "scripts/macho_file.py", "scripts/tbd_stubs.py"):
        copy(source, root, relative)
    write_executable(os.path.join(stand_ins, "cmake"), CMAKE_STAND_IN)
    write_executable(os.path.join(root, "scripts", "install-build-deps"), "#!/usr/bin/env bash\nexit 0\n")
    for target in FUZZ_TARGETS:
        write_executable(os.path.join(root, "build", "fuzz", "fuzz", target), FUZZER_STAND_IN)
    for built, relative in ((simulator, "build/default/simulator/halvorin-sim"),
                            (bench, "build/default/bench/halvorin_bench")):
        os.makedirs(os.path.dirname(os.path.join(root, relative)), exist_ok=True)
        os.symlink(os.path.abspath(built), os.path.join(root, relative))

    env = dict(os.environ, PATH=stand_ins + os.pathsep + os.environ.get("PATH", ""), TMPDIR=temporary,
               STAND_IN_STATE=state)
    env.pop("REPETITIONS", None)
    env.pop("FUZZ_SECONDS", None)
    checks = Checks()
    check_run_all(root, env, state, checks)
    check_run_benchmarks(root, env, checks)
    check_two_demos(root, env, simulator, checks)
    check_verdict(root, env, state, stand_ins, checks)
    passed_over = check_install_build_deps(source, top, state, env, checks)
    for failure in checks.failures:
        print("FAIL: " + failure, file=sys.stderr)
    print("scripts from %r: %d failed%s" % (root, len(checks.failures),
                                           "; passed over: " + passed_over if passed_over else ""))
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
