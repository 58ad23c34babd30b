"""tarnsetup check-locks: two runs at once against one system directory
(as two machines against a shared mount) take turns holding the board's
locks; each reports every lock kept.  A run whose partner never comes
says so and fails."""

import os
import subprocess
import unittest

import tarnlib


class CheckLocks(unittest.TestCase):
    def setUp(self):
        self.demo = tarnlib.DemoSystem("none")
        self.demo.build()

    def tearDown(self):
        self.demo.close()

    def start(self, *extra):
        return subprocess.Popen([tarnlib.program("tarnsetup"), "check-locks", self.demo.root] + list(extra),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def test_two_runs_at_once_find_every_lock_kept(self):
        first, second = self.start("--wait", "60"), self.start("--wait", "60")
        outputs = [p.communicate(timeout=120)[0].decode() for p in (first, second)]
        for p, out in zip((first, second), outputs):
            self.assertEqual(0, p.returncode, out)
            self.assertIn("every lock the board relies on was kept (13 checks)", out)
            self.assertNotIn("NOT KEPT", out)
        self.assertTrue(any("holds first" in o for o in outputs) and any("tries first" in o for o in outputs))
        self.assertFalse(os.path.exists(self.demo.path("data", "LOCKCHECK")))

    def test_a_run_alone_says_the_other_machine_never_came(self):
        p = self.start("--wait", "1")
        out = p.communicate(timeout=60)[0].decode()
        self.assertEqual(1, p.returncode)
        self.assertIn("the other machine never reached", out)


if __name__ == "__main__":
    unittest.main()
