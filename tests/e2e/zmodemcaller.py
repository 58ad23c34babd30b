"""zmodemcaller -- a telnet caller for the transfer tests: it speaks the
telnet protocol itself (binary both ways), keeps what the node sent, and
during a transfer hands the data stream to lrzsz's rz or sz, as a
caller's terminal program does.

The same expect/send/plain surface as tarnlib.Terminal, so that
tarnlib.log_on_sysop works with it.  CallerOnTheLine is the test case of
such a call: the demo system with node 1 on a telnet line and the sysop
logged on there."""

import os
import select
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

import tarnlib

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA = 0, 1, 3


class TelnetCaller:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.sock.setblocking(False)
        self.received = bytearray()  # the node's data, telnet removed
        self.state = 0               # telnet parser: 0 data, 1 IAC, 2 option verb, 3 sub-negotiation
        self.verb = 0
        self.closed_by_node = False

    # ---- the telnet protocol -------------------------------------------

    def _answer(self, verb, option):
        # Binary, echo and suppress-go-ahead are welcome; nothing else.
        if verb == DO:
            reply = WILL if option in (BINARY, SGA) else WONT
        elif verb == WILL:
            reply = DO if option in (BINARY, SGA, ECHO) else DONT
        else:
            return
        self.sock.sendall(bytes([IAC, reply, option]))

    def _decode(self, data):
        """The node's data out of bytes from the network."""
        if self.state == 0:
            # The common case in a transfer: no telnet command, only doubled
            # 0xFF bytes; decoded without a byte-by-byte walk.
            if b"\xff" not in data.replace(b"\xff\xff", b""):
                return data.replace(b"\xff\xff", b"\xff")
        out = bytearray()
        for b in data:
            if self.state == 0:
                if b == IAC:
                    self.state = 1
                else:
                    out.append(b)
            elif self.state == 1:
                if b == IAC:
                    out.append(IAC)
                    self.state = 0
                elif b in (DO, DONT, WILL, WONT):
                    self.verb, self.state = b, 2
                elif b == SB:
                    self.state = 3
                else:
                    self.state = 0
            elif self.state == 2:
                self._answer(self.verb, b)
                self.state = 0
            elif self.state == 3:
                if b == IAC:
                    self.state = 4
            elif self.state == 4:
                self.state = 0 if b == SE else 3
        return bytes(out)

    def _pump(self, timeout):
        """Read what the network has within timeout; the data, b"" on
        nothing, None once the node closed."""
        r, _, _ = select.select([self.sock], [], [], timeout)
        if not r:
            return b""
        try:
            data = self.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            return b""
        except OSError:
            data = b""
        if not data:
            self.closed_by_node = True
            return None
        return self._decode(data)

    def _send_raw(self, data):
        self.sock.setblocking(True)
        try:
            self.sock.sendall(data)
        finally:
            self.sock.setblocking(False)

    # ---- what tarnlib.log_on_sysop needs --------------------------------

    def send(self, data):
        self._send_raw(data.replace(b"\xff", b"\xff\xff"))

    def plain(self):
        """Everything the node sent so far (what has arrived is read first)."""
        while True:
            data = self._pump(0)
            if not data:
                return bytes(self.received)
            self.received += data

    def expect(self, text, after=0, timeout=30.0):
        needle = text.encode("cp437") if isinstance(text, str) else text
        deadline = time.time() + timeout
        while True:
            at = self.received.find(needle, after)
            if at >= 0:
                return at + len(needle)
            if time.time() > deadline or self.closed_by_node:
                raise AssertionError("never saw %r; the node sent:\n%s" %
                                     (needle, self.received[after:][-2000:].decode("cp437")))
            data = self._pump(0.05)
            if data:
                self.received += data

    def closed(self, timeout=30.0):
        deadline = time.time() + timeout
        while not self.closed_by_node and time.time() < deadline:
            data = self._pump(0.1)
            if data:
                self.received += data
        return self.closed_by_node

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    # ---- a transfer ------------------------------------------------------

    def _pass_program_output(self, p):
        """What the transfer program wrote, to the node: the count."""
        try:
            data = os.read(p.stdout.fileno(), 65536)
        except BlockingIOError:
            return 0
        if data:
            self._send_raw(data.replace(b"\xff", b"\xff\xff"))
        return len(data)

    def transfer(self, argv, cwd, cut_after=None, timeout=60.0):
        """Run a transfer program (rz or sz with its options) on the data
        stream until it ends.  With cut_after, the connection is dropped
        once that many bytes came from the node.  Returns (exit status or
        None when cut, bytes from the node, bytes to the node)."""
        p = subprocess.Popen(argv, cwd=cwd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="C"))
        os.set_blocking(p.stdout.fileno(), False)
        got = sent = 0
        tail = b""  # the last of what went to the program
        after = b""  # what the node sent once the program had ended
        deadline = time.time() + timeout
        try:
            while time.time() < deadline:
                r, _, _ = select.select([self.sock, p.stdout], [], [], 0.2)
                if self.sock in r:
                    data = self._pump(0)
                    if data is None:
                        break
                    if data and p.poll() is not None:
                        after = data  # the node talks again
                        break
                    if data:
                        got += len(data)
                        tail = (tail + data)[-4096:]
                        try:
                            p.stdin.write(data)
                            p.stdin.flush()
                        except BrokenPipeError:
                            after = data
                            break
                        if cut_after is not None and got >= cut_after:
                            self.close()
                            p.kill()
                            p.wait()
                            return None, got, sent
                if p.stdout in r:
                    n = self._pass_program_output(p)
                    sent += n
                    if n == 0 and p.poll() is not None:
                        break
                if p.poll() is not None and p.stdout not in r:
                    n = self._pass_program_output(p)  # what it still wrote
                    sent += n
                    if n:
                        continue
                    break
        finally:
            if p.poll() is None:
                p.kill()
            p.wait()
            for pipe in (p.stdin, p.stdout):
                try:
                    pipe.close()
                except OSError:
                    pass
        # The node's text after the transfer may have come with its last
        # bytes: a terminal program shows it, so the caller keeps it, before
        # what came once the program had ended.
        self.received += tail + after
        return p.returncode, got, sent


