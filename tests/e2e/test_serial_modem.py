"""A node on a serial line without modem-control signals, end to end: the
real tarn on a pseudo-terminal, and on its far side a small Hayes modem
scripted here from the Hayes command set (AT commands, verbose result
codes, the "+++" escape with its guard times).  The node takes its carrier
from the modem's words and hangs up with the escape dialogue.

Here the line is a pseudo-terminal of the test's own (test_serial_socat
has the same call over socat's pty pair, test_serial_initfail a modem
that never says OK).  Each call prints the modem
dialogue it saw."""

import os
import pty
import select
import struct
import subprocess
import termios
import threading
import time
import unittest

import tarnlib

PROMPT = b"Main Board (0) Conference Command? "

# The registration's questions and the answers of the caller in these
# tests, in whatever order the node asks them.
REGISTRATION = [
    (b"Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ", b"C\r"),
    (b"What is your full name (first and last)? ", b"modem caller\r"),
    (b"MODEM CALLER, is this your full name? ", b"Y\r"),
    (b"Would you like to register? ", b"\r"),
    (b"Enter Your New Password? ", b"Hayes1981\r"),
    (b"Re-Enter for Verification? ", b"Hayes1981\r"),
    (b"Enter Your Data Phone #? ", b"555-1200\r"),
    (b"Enter Your Voice Phone #? ", b"555-2400\r"),
    (b"Enter Your City/State? ", b"Norcross, GA\r"),
    (b"Enter Your Birth Date (MM/DD/YY)? ", b"061581\r"),
    (b"Page Length: (15-255), (0=Continuous)? ", b"\r"),
    (b"Use Full Screen Editor: (Y)es, (N)o, (A)sk? ", b"\r"),
    (b"Clear the Screen Before Each Message? ", b"\r"),
    (b"Default Transfer Protocol, (Enter)=no default? ", b"\r"),
    (b"Press (Any Key) To Continue", b" "),
]

LOG_ON = [
    (b"Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ", b"C\r"),
    (b"What is your full name (first and last)? ", b"modem caller\r"),
    (b"Enter Password (No Echo)? ", b"Hayes1981\r"),
    (b"Press (Any Key) To Continue", b" "),
]


