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
import shutil
import subprocess
import tempfile
import unittest

import tarnlib

ANSI = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")
PASSWORD = "Babbage1843"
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


def replace(text, pattern, new, count=1):
    out, n = re.subn(pattern, new, text, count=count, flags=re.M)
    assert n == count, pattern
    return out


class Doors(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tarn-doors-")
        self.root = os.path.join(self.tmp, "demo")
        self.node = None
        self.caller = None

    def tearDown(self):
        if self.caller:
            self.caller.close()
        if self.node and self.node.poll() is None:
            self.node.kill()
            self.node.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def plain(self):
        with self.caller.lock:
            return ANSI.sub(b"", bytes(self.caller.output))

    def expect(self, text, after=0, timeout=30.0):
        text = text.encode("cp437")
        if not tarnlib.wait_for(lambda: self.plain().find(text, after) >= 0, timeout):
            self.fail("never saw %r; the caller's screen:\n%s" % (text, self.caller.text()))
        return self.plain().find(text, after) + len(text)

    def log(self):
        with open(self.path("data", "CALLER1"), "rb") as f:
            return f.read().decode("cp437")

    def demo(self, serial_port, extra=""):
        """The demo system with node 1 on serial_port, the sysop's account."""
        r = tarnlib.tarnsetup("init", self.root)
        self.assertEqual(0, r.returncode, r.stderr.decode())
        with open(self.path("system.toml")) as f:
            text = f.read()
        text = replace(text, r'^SerialPort = "tcp:127.0.0.1:2323"$', 'SerialPort = "%s"' % serial_port)
        text = replace(text, r'^SerialPort = "tcp:127.0.0.1:2324"$', 'SerialPort = "none"')
        text = replace(text, r'^LocalConsole = "auto"$', 'LocalConsole = "none"', count=2)
        text = replace(text, r'^Time = "04:00"$', 'Time = "04:00"\nEnabled = false')
        text = replace(text, r'^\[\[conference\]\]\nNumber = 1$', extra + '[[conference]]\nNumber = 1')
        with open(self.path("system.toml"), "w") as f:
            f.write(text)
        return text

    def build(self, text=None):
        if text is not None:
            with open(self.path("system.toml"), "w") as f:
                f.write(text)
        r = tarnlib.tarnsetup("build", self.root)
        self.assertEqual(0, r.returncode, r.stderr.decode())
        p = subprocess.run([tarnlib.program("tarnsetup"), "user", self.root, "ada lovelace", "--password-stdin"],
                           input=(PASSWORD + "\n").encode(), capture_output=True, timeout=60)
        self.assertEqual(0, p.returncode, p.stderr.decode())

    def log_on(self):
        """Through the logon to the command prompt; where it ends."""
        at = self.expect("Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ")
        self.caller.send(b"C\r")
        at = self.expect("What is your full name (first and last)? ", at)
        self.caller.send(b"Ada Lovelace\r")
        at = self.expect("Enter Password (No Echo)? ", at)
        self.caller.send(PASSWORD.encode() + b"\r")
        for _ in range(10):
            tarnlib.wait_for(lambda: any(t in self.plain()[at:] for t in
                                         (b"Conference Command? ", b"Press (Any Key) To Continue",
                                          b"Enter Your Birth Date")), 30)
            tail = self.plain()[at:]
            if b"Conference Command? " in tail:
                break
            if b"Enter Your Birth Date" in tail:
                at = self.expect("(MM/DD/YY)", at)
                self.caller.send(b"12/10/15\r")
            else:
                at = self.expect("Press (Any Key) To Continue", at)
                self.caller.send(b" ")
        return self.expect("Conference Command? ", at)

    def test_the_sample_door_talks_to_a_telnet_caller(self):
        port = tarnlib.free_port()
        self.build(self.demo("tcp:127.0.0.1:%d" % port))
        self.node = tarnlib.start("tarn", cwd=self.path("node1"), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = self.path("data")
        self.assertTrue(tarnlib.wait_for(lambda: tarnlib.node_record(data, 1)[:1] == b"m", timeout=30),
                        "node 1 never waited for calls")
        self.caller = tarnlib.Terminal(["telnet", "127.0.0.1", str(port)])
        at = self.log_on()

        self.caller.send(b"hello\r")  # the door's name at the prompt
        at = self.expect("Loading HELLO ...", at)
        at = self.expect("Hello from the HELLO door!", at)
        at = self.expect("Press Enter to go back to the board... ", at)
        # While the door runs, the node list shows it and TARN.SYS is there.
        self.assertEqual(b"g", tarnlib.node_record(data, 1)[:1])
        self.assertTrue(os.path.exists(self.path("node1", "TARN.SYS")))
        self.caller.send(b"\r")
        at = self.expect("Conference Command? ", at)

        self.assertFalse(os.path.exists(self.path("node1", "TARN.SYS")))
        self.assertIn(tarnlib.node_record(data, 1)[:1], (b"d", b"e"))
        log = self.log()
        self.assertIn("Door Opened: HELLO", log)
        self.assertIn("Returned from Door", log)
        self.caller.send(b"G\r")
        self.assertEqual(0, self.node.wait(timeout=30))

    def test_exit_mode_resumes_the_call_in_the_next_run(self):
        text = self.demo("stdio", PATCH_DOOR % tarnlib.program("usrpatch"))
        text = replace(text, r'^ShellToDoors = true$', 'ShellToDoors = false')
        self.build(text)
        env = dict(os.environ, TARN=tarnlib.program("tarn"), TARN_BACKOFF="0")
        self.caller = tarnlib.Terminal(["sh", LOOP, self.path("node1"), "38400"], env=env)
        at = self.log_on()
        minutes = int(re.findall(rb"\((\d+) mins left\)", self.plain())[-1])

        self.caller.send(b"DO VERIFY\r")
        at = self.expect("Loading VERIFY ...", at)
        at = self.expect("VERIFY done, status 0", at)
        # The next run goes straight to the menu, with the half hour.
        at = self.expect("Conference Command? ", at)
        self.assertNotIn(b"What is your full name", self.plain()[at - 200:])
        now = int(re.findall(rb"\((\d+) mins left\)", self.plain())[-1])
        self.assertGreaterEqual(now, minutes + 29)
        self.assertFalse(os.path.exists(self.path("node1", "TARN.SYS")))
        log = self.log()
        self.assertIn("Door Opened: VERIFY", log)
        self.assertIn("Returned from Door", log)
        with open(self.path("node1", "NODELOOP.LOG")) as f:
            self.assertIn("exit 2, a door", f.read())


if __name__ == "__main__":
    unittest.main()
