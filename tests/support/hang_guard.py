"""How long a test waits for what it expects before it calls the wait a hang.

A limit is never a claim about speed (the benchmarks measure that): it only
keeps a test that hangs from holding up the suite for ever, so it is long
enough for the slowest build on a loaded two-core machine. The builds that
run several times slower (the sanitizers') say by how much in one place,
tests/CMakeLists.txt, which hands HALVORIN_TEST_TIME_SCALE (a whole number)
to every test, unless it is set already, as on a machine slower still;
every limit here is multiplied by it. A limit that fires says what it
waited for.
"""
import os
import time

SCALE = float(os.environ.get("HALVORIN_TEST_TIME_SCALE") or 1)

# What one wait of a test gets by default: a run of halvorin-sim that
# takes a moment alone, an answer the test polls for.
BASE_SECONDS = 60.0


def seconds(base=BASE_SECONDS):
    """The limit of a wait that, in a quick build on a quiet machine, would
    never come near `base` seconds."""
    return base * SCALE


def until(condition, what, limit=None, interval=0.005):
    """Polls `condition` until it gives something true, and returns that;
    None when `limit` seconds (seconds() if not given) passed first. `what`
    names it in the message that hung() makes."""
    deadline = time.monotonic() + (seconds() if limit is None else limit)
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


def hung(what, limit=None):
    """The message for a wait that ran out: what was waited for, and how long."""
    return "%s: still waiting after %g s (a hang guard; HALVORIN_TEST_TIME_SCALE=%g)" % (
        what, seconds() if limit is None else limit, SCALE)