class HayesModem:
    """A Hayes-compatible modem on the descriptor fd (the far side of the
    node's line).

    Command state: a line beginning "AT" and ending in CR is a command
    line, echoed while E1; each command answers with a verbose result code
    ("\\r\\nOK\\r\\n").  ATZ resets (echo on), En echo, Hn hook, A answers a
    ringing call with CONNECT <speed> and goes on line, O goes back on line.
    While a call comes in, RING every ring_interval seconds.

    On line: what the node sends goes to the caller; the escape is a guard
    time of silence, "+++", and another guard time, after which the modem
    says OK and takes commands again (ATH then ends the call).  A lost
    carrier (drop_carrier) is "NO CARRIER" and back to commands.

    answers_ok=False makes a modem that takes no command (ERROR to all)."""

    GUARD = 1.0

    def __init__(self, fd, speed=2400, ring_interval=2.0, answers_ok=True):
        self.fd = fd
        self.speed = speed
        self.ring_interval = ring_interval
        self.answers_ok = answers_ok
        self.lock = threading.Lock()
        self.start = time.time()
        self.log = []             # (seconds, who, text)
        self.commands = []        # command lines as the node sent them
        self.echo = True
        self.connected = False    # a carrier with the caller's modem
        self.online = False       # what the node sends goes to the caller
        self.ringing = False
        self.next_ring = 0.0
        self.rings = 0
        self.line = b""
        self.last_from_node = time.time()
        self.escape = b""         # the '+' seen after a guard time
        self.escape_at = 0.0
        self.to_caller = bytearray()
        self.calls_ended = 0
        self.closed = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    # ---- the test's side -------------------------------------------------

    def call(self):
        """A caller dials in: the modem starts ringing.  What the caller
        sees starts anew."""
        with self.lock:
            self.to_caller = bytearray()
            self.ringing = True
            self.next_ring = time.time()

    def drop_carrier(self):
        """The caller's modem goes away in the middle of the call."""
        with self.lock:
            if self.connected:
                self._end_call()
                self._say("NO CARRIER")

    def caller_send(self, data):
        with self.lock:
            if self.online:
                self._write(data)

    def caller_plain(self):
        with self.lock:
            return tarnlib.ANSI.sub(b"", bytes(self.to_caller))

    def node_said(self, text):
        with self.lock:
            return any(who == "node" and t == text for _, who, t in self.log)

    def dialogue(self):
        with self.lock:
            return "\n".join("%7.2f %-5s %s" % entry for entry in self.log)

    def close(self):
        self.closed = True
        self.thread.join(2)

    # ---- the modem -------------------------------------------------------

    def _note(self, who, text):
        self.log.append((time.time() - self.start, who, text))

    def _write(self, data):
        try:
            os.write(self.fd, data)
        except OSError:
            pass

    def _say(self, code):
        self._note("modem", code)
        self._write(b"\r\n" + code.encode() + b"\r\n")

    def _end_call(self):
        self.connected = self.online = False
        self.calls_ended += 1
        self._note("modem", "(carrier gone)")

    def _run(self):
        while not self.closed:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            data = b""
            if ready:
                try:
                    data = os.read(self.fd, 4096)
                except OSError:
                    return
                if not data:
                    return
            with self.lock:
                now = time.time()
                for b in data:
                    self._byte(bytes([b]), now)
                self._timers(now)

    def _timers(self, now):
        if self.escape == b"+++" and now - self.escape_at >= self.GUARD:
            self.escape = b""
            self.online = False  # the call stays up; the modem takes commands
            self._note("node", "+++")
            self._say("OK")
        if self.ringing and not self.connected and now >= self.next_ring:
            self.rings += 1
            self._say("RING")
            self.next_ring = now + self.ring_interval

    def _byte(self, b, now):
        quiet = now - self.last_from_node
        self.last_from_node = now
        if self.online:
            # The escape: "+++" after a guard time's silence, then silence.
            if b == b"+" and (self.escape or quiet >= self.GUARD) and len(self.escape) < 3:
                self.escape += b
                self.escape_at = now
                return
            self.to_caller += self.escape + b
            self.escape = b""
            return
        if self.echo:
            self._write(b)
        if b == b"\r":
            self._command_line(self.line)
            self.line = b""
        elif b != b"\n":
            self.line += b

    def _command_line(self, line):
        at = line.upper().find(b"AT")
        if at < 0:
            return  # no command: ignored (so is "+++" while taking commands)
        text = line[at:].decode("ascii", "replace")
        self.commands.append(text)
        self._note("node", text)
        if not self.answers_ok:
            self._say("ERROR")
            return
        rest = text[2:].upper()
        i = 0
        while i < len(rest):
            c = rest[i]
            i += 1
            digits = ""
            while i < len(rest) and rest[i].isdigit():
                digits += rest[i]
                i += 1
            n = int(digits) if digits else 0
            if c == "Z":
                self.echo = True
            elif c == "E":
                self.echo = n == 1
            elif c == "H" and n == 0 and self.connected:
                self._end_call()
            elif c == "A":
                if not self.ringing:
                    self._say("NO CARRIER")
                    return
                self.ringing = False
                self.connected = self.online = True
                self._say("CONNECT %d" % self.speed)
                return
            elif c == "O" and self.connected:
                self.online = True
                self._say("CONNECT %d" % self.speed)
                return
            elif c == "S":
                while i < len(rest) and (rest[i] == "=" or rest[i].isdigit()):
                    i += 1
        self._say("OK")


