"""The skip report over a CTest log: whole skipped tests, skipped cases
inside passing tests, and the CI rule for a missing package."""
import os
import subprocess
import sys
import tempfile
import unittest

import skips

HERE = os.path.dirname(os.path.abspath(__file__))


def block(n, name, output, status):
    return (f"{n}/9 Testing: {name}\n{n}/9 Test: {name}\nCommand: \"x\"\nDirectory: /d\n"
            f"\"{name}\" start time: Dec 25 21:45 UTC\nOutput:\n{'-' * 58}\n{output}<end of output>\n"
            f"Test time =   0.59 sec\n{'-' * 58}\n{status}\n\"{name}\" end time: Dec 25 21:45 UTC\n"
            f"\"{name}\" time elapsed: 00:00:00\n{'-' * 58}\n\n")


PASS_WITH_SKIP = ("[ RUN      ] Lab.Capture\nlab.cpp:12: Skipped\ntshark not installed: capture not read\n"
                  "[  SKIPPED ] Lab.Capture (0 ms)\n[ RUN      ] Lab.Other\n[       OK ] Lab.Other (1 ms)\n")
ALL_SKIPPED = ("[ RUN      ] Net.Call\nnet.cpp:40: Skipped\nthe BTS took no second handset (1002 not registered)\n"
               "[  SKIPPED ] Net.Call (0 ms)\n[  PASSED  ] 0 tests.\n[  SKIPPED ] 1 test, listed below:\n"
               "[  SKIPPED ] Net.Call\n")
NETLAB = "SKIPPED: network tests: no network namespace here (unshare needs root)\n"
LOG = ("Start testing: Dec 25 21:45 UTC\n" + "-" * 58 + "\n" + block(1, "a_test/Lab", PASS_WITH_SKIP, "Test Passed.")
       + block(2, "b_test/Net", ALL_SKIPPED, "Test Skipped.") + block(3, "c_lab_test", NETLAB, "Test Skipped.")
       + block(4, "d_test/Plain", "[       OK ] D.E (1 ms)\n", "Test Passed.") + "End testing: Dec 25 21:46 UTC\n")


class Skips(unittest.TestCase):
    def test_every_skip_with_its_reason(self):
        self.assertEqual(skips.skips(LOG), [
            ("a_test/Lab", "Lab.Capture", "Passed", "tshark not installed: capture not read"),
            ("b_test/Net", "Net.Call", "Skipped", "the BTS took no second handset (1002 not registered)"),
            ("c_lab_test", "", "Skipped", "network tests: no network namespace here (unshare needs root)"),
        ])

    def run_on(self, log, *args):
        with tempfile.TemporaryDirectory() as d:
            os.makedirs(os.path.join(d, "Testing", "Temporary"))
            with open(os.path.join(d, "Testing", "Temporary", "LastTest.log"), "w") as f:
                f.write(log)
            return subprocess.run([sys.executable, os.path.join(HERE, "skips.py"), d, *args],
                                  capture_output=True, text=True)

    def test_ci_fails_on_a_missing_package_and_names_it(self):
        r = self.run_on(LOG, "--fail-missing")
        self.assertEqual(r.returncode, 1, r.stdout)
        self.assertIn("skips: 2 tests reported skipped, 1 test cases skipped", r.stdout)
        missing = r.stdout.split("which CI must have:")[1]
        self.assertIn("a_test/Lab (Lab.Capture)", missing)
        self.assertIn("c_lab_test", missing)
        self.assertNotIn("b_test/Net", missing)

    def test_outside_ci_and_without_a_missing_package_the_list_only(self):
        self.assertEqual(self.run_on(LOG).returncode, 0)
        only_runtime = LOG.replace("tshark not installed: capture not read", "no second cell").replace(
            NETLAB, "SKIPPED: network tests: the PCU is set to two-phase access\n")
        self.assertEqual(self.run_on(only_runtime, "--fail-missing").returncode, 0)

    def test_a_missing_log_is_an_error(self):
        with tempfile.TemporaryDirectory() as d:
            r = subprocess.run([sys.executable, os.path.join(HERE, "skips.py"), d], capture_output=True, text=True)
        self.assertEqual(r.returncode, 2)
        self.assertIn("LastTest.log", r.stderr)


if __name__ == "__main__":
    unittest.main()