class CallerOnTheLine(unittest.TestCase):
    """The demo system with node 1 answering on a telnet port, for a
    TelnetCaller; self.work is the caller's own directory.  prepare()
    changes the demo before it is built."""

    def prepare(self):
        pass

    def setUp(self):
        self.port = tarnlib.free_port()
        self.demo = tarnlib.DemoSystem("tcp:127.0.0.1:%d" % self.port)
        self.prepare()
        self.demo.build()
        self.node = None
        self.caller = None
        self.work = tempfile.mkdtemp(prefix="tarn-caller-")

    def tearDown(self):
        if self.caller:
            self.caller.close()
        if self.node and self.node.poll() is None:
            self.node.kill()
            self.node.wait()
        shutil.rmtree(self.work, ignore_errors=True)
        self.demo.close()

    def call(self, terminal=b"C", node_argv=None):
        """Start node 1 (with node_argv, when given, in place of tarn alone),
        call it and log on as the sysop, an expert with ZMODEM as the
        default protocol; returns the offset of the prompt."""
        self.node = subprocess.Popen(node_argv or [tarnlib.program("tarn")], cwd=self.demo.path("node1"),
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = self.demo.path("data")
        self.assertTrue(tarnlib.wait_for(lambda: tarnlib.node_record(data, 1)[:1] == b"m", timeout=30))
        self.caller = TelnetCaller(self.port)
        at = tarnlib.log_on(self.caller, b"Ada Lovelace", tarnlib.SYSOP_PASSWORD.encode(), terminal)
        self.caller.send(b"X\r")
        at = self.caller.expect("Expert Mode O", at)
        if self.caller.plain()[at:at + 2] == b"ff":  # it was on already: on again
            at = self.caller.expect("Press (Any Key) To Continue", at)
            self.caller.send(b" ")
            at = self.command(b"X", at)
        return self.command(b"T Z", at)

    def command(self, line, at):
        self.caller.send(line + b"\r")
        return self.caller.expect("Conference Command? ", at)

    def hang_up(self):
        self.caller.send(b"G\r")
        self.assertTrue(self.caller.closed(), "the node kept the line")
        self.assertEqual(0, self.node.wait(timeout=30))
        self.caller.close()
        self.caller = None
