"""tarnmon's keys: what the sysop types goes to the node's monitor socket
up to Ctrl-]; the keys he typed after it stay at his terminal, for his
shell, however quickly they came.

The test stands in for the node: it listens on NODEDIR/MONITOR and reads
what tarnmon relays.  tarnmon runs on a pseudo-terminal whose keys are
all typed before it starts, so that they wait for it together."""

import os
import pty
import select
import shutil
import socket
import subprocess
import tempfile
import termios
import time
import tty
import unittest

import tarnlib


class TarnmonKeys(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tarn-mon-")
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(os.path.join(self.dir, "MONITOR"))
        self.listener.listen(1)
        self.listener.settimeout(10)

    def tearDown(self):
        self.listener.close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def relay(self, typed):
        """tarnmon with typed waiting at its terminal: (what the node got,
        what was left at the terminal after tarnmon ended)."""
        master, slave = pty.openpty()
        tty.setraw(slave)  # the terminal as the sysop's shell left it
        os.write(master, typed)
        p = subprocess.Popen([tarnlib.program("tarnmon"), self.dir], stdin=slave, stdout=slave,
                             stderr=subprocess.DEVNULL)
        node, _ = self.listener.accept()
        node.settimeout(10)
        got = b""
        try:
            while True:
                data = node.recv(4096)
                if not data:
                    break
                got += data
        except socket.timeout:
            pass
        self.assertEqual(0, p.wait(timeout=10))
        node.close()
        os.set_blocking(slave, False)
        left = b""
        try:
            while True:
                data = os.read(slave, 4096)
                if not data:
                    break
                left += data
        except BlockingIOError:
            pass
        os.close(slave)
        os.close(master)
        return got, left

    def test_keys_up_to_ctrl_bracket_go_to_the_node_the_rest_stay(self):
        cases = [
            ("keys, then the shell's command", b"\x1b[15~L\x1dls -l\r", b"\x1b[15~L", b"ls -l\r"),
            ("Ctrl-] first", b"\x1dexit\r", b"", b"exit\r"),
            ("nothing after Ctrl-]", b"abc\x1d", b"abc", b""),
        ]
        for what, typed, to_node, left in cases:
            with self.subTest(what):
                got, kept = self.relay(typed)
                self.assertEqual(to_node, got)
                self.assertEqual(left, kept)


if __name__ == "__main__":
    unittest.main()
