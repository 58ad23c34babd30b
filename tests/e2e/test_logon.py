"""Logon and registration end to end: the real tarn waiting on the virtual
modem, a real telnet client calling in, the caller's screen read through a
VT100 emulator (pyte, tarnlib.Terminal).

A new caller registers and reaches the command prompt; calling again he
logs on with his password typed in another letter case; three wrong
passwords log him off and leave his record as it was; and while he is on
line at node 1 his name is refused at node 2."""

import os
import struct
import subprocess
import time
import unittest

import tarnlib

ANSI = tarnlib.ANSI
PROMPT = b"Main Board (0) Conference Command? "


def put_text(buf, offset, width, text):
    raw = text.encode("cp437")[:width - 1]
    buf[offset:offset + len(raw)] = raw


def conference_record(name, prefix):
    r = bytearray(2717)
    put_text(r, 0, 45, name)
    put_text(r, 49, 41, prefix)
    return bytes(r)


class Caller:
    """A telnet client on a pseudo-terminal.  expect() waits for a text in
    what the caller was sent (ANSI sequences left out) after the previous
    match, so that each answer goes to its own question."""

    def __init__(self, test, port):
        self.test = test
        self.terminal = tarnlib.Terminal(["telnet", "127.0.0.1", str(port)])
        self.at = 0

    def plain(self):
        with self.terminal.lock:
            return ANSI.sub(b"", bytes(self.terminal.output))

    def expect(self, text, timeout=20.0):
        text = text.encode("cp437") if isinstance(text, str) else text
        found = tarnlib.wait_for(lambda: self.plain().find(text, self.at) >= 0, timeout)
        if not found:
            self.test.fail("never saw %r; the caller's screen:\n%s" % (text, self.terminal.text()))
        self.at = self.plain().find(text, self.at) + len(text)

    def answer(self, question, keys):
        self.expect(question)
        self.terminal.send(keys.encode("cp437"))

    def screen(self):
        return self.terminal.text()

    def closed(self, timeout=30.0):
        """True once the node has hung up (telnet then ends)."""
        return self.terminal.wait_exit(timeout) is not None

    def close(self):
        self.terminal.close()


