# Collects a scenario's failed expectations so one run reports all of them,
# and turns the outcome into the process exit code that ctest reads.
import sys
import traceback


class Checks:
    def __init__(self, name):
        self.name = name
        self.failures = []

    def equal(self, actual, expected, what):
        if actual != expected:
            self.failures.append(f"{what}:\n    expected {expected!r}\n    actual   {actual!r}")
        return actual == expected

    def true(self, condition, what):
        if not condition:
            self.failures.append(what)
        return bool(condition)

    def report(self):
        if self.failures:
            print(f"{self.name}: {len(self.failures)} expectation(s) failed")
            for failure in self.failures:
                print("  - " + failure)
            return 1
        print(f"{self.name}: ok")
        return 0


def run_scenario(name, body):
    """Runs body(checks) and exits with 0 only when every expectation held."""
    checks = Checks(name)
    try:
        body(checks)
    except Exception:  # an error in the scenario itself fails it, with its trace
        traceback.print_exc()
        checks.failures.append("the scenario stopped with an exception (above)")
    sys.exit(checks.report())
