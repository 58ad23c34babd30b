"""Node chat between two real nodes: two callers, each already connected on
his node's standard input and output (tarn <speed>), log on and enter the
main channel; what one types shows on the other's screen in his node's
colour while the other types nothing (the chat loop keeps reading the
shared chat file between its waits for keys); when one hangs up, the
other is told he was forced off.

What the unit tests cannot show: two processes with their own positions in
one chat file, real waits in poll(2), and a line that really closes."""

import os
import re
import struct
import time
import unittest

import tarnlib

PROMPT = re.compile(rb"\((\d+) mins left\) Main Board \(0\) Conference Command\? ")
ANSI = tarnlib.ANSI


def put_text(buf, offset, width, text):
    raw = text.encode("cp437")[:width - 1]
    buf[offset:offset + len(raw)] = raw


def conference_record(name, prefix):
    """A 2,717-byte ConferenceRecord."""
    r = bytearray(2717)
    put_text(r, 0, 45, name)
    put_text(r, 49, 41, prefix)
    return bytes(r)


def user_record(name, password, level):
    """A 1,170-byte UserRecord with a clear-text password, registered and
    scanning in conference 0, an expert (no menus, no pauses)."""
    r = bytearray(1170)
    put_text(r, 0, 26, name)
    put_text(r, 26, 21, password)
    struct.pack_into("<h", r, 47, level)
    struct.pack_into("<h", r, 49, 1)  # ExpertMode
    put_text(r, 51, 21, "TARNWICK, ME")
    put_text(r, 72, 9, "12/19/91")
    put_text(r, 81, 6, "18:05")
    put_text(r, 87, 9, "12/19/91")
    r[102] = 24
    put_text(r, 963, 9, "00/00/00")
    put_text(r, 999, 9, "01/15/70")
    r[138] = 1
    r[1110] = ord("N")
    r[1111] = 1
    return bytes(r)


def index_entry(name, n):
    e = bytearray(30)
    put_text(e, 0, 26, name)
    struct.pack_into("<i", e, 26, n)
    return bytes(e)


class NodeChat(unittest.TestCase):
    def setUp(self):
        self.system = tarnlib.System()
        self.terminals = []
        data = self.system.data
        with open(os.path.join(data, "CNAMES.DAT"), "wb") as f:
            f.write(conference_record("Main Board", "../data/MAIN"))
        with open(os.path.join(data, "LIMITS.DAT"), "wb") as f:
            f.write(struct.pack("<hhhhhi", 20, 60, 0, 0, 0, 1024))
        with open(os.path.join(data, "USERS.DAT"), "wb") as f:
            f.write(user_record("JOHN SMITH", "SECRET", 20) + user_record("MARY JONES", "SECRET", 20))
        with open(os.path.join(data, "USERS.J"), "wb") as f:
            f.write(index_entry("JOHN SMITH", 0))
        with open(os.path.join(data, "USERS.M"), "wb") as f:
            f.write(index_entry("MARY JONES", 1))
        self.nodes = [self.system.node_config(n, SerialPort="stdio", LocalConsole="none", NodeCount=2,
                                              WelcomeFile="../data/WELCOME", NodeCheckInterval=1)
                      for n in (1, 2)]

    def tearDown(self):
        for t in self.terminals:
            t.close()
        self.system.close()

    def call(self, node):
        t = tarnlib.Terminal([tarnlib.program("tarn"), "38400"], cwd=self.nodes[node - 1])
        self.terminals.append(t)
        return t

    def raw(self, t):
        with t.lock:
            return bytes(t.output)

    def wait_raw(self, t, pattern, start=0, timeout=15.0, plain=True):
        rx = re.compile(pattern)
        text = (lambda: ANSI.sub(b"", self.raw(t))) if plain else (lambda: self.raw(t))
        m = tarnlib.wait_for(lambda: rx.search(text(), start), timeout)
        if not m:
            self.fail("never saw %r; the caller saw:\n%s" % (pattern, t.text()))
        return m.end()

    def log_on(self, t, name):
        at = self.wait_raw(t, rb"Terminal Type: \(N\)on ANSI, \(B\)&W ANSI, \(C\)olor ANSI\? ")
        t.send(b"C\r")
        at = self.wait_raw(t, rb"What is your full name \(first and last\)\? ", at)
        t.send(name + b"\r")
        at = self.wait_raw(t, rb"Password", at)
        t.send(b"secret\r")
        end = time.time() + 20
        while time.time() < end:
            raw = ANSI.sub(b"", self.raw(t))
            if PROMPT.search(raw, at):
                break
            last = raw.rfind(b"Press (Any Key) To Continue")
            if last >= at:
                t.send(b" ")
                at = last + 1
            time.sleep(0.1)
        return self.wait_raw(t, PROMPT.pattern, at)

    def test_two_callers_chat_and_one_hangs_up(self):
        john, mary = self.call(1), self.call(2)
        self.log_on(john, b"john smith")
        self.log_on(mary, b"mary jones")

        john.send(b"ch\r")
        at1 = self.wait_raw(john, rb" \(You are alone in this Channel\) ")
        mary.send(b"chat\r")
        at2 = self.wait_raw(mary, rb" \(There are 2 of you in this Channel\)")
        at1 = self.wait_raw(john, rb" \(Node 2 entered this channel, there are now 2 of you in this channel\) ", at1)

        # Mary types; John, who types nothing, sees it in node 2's green.
        raw_at = len(self.raw(john))
        mary.send(b"hello")
        self.wait_raw(john, rb"\x1b\[32;1mhello", raw_at, plain=False)
        # Mary sees her own typing in the same colour.
        self.wait_raw(mary, rb"\x1b\[32;1mhello", 0, plain=False)

        # John answers; Mary sees it in node 1's yellow.
        raw_at = len(self.raw(mary))
        john.send(b"hi\r")
        self.wait_raw(mary, rb"\x1b\[33;1mhi\r\n", raw_at, plain=False)

        # Mary's line closes: her node ends the call as a lost carrier and
        # John is told.  (The terminal's reader thread holds the line open
        # until its read returns: John's next key, echoed to Mary, ends it.)
        os.close(mary.master)
        john.send(b"?")
        self.wait_raw(john, rb" \(Node 2 was forced off, you are now alone in this channel\) ", at1)
        self.assertEqual(0, mary.wait_exit(30))

        # John leaves chat from the menu and is back at the prompt.
        john.send(b"\x1b")
        self.wait_raw(john, rb"Node Chat Command\? ", at1)
        john.send(b"q\r")
        self.wait_raw(john, PROMPT.pattern, at1)
        chat = self.system.read("data", "NODECHAT.DAT")
        records = [chat[i:i + 3] for i in range(0, len(chat), 3)]
        self.assertEqual(bytes([0, 0xFE, 1]), records[0])
        self.assertIn(bytes([0, 0xFD, 2]), records)
        self.assertEqual(bytes([0, 0xFF, 1]), records[-1])
        self.assertEqual(b"hello", bytes(r[2] for r in records if r[1] == 2))
        self.assertEqual(b"hi\r?", bytes(r[2] for r in records if r[1] == 1))


if __name__ == "__main__":
    unittest.main()
