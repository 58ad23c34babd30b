"""Doors end to end on the demo system that tarnsetup builds.

Shell mode over telnet: a caller of the virtual modem opens the sample
HELLO door; the door, a shell script on a terminal of its own, talks to
him through the node, and he is back at the menu when it ends.

Exit mode through the node loop: a caller on the node's standard input and
output (tarn 38400 run by scripts/node-loop.sh) opens a door; the node ends
with exit code 2, the loop runs RUNDOOR.BAT (the door runs USRPATCH), and
the restarted node resumes the call from TARN.SYS with what USRPATCH gave:
straight to the menu, with more minutes."""

import os
import re
import subprocess
import unittest

import tarnlib

LOOP = os.path.join(tarnlib.SOURCE, "scripts", "node-loop.sh")

# A door for the exit-mode test: USRPATCH grants 30 minutes, as a
# call-back verifier would, and the door says so.
PATCH_DOOR = """
  [[conference.door]]
  Name = "VERIFY"
  Description = "Grants half an hour"
  Security = 10
  Script = \"\"\"
%s 110 ../data/USERS 0 0 30 4096
echo "VERIFY done, status $?"
\"\"\"
"""


class Doors(unittest.TestCase):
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

    def path(self, *parts):
        return self.demo.path(*parts)

    def make_demo(self, serial_port, door=""):
        """The demo system with node 1 on serial_port and an extra door in
        conference 0; returns its description for further edits."""
        self.demo = tarnlib.DemoSystem(serial_port)
        text = tarnlib.replace_line(self.demo.description(), r'^\[\[conference\]\]\nNumber = 1$',
                                    door + '[[conference]]\nNumber = 1')
        self.demo.write_description(text)
        return text

    def test_the_sample_door_talks_to_a_telnet_caller(self):
        port = tarnlib.free_port()
        self.make_demo("tcp:127.0.0.1:%d" % port)
        self.demo.build()
        self.node = tarnlib.start("tarn", cwd=self.path("node1"), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = self.path("data")
        self.assertTrue(tarnlib.wait_for(lambda: tarnlib.node_record(data, 1)[:1] == b"m", timeout=30),
                        "node 1 never waited for calls")
        self.caller = tarnlib.Terminal(["telnet", "127.0.0.1", str(port)])
        at = tarnlib.log_on_sysop(self.caller)

        self.caller.send(b"hello\r")  # the door's name at the prompt
        at = self.caller.expect("Loading HELLO ...", at)
        at = self.caller.expect("Hello from the HELLO door!", at)
        at = self.caller.expect("Press Enter to go back to the board... ", at)
        # While the door runs, the node list shows it and TARN.SYS is there.
        self.assertEqual(b"g", tarnlib.node_record(data, 1)[:1])
        self.assertTrue(os.path.exists(self.path("node1", "TARN.SYS")))
        self.caller.send(b"\r")
        at = self.caller.expect("Conference Command? ", at)

        self.assertFalse(os.path.exists(self.path("node1", "TARN.SYS")))
        self.assertIn(tarnlib.node_record(data, 1)[:1], (b"d", b"e"))
        log = self.demo.log()
        self.assertIn("Door Opened: HELLO", log)
        self.assertIn("Returned from Door", log)
        self.caller.send(b"G\r")
        self.assertEqual(0, self.node.wait(timeout=30))

    def test_exit_mode_resumes_the_call_in_the_next_run(self):
        text = self.make_demo("stdio", PATCH_DOOR % tarnlib.program("usrpatch"))
        self.demo.write_description(tarnlib.replace_line(text, r'^ShellToDoors = true$', 'ShellToDoors = false'))
        self.demo.build()
        env = dict(os.environ, TARN=tarnlib.program("tarn"), TARN_BACKOFF="0")
        self.caller = tarnlib.Terminal(["sh", LOOP, self.path("node1"), "38400"], env=env)
        at = tarnlib.log_on_sysop(self.caller)
        minutes = int(re.findall(rb"\((\d+) mins left\)", self.caller.plain())[-1])

        self.caller.send(b"DO VERIFY\r")
        at = self.caller.expect("Loading VERIFY ...", at)
        at = self.caller.expect("VERIFY done, status 0", at)
        # The next run goes straight to the menu, with the half hour.
        at = self.caller.expect("Conference Command? ", at)
        self.assertNotIn(b"What is your full name", self.caller.plain()[at - 200:])
        now = int(re.findall(rb"\((\d+) mins left\)", self.caller.plain())[-1])
        self.assertGreaterEqual(now, minutes + 29)
        self.assertFalse(os.path.exists(self.path("node1", "TARN.SYS")))
        log = self.demo.log()
        self.assertIn("Door Opened: VERIFY", log)
        self.assertIn("Returned from Door", log)
        with open(self.path("node1", "NODELOOP.LOG")) as f:
            self.assertIn("exit 2, a door", f.read())


if __name__ == "__main__":
    unittest.main()
