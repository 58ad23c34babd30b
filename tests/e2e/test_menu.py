"""The main menu end to end: a caller already connected on the node's
standard input and output (tarn <speed>, as a front end starts it) logs on,
sees the conference menu in the variant for his terminal, works at the
command prompt (?, X, TI, WHO) and says goodbye with G; the caller log then
holds his call in 79-byte entries.

The caller's terminal is a pseudo-terminal read through pyte
(tarnlib.Terminal).  The system is built here: a conference data file with
the main board, a limits file, and one known caller."""

import os
import re
import struct
import time
import unittest

import tarnlib

PROMPT = re.compile(rb"\((\d+) mins left\) Main Board \(0\) Conference Command\? ")
ANSI = tarnlib.ANSI

# The menu in its plain and its ANSI ("G") form; the ANSI one in colour.
PLAIN_MENU = b"Plain Menu: (G)oodbye (X)pert (TI)me bank (WHO)\r\n"
COLOUR_MENU = b"\x1b[1;32mColour Menu\x1b[0m: \x1b[33mG X TI WHO\x1b[0m\r\n"


def put_text(buf, offset, width, text):
    raw = text.encode("cp437")[:width - 1]
    buf[offset:offset + len(raw)] = raw


def conference_record(name, prefix, menu, sysop_menu):
    """A 2,717-byte ConferenceRecord."""
    r = bytearray(2717)
    put_text(r, 0, 45, name)
    put_text(r, 49, 41, prefix)
    put_text(r, 90, 41, menu)
    put_text(r, 131, 41, sysop_menu)
    return bytes(r)


def user_record(name, password, level):
    """A 1,170-byte UserRecord with a clear-text password (as another tool
    writes it), registered and scanning in conference 0."""
    r = bytearray(1170)
    put_text(r, 0, 26, name)
    put_text(r, 26, 21, password)
    struct.pack_into("<h", r, 47, level)
    put_text(r, 51, 21, "TARNWICK, ME")
    put_text(r, 72, 9, "12/19/91")
    put_text(r, 81, 6, "18:05")
    put_text(r, 87, 9, "12/19/91")
    r[102] = 24                      # PageLength
    put_text(r, 963, 9, "00/00/00")  # never expires
    put_text(r, 999, 9, "01/15/70")
    r[138] = 1                       # registered in conference 0
    r[1110] = ord("N")               # no automatic page
    r[1111] = 1                      # scans conference 0
    return bytes(r)


