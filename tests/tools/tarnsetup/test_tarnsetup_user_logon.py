"""tarnsetup user end to end: the sysop's account made on the demo system
logs on at a real node over telnet, with the password typed in another
letter case, at the sysop level and without registering again."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import tarnlib  # noqa: E402

ANSI = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")
PASSWORD = "Babbage1843"


def replace(text, pattern, new, count=1):
    out, n = re.subn(pattern, new, text, count=count, flags=re.M)
    assert n == count, pattern
    return out


class SysopLogsOn(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tarn-setup-user-")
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

    def test_the_sysop_made_by_tarnsetup_logs_on_at_his_level(self):
        r = tarnlib.tarnsetup("init", self.root)
        self.assertEqual(0, r.returncode, r.stderr.decode())
        self.assertIn('tarnsetup user %s "FIRST LAST"' % self.root, r.stdout.decode())

        # The sysop's own name in the description, node 1 on a free port.
        port = tarnlib.free_port()
        with open(self.path("system.toml")) as f:
            text = f.read()
        text = replace(text, r'^SysopName = "SYSOP"$', 'SysopName = "Ada Lovelace"')
        text = replace(text, r'^SerialPort = "tcp:127.0.0.1:2323"$', 'SerialPort = "tcp:127.0.0.1:%d"' % port)
        text = replace(text, r'^SerialPort = "tcp:127.0.0.1:2324"$', 'SerialPort = "none"')
        text = replace(text, r'^LocalConsole = "auto"$', 'LocalConsole = "none"', count=2)
        # The daily event would end a node started by hand: it is the
        # node loop's to run.
        text = replace(text, r'^Time = "04:00"$', 'Time = "04:00"\nEnabled = false')
        with open(self.path("system.toml"), "w") as f:
            f.write(text)
        r = tarnlib.tarnsetup("build", self.root)
        self.assertEqual(0, r.returncode, r.stderr.decode())

        p = subprocess.run([tarnlib.program("tarnsetup"), "user", self.root, "ada lovelace", "--password-stdin"],
                           input=(PASSWORD + "\n").encode(), capture_output=True, timeout=60)
        self.assertEqual(0, p.returncode, p.stderr.decode())
        self.assertIn("made ADA LOVELACE, user 0", p.stdout.decode())
        self.assertNotIn(PASSWORD.upper(), (p.stdout + p.stderr).decode().upper())

        self.node = tarnlib.start("tarn", cwd=self.path("node1"), stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = self.path("data")
        waiting = tarnlib.wait_for(lambda: tarnlib.node_record(data, 1)[:1] == b"m", timeout=30)
        self.assertTrue(waiting, "node 1 never waited for calls")

        self.caller = tarnlib.Terminal(["telnet", "127.0.0.1", str(port)])
        at = self.expect("Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ")
        self.caller.send(b"C\r")
        at = self.expect("What is your full name (first and last)? ", at)
        self.caller.send(b"Ada Lovelace\r")
        # Known at once: asked for his password, not to register.
        at = self.expect("Enter Password (No Echo)? ", at)
        self.assertNotIn(b"is this your full name", self.plain())
        self.caller.send(PASSWORD.lower().encode() + b"\r")
        # Through the logon files to the command prompt, answering what
        # a first call of the day asks.
        for _ in range(10):
            if not tarnlib.wait_for(lambda: b"Conference Command? " in self.plain()[at:]
                                    or b"Press (Any Key) To Continue" in self.plain()[at:]
                                    or b"Enter Your Birth Date" in self.plain()[at:], 30):
                break
            tail = self.plain()[at:]
            if b"Conference Command? " in tail:
                break
            if b"Enter Your Birth Date" in tail:
                at = self.expect("(MM/DD/YY)", at)
                self.caller.send(b"12/10/15\r")
            else:
                at = self.expect("Press (Any Key) To Continue", at)
                self.caller.send(b" ")
        self.expect("Conference Command? ", at)
        self.assertNotIn(b"Wrong Password!", self.plain())

        with open(self.path("data", "CALLER1"), "rb") as f:
            log = f.read().decode("cp437")
        self.assertRegex(log, r"ADA LOVELACE \(\d+\) \(Color\) \(Sec 110\)")
        self.assertNotIn("(New)", log)


if __name__ == "__main__":
    unittest.main()
