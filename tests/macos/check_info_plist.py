"""Reads the configured Info.plist of Halvorin.app as a property list and
checks the keys the system relies on: identity, version, executable, the
minimum system and that the app is an agent (no Dock icon).

Usage: check_info_plist.py PLIST IDENTIFIER VERSION EXECUTABLE MINIMUM_MACOS
"""

import plistlib
import sys


def main() -> int:
    path, identifier, version, executable, minimum = sys.argv[1:6]
    try:
        with open(path, "rb") as stream:
            info = plistlib.load(stream)
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        print(f"{path}: not a property list: {error}")
        return 1

    expected = {
        "CFBundleIdentifier": identifier,
        "CFBundleExecutable": executable,
        "CFBundlePackageType": "APPL",
        "CFBundleShortVersionString": version,
        "CFBundleVersion": version,
        "LSMinimumSystemVersion": minimum,
        "LSUIElement": True,
    }
    failures = [
        f"{path}: {key} is {info.get(key)!r}, expected {value!r}"
        for key, value in expected.items()
        if info.get(key) != value
    ]
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
