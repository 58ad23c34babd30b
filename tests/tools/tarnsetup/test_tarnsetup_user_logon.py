"""tarnsetup user end to end: the sysop's account made on the demo system
logs on at a real node over telnet, with the password typed in another
letter case, at the sysop level and without registering again."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import tarnlib  # noqa: E402


class SysopLogsOn(unittest.TestCase):
    def setUp(self):
        self.demo = None
        self.node = None
        self.caller = None

    def tearDown(self):
        if self.caller:
            self.caller.close()
        if self.node and self.node.poll() is None:
            self.node.kill()
            self.node.wait()
        if self.demo:
            self.demo.close()

    def test_the_sysop_made_by_tarnsetup_logs_on_at_his_level(self):
        port = tarnlib.free_port()
        self.demo = tarnlib.DemoSystem("tcp:127.0.0.1:%d" % port)
        self.assertIn('tarnsetup user %s "FIRST LAST"' % self.demo.root, self.demo.init_output)
        # The sysop's own name in the description.
        self.demo.write_description(tarnlib.replace_line(self.demo.description(), r'^SysopName = "SYSOP"$',
                                                         'SysopName = "Ada Lovelace"'))
        made = self.demo.build()
        self.assertIn("made ADA LOVELACE, user 0", made)
        self.assertNotIn(tarnlib.SYSOP_PASSWORD.upper(), made.upper())

        self.node = tarnlib.start("tarn", cwd=self.demo.path("node1"), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = self.demo.path("data")
        waiting = tarnlib.wait_for(lambda: tarnlib.node_record(data, 1)[:1] == b"m", timeout=30)
        self.assertTrue(waiting, "node 1 never waited for calls")

        # Known at once: asked for his password (in another letter case),
        # not to register; through the logon files to the command prompt.
        self.caller = tarnlib.Terminal(["telnet", "127.0.0.1", str(port)])
        tarnlib.log_on_sysop(self.caller, tarnlib.SYSOP_PASSWORD.lower())
        self.assertNotIn(b"is this your full name", self.caller.plain())
        self.assertNotIn(b"Wrong Password!", self.caller.plain())

        log = self.demo.log()
        self.assertRegex(log, r"ADA LOVELACE \(\d+\) \(Color\) \(Sec 110\)")
        self.assertNotIn("(New)", log)


if __name__ == "__main__":
    unittest.main()
