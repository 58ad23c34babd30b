"""Messages end to end: two callers on two nodes of the demo system, both
over the real telnet client through tarnd, in the echo conference
Vintage Computers (1).

- Mary (node 1, a plain terminal, the line editor) writes a message to
  ALL, echoed.
- Ada, the sysop (node 2, colour ANSI, the full-screen editor), reads the
  new messages with R +, quotes the message from the read prompt and sends
  a private reply; netxchg /E exports the conference while both are on.
- Mary finds the reply with Y, reads it and answers it from the read
  prompt.

Afterwards the base is sound (msgview /C), the reply chain runs 3 -> 2 ->
1 with the reply marks set, the export took both echoed messages, and
each caller's last-read pointer of the conference is saved with his
record.

With TARN_E2E_SCREENS set to a directory, the screens Ada saw at the read
prompt and in the editor are written there (readprompt.txt, editor.txt)."""

import os
import re
import struct
import subprocess
import unittest

import tarnlib

PROMPT = "Conference Command? "


class Messages(unittest.TestCase):
    def setUp(self):
        self.demo = tarnlib.DemoSystem("none")
        self.port = tarnlib.free_port()
        text = self.demo.description()
        text = tarnlib.replace_line(text, r'^Telnet = "127.0.0.1:2323"$', 'Telnet = "127.0.0.1:%d"' % self.port)
        self.demo.write_description(text)
        self.demo.build()
        p = subprocess.run([tarnlib.program("tarnsetup"), "user", self.demo.root, "mary jones", "--level", "20",
                            "--password-stdin"], input=b"Difference1822\n", capture_output=True, timeout=60)
        self.assertEqual(0, p.returncode, p.stderr.decode())
        self.daemon = subprocess.Popen([tarnlib.program("tarnd"), self.demo.root], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       env=dict(os.environ, TARN=tarnlib.program("tarn")))
        self.assertTrue(tarnlib.wait_for(lambda: "answering telnet" in self.frontend_log(), timeout=30))
        self.callers = []

    def tearDown(self):
        for c in self.callers:
            c.close()
        if self.daemon.poll() is None:
            self.daemon.kill()
            self.daemon.wait()
        self.demo.close()

    def frontend_log(self):
        try:
            with open(self.demo.path("TARND.LOG")) as f:
                return f.read()
        except OSError:
            return ""

    def call(self):
        t = tarnlib.Terminal(["telnet", "127.0.0.1", str(self.port)])
        self.callers.append(t)
        return t

    def to_prompt(self, caller, at):
        """Through the end-of-command pause (and the menu) to the next
        command prompt; the offset after it."""
        pause = b"Press (Any Key) To Continue"
        for _ in range(5):
            tarnlib.wait_for(lambda: PROMPT.encode() in caller.plain()[at:] or pause in caller.plain()[at:], 30)
            tail = caller.plain()[at:]
            p, q = tail.find(PROMPT.encode()), tail.find(pause)
            if p >= 0 and (q < 0 or p < q):
                return caller.expect(PROMPT, at)
            at = caller.expect("Press (Any Key) To Continue", at)
            caller.send(b" ")
        self.fail("no command prompt; the screen:\n" + caller.text())

    def answer(self, caller, at, dialogue):
        """Each (question, reply) in turn: wait for the question, send the
        reply; the offset after the last question."""
        for question, reply in dialogue:
            at = caller.expect(question, at)
            caller.send(reply)
        return at

    def keep_screen(self, name, rows):
        where = os.environ.get("TARN_E2E_SCREENS")
        if where:
            os.makedirs(where, exist_ok=True)
            with open(os.path.join(where, name), "w") as f:
                f.write("\n".join(r.rstrip() for r in rows) + "\n")

    def msgview(self, *args):
        return tarnlib.run("msgview", list(args), cwd=self.demo.path("node1")).stdout.decode("cp437")

    def last_read(self, record, conference):
        with open(self.demo.path("data", "USERS.DAT"), "rb") as f:
            f.seek(record * 1170 + 163 + 4 * conference)
            return struct.unpack("<i", f.read(4))[0]

    def test_a_message_is_read_quoted_answered_privately_and_answered_again(self):
        base = "../data/CONF1/MSGS"
        mary = self.call()
        at_m = tarnlib.log_on(mary, b"Mary Jones", b"Difference1822", b"N")
        ada = self.call()
        at_a = tarnlib.log_on_sysop(ada)

        # Mary: J 1, E to ALL, echoed, two lines in the line editor.
        mary.send(b"J 1\r")
        at_m = self.to_prompt(mary, at_m)
        mary.send(b"E\r")
        at_m = self.answer(mary, at_m, [
            ("To, (Enter)=ALL", b"\r"), ("Subject, (Enter)=abort", b"Old modems\r"),
            ("Echo this Message to Other Systems", b"Y\r"), ("  1: ", b"Who still runs a 2400 baud modem?\r"),
            ("  2: ", b"Mine sings every night.\r\r"), ("Text Entry Command", b"S\r")])
        at_m = mary.expect("Message # 1 Saved.", at_m)
        at_m = self.to_prompt(mary, at_m)

        # Ada: J 1, R +, the read prompt.
        ada.send(b"J 1\r")
        at_a = self.to_prompt(ada, at_a)
        ada.send(b"R +\r")
        at_a = ada.expect("(N)ext, (P)rev, (A)gain, (R)eply, (Q)uote", at_a)
        screen = ada.text()
        self.assertIn("From: MARY JONES", screen)
        self.assertIn("Subj: Old modems", screen)
        self.assertIn("Who still runs a 2400 baud modem?", screen)
        self.keep_screen("readprompt.txt", ada.rows())

        # Q: quote line 1, private, the full-screen editor.
        ada.send(b"Q\r")
        at_a = self.answer(ada, at_a, [
            ("Subject, (Enter)=abort", b"\r"), ("Private Message", b"Y\r"),
            ("Echo this Message to Other Systems", b"Y\r"), ("Line to Start Quote", b"1\r"),
            ("Line to End Quote", b"\r"), ("Use the Full Screen Editor", b"Y\r"),
            ("(Esc) Done With Message", b"\rMine too, at 300 baud.")])
        self.assertTrue(ada.wait_for("     Mine too, at 300 baud."), ada.text())
        screen = ada.text()
        self.assertIn("To: MARY JONES", screen)
        self.assertIn("Security: Private", screen)
        self.assertIn("     MJ> Who still runs a 2400 baud modem?", screen)
        self.keep_screen("editor.txt", ada.rows())
        ada.send(b"\x1b")
        at_a = ada.expect("(S)ave, (A)bort, (C)ontinue Editing", at_a)
        ada.send(b"S\r")
        at_a = ada.expect("Message # 2 Saved.", at_a)
        ada.send(b"S\r")  # stop reading
        at_a = self.to_prompt(ada, at_a)

        # The export runs while both are on line.
        fido = os.path.join(self.demo.tmp, "fido")
        os.makedirs(fido)
        r = tarnlib.run("netxchg", ["/E", base, fido], cwd=self.demo.path("node1"))
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)
        self.assertEqual(2, len([n for n in os.listdir(fido) if n.lower().endswith(".msg")]), os.listdir(fido))

        # Mary: Y finds the private reply; she answers it from the read prompt.
        mary.send(b"Y\r")
        at_m = mary.expect("Vintage Computers (1): 1 message to you", at_m)
        at_m = self.answer(mary, at_m, [
            ("Read Your Mail Now", b"Y\r"), ("MJ> Who still runs a 2400 baud modem?", b""),
            ("(N)ext, (P)rev", b"R\r"), ("Subject, (Enter)=abort", b"\r"),
            ("Echo this Message to Other Systems", b"N\r"), ("  1: ", b"Then we are two.\r\r"),
            ("Text Entry Command", b"S\r")])
        at_m = mary.expect("Message # 3 Saved.", at_m)
        mary.send(b"S\r")
        at_m = self.to_prompt(mary, at_m)

        for caller in (mary, ada):
            caller.send(b"G\r")
            self.assertIsNotNone(caller.wait_exit(30), "the call did not end")

        self.assertIn("is sound: 3 messages", self.msgview("/C", base))
        headers = {n: self.msgview(base, str(n)) for n in (1, 2, 3)}
        self.assertRegex(headers[1], r"Flags:\s+ER\n")
        self.assertRegex(headers[2], r"Flags:\s+PER re 1")
        self.assertRegex(headers[3], r"Flags:\s+P re 2")
        self.assertIn("Then we are two.", headers[3])
        # Record 0 is the sysop's, 1 Mary's (as tarnsetup made them).
        self.assertEqual(1, self.last_read(0, 1))
        self.assertEqual(2, self.last_read(1, 1))


if __name__ == "__main__":
    unittest.main()