class MainMenu(unittest.TestCase):
    def setUp(self):
        self.system = tarnlib.System()
        self.terminals = []
        data = self.system.data
        with open(os.path.join(data, "CNAMES.DAT"), "wb") as f:
            f.write(conference_record("Main Board", "../data/MAIN", "../data/MENU", "../data/SYSMENU"))
        with open(os.path.join(data, "LIMITS.DAT"), "wb") as f:
            f.write(struct.pack("<hhhhhi", 20, 60, 0, 0, 0, 1024))
        with open(os.path.join(data, "USERS.DAT"), "wb") as f:
            f.write(user_record("JOHN SMITH", "SECRET", 20))
        index = bytearray(30)
        put_text(index, 0, 26, "JOHN SMITH")
        struct.pack_into("<i", index, 26, 0)
        with open(os.path.join(data, "USERS.J"), "wb") as f:
            f.write(bytes(index))
        with open(os.path.join(data, "MENU"), "wb") as f:
            f.write(PLAIN_MENU)
        with open(os.path.join(data, "menug"), "wb") as f:  # any case is found
            f.write(COLOUR_MENU)
        os.makedirs(os.path.join(data, "HELP"))
        with open(os.path.join(data, "HELP", "HLPX"), "wb") as f:
            f.write(b"X switches expert mode on and off.\r\n")
        with open(os.path.join(data, "GOODBYE"), "wb") as f:
            f.write(b"Thanks for calling, $FIRSTNAMEM$!\r\n")
        self.node = self.system.node_config(
            1, SerialPort="stdio", LocalConsole="none", HelpPathPrefix="../data/HELP/HLP",
            GoodbyeFile="../data/GOODBYE", WelcomeFile="../data/WELCOME", NodeCheckInterval=0)

    def tearDown(self):
        for t in self.terminals:
            t.close()
        self.system.close()

    # ---- the caller ----------------------------------------------------

    def call(self):
        t = tarnlib.Terminal([tarnlib.program("tarn"), "38400"], cwd=self.node)
        self.terminals.append(t)
        return t

    def raw(self, t):
        with t.lock:
            return bytes(t.output)

    def plain(self, t):
        """What the caller was sent, without its ANSI sequences."""
        return ANSI.sub(b"", self.raw(t))

    def wait_raw(self, t, pattern, start=0, timeout=15.0):
        """The end of the first match of a regex in the caller's text (ANSI
        sequences left out) after start, or fail with what was seen."""
        rx = re.compile(pattern)
        m = tarnlib.wait_for(lambda: rx.search(self.plain(t), start), timeout)
        if not m:
            self.fail("never saw %r; the caller saw:\n%s" % (pattern, t.text()))
        return m.end()

    def answer(self, t, pattern, keys, start=0):
        at = self.wait_raw(t, pattern, start)
        t.send(keys)
        return at

    def log_on(self, t, terminal_letter):
        at = self.answer(t, rb"Terminal Type: \(N\)on ANSI, \(B\)&W ANSI, \(C\)olor ANSI\? ", terminal_letter + b"\r")
        at = self.answer(t, rb"What is your full name \(first and last\)\? ", b"john smith\r", at)
        at = self.answer(t, rb"Password", b"secret\r", at)
        # The logon may pause on its way (news, logon files); a key goes on.
        end = time.time() + 20
        while time.time() < end:
            raw = self.plain(t)
            if PROMPT.search(raw, at):
                break
            last = raw.rfind(b"Press (Any Key) To Continue")
            if last >= at:
                t.send(b" ")
                at = last + 1
            time.sleep(0.1)
        return self.wait_raw(t, PROMPT.pattern, at)

    def caller_log(self):
        return self.system.read("data", "CALLER1")

    # ---- the tests -----------------------------------------------------

    def test_a_colour_caller_works_at_the_prompt_and_says_goodbye(self):
        t = self.call()
        at = self.log_on(t, b"C")
        raw = self.raw(t)
        # The ANSI variant of the menu, in its colours, then the prompt in three.
        self.assertIn(COLOUR_MENU, raw)
        self.assertNotIn(b"Plain Menu", raw)
        prompt = re.search(rb"\x1b\[36;1m\((\d+) mins left\) \x1b\[31;1mMain Board \(0\)\x1b\[33;1m Conference Command\? ", raw)
        self.assertIsNotNone(prompt, t.text())
        minutes = int(prompt.group(1))
        self.assertTrue(55 <= minutes <= 60, minutes)
        rows = t.rows()
        row = next(r for r in range(t.lines) if "Colour Menu" in rows[r])
        self.assertEqual("green", t.screen.buffer[row][rows[row].index("Colour Menu")].fg)

        # ?: the menu again, the help question, the help file, the pause.
        t.send(b"?\r")
        at = self.answer(t, rb"Command to Request Help On, \(Enter\)=abort\? ", b"x\r", at)
        at = self.wait_raw(t, rb"X switches expert mode on and off\.", at)
        at = self.answer(t, rb"Press \(Any Key\) To Continue", b" ", at)

        # X: expert mode on: no menu and no pause from now on.
        at = self.answer(t, PROMPT.pattern, b"x\r", at)
        expert = self.wait_raw(t, rb"Expert Mode On \.\.\.", at)
        at = self.wait_raw(t, PROMPT.pattern, expert)
        self.assertNotIn(b"Colour Menu", self.plain(t)[expert:at])
        self.assertNotIn(b"Press (Any Key)", self.plain(t)[expert:at])

        # TI: the time bank; nothing deposited.
        t.send(b"ti\r")
        at = self.answer(t, rb"How Many Should be Placed in the Bank\? ", b"0\r", at)
        at = self.wait_raw(t, PROMPT.pattern, at)

        # WHO: the node list shows this caller on node 1.
        t.send(b"who\r")
        at = self.wait_raw(t, rb"#  Status", at)
        at = self.wait_raw(t, rb"1  .*JOHN SMITH", at)
        at = self.wait_raw(t, PROMPT.pattern, at)

        # An unknown word, then G.
        t.send(b"cha\r")
        at = self.wait_raw(t, rb"Invalid Command Selection!", at)
        at = self.answer(t, PROMPT.pattern, b"g\r", at)
        self.wait_raw(t, rb"Thanks for calling, John!", at)
        self.assertEqual(0, t.wait_exit(30))

        log = self.caller_log()
        self.assertEqual(0, len(log) % 79, log)
        entries = [log[i:i + 79] for i in range(0, len(log), 79)]
        for e in entries:
            self.assertTrue(e.endswith(b"\r\n"), e)
            self.assertRegex(e[:6].decode(), r"^\d\d:\d\d $")
        texts = [e[6:77].decode("cp437").rstrip() for e in entries]
        self.assertRegex(texts[0], r"^\d\d/\d\d/\d\d JOHN SMITH \(.*\) \(Sec 20\)$")
        self.assertIn("   Minutes Now Stored in Time Bank: 0", texts)
        self.assertRegex(texts[-2], r"^\d\d/\d\d/\d\d JOHN SMITH Logged Off$")
        self.assertEqual("*" * 71, texts[-1])
        # Expert mode was saved with the record.
        self.assertEqual(1, struct.unpack_from("<h", self.system.read("data", "USERS.DAT"), 49)[0])

    def test_a_black_and_white_caller_sees_the_ansi_menu_without_colours(self):
        t = self.call()
        at = self.log_on(t, b"B")
        raw = self.raw(t)
        self.assertIn(b"Colour Menu: G X TI WHO\r\n", raw)
        self.assertNotIn(b"\x1b[1;32m", raw)
        self.assertNotIn(b"\x1b[31;1m", raw)  # SetColor sends nothing either
        t.send(b"G\r")
        self.wait_raw(t, rb"Thanks for calling, John!", at)
        self.assertEqual(0, t.wait_exit(30))
        self.assertRegex(self.caller_log()[-158:-79].decode(), r"^\d\d:\d\d \d\d/\d\d/\d\d JOHN SMITH Logged Off +\r\n$")


if __name__ == "__main__":
    unittest.main()
