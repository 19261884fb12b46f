"""What a scripted test found wrong, gathered as it goes, so that one run
reports every failure rather than the first; and its runs of a program,
each bounded by a hang guard (hang_guard.py) that counts as a failure when
it fires.
"""
import subprocess

import hang_guard


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, what):
        if not condition:
            self.failures.append(what)
        return condition

    def run(self, command, **options):
        """The finished process, or None (a failure noted) when its hang
        guard fired."""
        try:
            return subprocess.run(command, capture_output=True, text=True, timeout=hang_guard.seconds(), **options)
        except subprocess.TimeoutExpired:
            self.failures.append(hang_guard.hung("the end of " + " ".join(command)))
            return None
