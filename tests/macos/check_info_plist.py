"""Reads the Info.plist of Halvorin.app as a property list and checks the
keys the system relies on: identity, version, executable, icon, the minimum
system, that the app is an agent (no Dock icon) that draws at the display's
resolution, and the copyright string with the licence.

Usage: check_info_plist.py PLIST IDENTIFIER VERSION EXECUTABLE MINIMUM_MACOS ICON_FILE
                           [CMAKE BUNDLE_INFO SOURCE_DIR]

With the last three, it also writes the Info.plist again as the build does
at every build (CMAKE -P BUNDLE_INFO) and checks that one too.
"""

import os
import plistlib
import re
import shutil
import subprocess
import sys
import tempfile

# The system compares CFBundleVersion as a version: one to three integers.
BUILD_NUMBER = re.compile(r"[0-9]+(\.[0-9]+){0,2}")
COMMIT = re.compile(r"[0-9a-f]{12}(-dirty)?|unknown")
COPYRIGHT = re.compile(r"Copyright © [0-9]{4} .+\. MIT License\.")


def check(path, identifier, version, executable, minimum, icon):
    try:
        with open(path, "rb") as stream:
            info = plistlib.load(stream)
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        return [f"{path}: not a property list: {error}"]

    expected = {
        "CFBundleIdentifier": identifier,
        "CFBundleExecutable": executable,
        "CFBundlePackageType": "APPL",
        "CFBundleShortVersionString": version,
        "CFBundleIconFile": icon,
        "LSMinimumSystemVersion": minimum,
        "LSUIElement": True,
        "NSHighResolutionCapable": True,
    }
    failures = [
        f"{path}: {key} is {info.get(key)!r}, expected {value!r}"
        for key, value in expected.items()
        if info.get(key) != value
    ]
    patterns = {
        "CFBundleVersion": BUILD_NUMBER,
        "HalvorinCommit": COMMIT,
        "NSHumanReadableCopyright": COPYRIGHT,
    }
    for key, pattern in patterns.items():
        value = info.get(key)
        if not isinstance(value, str) or not pattern.fullmatch(value):
            failures.append(f"{path}: {key} is {value!r}, expected a string matching {pattern.pattern}")
    return failures


def regenerate(cmake, script, source_dir, version, minimum, directory):
    output = os.path.join(directory, "Info.plist")
    command = [cmake, f"-DSOURCE_DIR={source_dir}", f"-DOUTPUT={output}", f"-DVERSION={version}",
               f"-DMINIMUM_MACOS={minimum}", f"-DGIT={shutil.which('git') or ''}", "-P", script]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        return None, [f"{' '.join(command)}: exit status {result.returncode}: {result.stderr.strip()}"]
    return output, []


def main() -> int:
    if len(sys.argv) not in (7, 10):
        print(__doc__)
        return 2
    path, identifier, version, executable, minimum, icon = sys.argv[1:7]
    failures = check(path, identifier, version, executable, minimum, icon)
    if len(sys.argv) == 10:
        cmake, script, source_dir = sys.argv[7:10]
        with tempfile.TemporaryDirectory() as directory:
            rewritten, problems = regenerate(cmake, script, source_dir, version, minimum, directory)
            failures += problems
            if rewritten:
                failures += check(rewritten, identifier, version, executable, minimum, icon)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