class SerialLineCase(unittest.TestCase):
    """A system with node directories for nodes on serial lines, the
    scripted modems on their far sides, and the whole call."""

    def setUp(self):
        self.system = tarnlib.System()
        self.nodes = []
        self.modems = []
        self.cleanup = []
        data = self.system.data
        record = bytearray(2717)
        record[0:10] = b"Main Board"
        record[49:49 + 12] = b"../data/MAIN"
        with open(os.path.join(data, "CNAMES.DAT"), "wb") as f:
            f.write(bytes(record))
        with open(os.path.join(data, "LIMITS.DAT"), "wb") as f:
            f.write(struct.pack("<hhhhhi", 10, 45, 0, 0, 0, 1024))

    def tearDown(self):
        for p in self.nodes:
            if p.poll() is None:
                p.kill()
                p.wait()
            p.stderr.close()
        for m in self.modems:
            m.close()
        for c in reversed(self.cleanup):
            c()
        self.system.close()

    # ---- the line and the node -------------------------------------------

    def pty_line(self):
        """A pseudo-terminal: the node's end by path, the modem on the
        master."""
        master, slave = pty.openpty()
        path = os.ttyname(slave)
        self.cleanup.append(lambda: os.close(master))
        self.cleanup.append(lambda: os.close(slave))
        return path, master

    def modem(self, fd, **kw):
        m = HayesModem(fd, **kw)
        self.modems.append(m)
        return m

    def configure(self, n, line, **values):
        settings = dict(SerialPort=line, LocalConsole="none", RingsToIgnore=1, NodeCheckInterval=0,
                        ModemPortSpeed=38400, LockPortSpeed=0, NewUserSecurity=10)
        settings.update(values)
        return self.system.node_config(n, **settings)

    def start_node(self, n):
        p = tarnlib.start("tarn", cwd=self.system.node_dir(n), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.nodes.append(p)
        return p

    def ended(self, node, modem, timeout=60):
        """The node's exit code once it ended (None: it did not)."""
        try:
            return node.wait(timeout)
        except subprocess.TimeoutExpired:
            print("the node never ended; the modem dialogue:\n" + modem.dialogue())
            print("the caller saw:\n" + modem.caller_plain()[-1500:].decode("cp437"))
            return None

    def set_up(self, node, modem, after=0):
        """Wait until the node has set its modem up (the OK to an ATZ after
        the first after commands) and reads RINGs: the initialisation
        reads the modem's answer for two rounds of two seconds."""
        def initialised():
            return node.poll() is None and "ATZ" in modem.commands[after:]
        self.assertTrue(tarnlib.wait_for(initialised, 40), "the node never set the modem up:\n" + modem.dialogue())
        time.sleep(4.5)
        self.assertIsNone(node.poll(), modem.dialogue())

    def caller_answers(self, modem, script, until=PROMPT, timeout=60):
        """Answer each question of script as it comes, until the text until;
        returns the offset in the caller's text just past it."""
        at = 0
        end = time.time() + timeout
        while time.time() < end:
            seen = modem.caller_plain()
            done = seen.find(until, at)
            pending = [(seen.find(q, at), q, a) for q, a in script if seen.find(q, at) >= 0]
            if pending:
                where, q, a = min(pending)
                if done < 0 or where < done:
                    at = where + len(q)
                    modem.caller_send(a)
                    continue
            if done >= 0:
                return done + len(until)
            time.sleep(0.05)
        self.fail("the caller never saw %r; he saw:\n%s" % (until, modem.caller_plain()[-2000:].decode("cp437")))

    def caller_log(self, n):
        return self.system.read("data", "CALLER%d" % n).decode("cp437")

    # ---- the calls ---------------------------------------------------------

    def times_on(self, name):
        users = self.system.read("data", "USERS.DAT")
        at = users.find(name)
        self.assertGreaterEqual(at, 0)
        return struct.unpack_from("<h", users, at + 132)[0]

    def whole_call(self, line, fd, line_speed_seen=True):
        """Set-up, rings, answer, a new caller registering and logging off,
        the hang-up; then the next run sets the modem up again and a call
        that loses its carrier in the middle."""
        modem = self.modem(fd)
        self.configure(1, line)
        node = self.start_node(1)
        self.set_up(node, modem)
        modem.call()
        self.caller_answers(modem, REGISTRATION)
        self.assertEqual(2, modem.rings)  # RingsToIgnore 1: the second is answered
        self.assertIn(b"Connection: 2400 bps", modem.caller_plain())
        if line_speed_seen:  # the caller's speed is the line's while he is on
            self.assertEqual(termios.B2400, termios.tcgetattr(fd)[5])
        modem.caller_send(b"G\r")
        self.assertEqual(0, self.ended(node, modem))
        stderr = node.stderr.read().decode()
        self.assertIn("no modem-control signals: carrier from the modem's result codes", stderr)
        self.assertEqual(1, modem.calls_ended, modem.dialogue())
        after_call = modem.commands[modem.commands.index("ATA"):]
        self.assertEqual(["ATA", "ATH0", "ATH1"], after_call, modem.dialogue())
        self.assertTrue(modem.node_said("+++"), modem.dialogue())
        log = self.caller_log(1)
        self.assertRegex(log, r"MODEM CALLER \(2400\) \(Color\) \(New\)")
        self.assertIn("MODEM CALLER Logged Off", log)

        # The next run sets the modem up again; this call loses its carrier.
        first_commands = len(modem.commands)
        node = self.start_node(1)
        self.set_up(node, modem, first_commands)
        modem.call()
        self.caller_answers(modem, LOG_ON)
        modem.drop_carrier()
        self.assertEqual(0, self.ended(node, modem))
        self.assertIn("MODEM CALLER Dropped Carrier", self.caller_log(1))
        self.assertEqual(2, self.times_on(b"MODEM CALLER"))  # his record was saved
        self.assertNotIn(b"MODEM CALLER", tarnlib.node_record(self.system.data, 1))
        print("\nmodem dialogue (%s):\n%s" % (line, modem.dialogue()))



class OnAPseudoTerminal(SerialLineCase):
    def test_a_whole_call(self):
        self.whole_call(*self.pty_line())


if __name__ == "__main__":
    unittest.main()