class TwoNodes(unittest.TestCase):
    """Nodes 1 and 2 on their virtual modems, with one conference; no test
    of its own (test_logon_ghosts.py builds on it too)."""

    def setUp(self):
        self.system = tarnlib.System()
        self.nodes = []
        self.callers = []
        data = self.system.data
        with open(os.path.join(data, "CNAMES.DAT"), "wb") as f:
            f.write(conference_record("Main Board", "../data/MAIN"))
        with open(os.path.join(data, "LIMITS.DAT"), "wb") as f:
            f.write(struct.pack("<hhhhhi", 10, 45, 0, 0, 0, 1024))
        self.ports = {}
        for n in (1, 2):
            self.ports[n] = tarnlib.free_port()
            self.system.node_config(
                n, SerialPort="tcp:127.0.0.1:%d" % self.ports[n], LocalConsole="none", RingsToIgnore=0,
                NodeCheckInterval=0, NewUserSecurity=10, WelcomeFile="../data/WELCOME",
                NewUserInfoFile="../data/NEWUSER", GoodbyeFile="../data/GOODBYE")
        with open(os.path.join(data, "NEWUSER"), "wb") as f:
            f.write(b"New callers get 45 minutes a day.\r\n")

    def tearDown(self):
        for c in self.callers:
            c.close()
        for p in self.nodes:
            if p.poll() is None:
                p.kill()
                p.wait()
        self.system.close()

    # ---- nodes and callers ---------------------------------------------

    def start_node(self, n):
        """tarn on node n, waiting for a call on its virtual modem."""
        p = tarnlib.start("tarn", cwd=self.system.node_dir(n), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.nodes.append(p)
        path = os.path.join(self.system.data, "NODEINFO.DAT")

        def waiting():
            if p.poll() is not None or not os.path.exists(path):
                return False
            record = tarnlib.node_record(self.system.data, n)
            return len(record) == 73 and record[0] == ord("m")

        self.assertTrue(tarnlib.wait_for(waiting, 20), "node %d never waited for calls" % n)
        return p

    def call(self, n):
        c = Caller(self, self.ports[n])
        self.callers.append(c)
        return c

    def log_on(self, caller, name, password):
        caller.answer("Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ", "C\r")
        caller.answer("What is your full name (first and last)? ", name + "\r")
        caller.answer("Enter Password (No Echo)? ", password + "\r")

    def user_file(self):
        return self.system.read("data", "USERS.DAT")

    def caller_log(self, n):
        return self.system.read("data", "CALLER%d" % n).decode("cp437")


class LogonEndToEnd(TwoNodes):
    def test_register_log_on_fail_and_be_refused_at_a_second_node(self):
        # 1. A new caller registers and reaches the command prompt.
        node = self.start_node(1)
        c = self.call(1)
        c.answer("Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ", "C\r")
        c.answer("What is your full name (first and last)? ", "new caller\r")
        c.answer("NEW CALLER, is this your full name? ", "Y\r")
        c.expect("New callers get 45 minutes a day.")
        c.answer("Would you like to register? ", "\r")
        c.answer("   Enter Your New Password? ", "Tarn42\r")
        c.answer(" Re-Enter for Verification? ", "tarn42\r")
        c.answer("   Enter Your Data Phone #? ", "555-1234\r")
        c.answer("  Enter Your Voice Phone #? ", "555-9876\r")
        c.answer("     Enter Your City/State? ", "Tarnwick, OH\r")
        c.answer("     Enter Your Birth Date (MM/DD/YY)? ", "031570\r")
        c.answer("Page Length: (15-255), (0=Continuous)? ", "\r")
        c.answer("Use Full Screen Editor: (Y)es, (N)o, (A)sk? ", "\r")
        c.answer("Clear the Screen Before Each Message? ", "\r")
        c.answer("Default Transfer Protocol, (Enter)=no default? ", "Z\r")
        c.expect("Default Protocol Set To (Z).")
        c.answer("Press (Any Key) To Continue", " ")
        c.expect(PROMPT)
        self.assertTrue(tarnlib.wait_for(lambda: "Main Board (0) Conference Command?" in c.screen(), 5), c.screen())
        self.assertNotIn(b"Tarn42", c.plain())
        self.assertNotIn(b"tarn42", c.plain())
        c.terminal.send(b"G\r")
        self.assertTrue(c.closed(), c.screen())
        self.assertEqual(0, node.wait(30))
        self.assertEqual(1170, len(self.user_file()))
        self.assertNotIn(b"TARN42", self.user_file().upper())  # never in the clear
        log = self.caller_log(1)
        self.assertRegex(log, r"\d\d:\d\d \d\d/\d\d/\d\d NEW CALLER \(38400\) \(Color\) \(New\)")

        # 2. He calls again and gives his password in another letter case.
        node = self.start_node(1)
        c = self.call(1)
        self.log_on(c, "New Caller", "TARN42")
        c.answer("Press (Any Key) To Continue", " ")
        c.expect(PROMPT)
        self.assertIn("Conference Command?", c.screen())
        self.assertRegex(self.caller_log(1), r"NEW CALLER \(38400\) \(Color\) \(Sec 10\)")

        # 3. While he is on line at node 1, his name is refused at node 2.
        node2 = self.start_node(2)
        c2 = self.call(2)
        self.log_on(c2, "new caller", "tarn42")
        c2.expect("NEW CALLER is Logged Onto Another Node!")
        self.assertTrue(c2.closed(), c2.screen())
        self.assertIn("NEW CALLER is Logged Onto Another Node!", c2.screen())
        self.assertEqual(0, node2.wait(30))
        self.assertIn("NEW CALLER Forced Off", self.caller_log(2))

        c.terminal.send(b"G\r")
        self.assertTrue(c.closed(), c.screen())
        self.assertEqual(0, node.wait(30))
        before = self.user_file()

        # 4. Three wrong passwords log him off and leave his record as it was.
        node = self.start_node(1)
        c = self.call(1)
        c.answer("Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ", "N\r")
        c.answer("What is your full name (first and last)? ", "new caller\r")
        for guess in ("tarn41", "", "tarn43"):
            c.answer("Enter Password (No Echo)? ", guess + "\r")
            c.expect("Wrong Password!")
        c.answer("Leave a Message to the SysOp Regarding Password Failure? ", "N\r")
        c.expect("Excessive Password Failures, Logging You Off!")
        self.assertTrue(c.closed(), c.screen())
        self.assertIn("Excessive Password Failures, Logging You Off!", c.screen())
        self.assertEqual(0, node.wait(30))
        self.assertEqual(before, self.user_file())
        log = self.caller_log(1)
        self.assertEqual(3, log.count("   Wrong Password!"))
        self.assertIn("   Excessive Logon Password Failures!", log)


if __name__ == "__main__":
    unittest.main()
