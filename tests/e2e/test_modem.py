"""The node's line to callers, end to end: tarn waiting on the virtual
modem and answering a real telnet client after its rings, tarn <speed>
serving a caller already connected on its standard input and output, and
callers who hang up in the middle of a call (test_linedrop has more).

The sysop's screen and the caller's telnet client each run on a pseudo-
terminal read through pyte (tarnlib.Terminal)."""

import os
import pty
import select
import socket
import subprocess
import termios
import time
import unittest

import tarnlib

BANNER_CONNECTION = "  Connection: %s bps, Date: "
BANNER_SYSTEM = "Connected To: Tarnwick BBS (Node 1)."


def status_field(row):
    """The waiting screen's status field: row 9 from column 15."""
    return row(8)[14:28]


def modem_window(rows):
    """The lines of the modem window: rows 13-24, columns 28-53."""
    return [r[27:53].rstrip() for r in rows[12:24]]


class WaitingOnTheVirtualModem(unittest.TestCase):
    def setUp(self):
        self.system = tarnlib.System()
        self.terminals = []

    def tearDown(self):
        for t in self.terminals:
            t.close()
        self.system.close()

    def terminal(self, argv, **kw):
        t = tarnlib.Terminal(argv, **kw)
        self.terminals.append(t)
        return t

    def start_node(self, **values):
        port = tarnlib.free_port()
        d = self.system.node_config(1, SerialPort="tcp:127.0.0.1:%d" % port, LocalConsole="terminal", **values)
        sysop = self.terminal([tarnlib.program("tarn")], cwd=d)
        # The screen at the modem's CONNECT, once drawn down to the modem
        # window's line of it (a draw goes from the top row down).
        sysop.watch("connect", lambda row: status_field(row).startswith("CONNECT") and
                    any("CONNECT 38400" in r[27:53] for r in map(row, range(12, 24))))
        self.assertTrue(sysop.wait_for("Waiting ...", 40), "the waiting screen:\n" + sysop.text())
        return port, sysop

    def test_telnet_caller_is_answered_at_the_third_ring(self):
        port, sysop = self.start_node(RingsToIgnore=2)
        caller = self.terminal(["telnet", "127.0.0.1", str(port)])
        self.assertTrue(caller.wait_for("Connected to 127.0.0.1", 10), caller.text())
        # While the first caller rings, a second one hears that the node is
        # busy and is let go.
        time.sleep(0.5)
        with socket.create_connection(("127.0.0.1", port), timeout=5) as second:
            busy = b""
            while True:
                chunk = second.recv(4096)
                if not chunk:
                    break
                busy += chunk
        self.assertEqual(b"\r\nTarnwick BBS (Node 1) is busy.  Please call again later.\r\n", busy)

        seen = sysop.wait_seen("connect", 30)
        self.assertIsNotNone(seen, "the waiting screen never showed CONNECT:\n" + sysop.text())
        window = modem_window(seen[1])
        self.assertEqual(3, window.count("RING"), window)
        self.assertIn("CONNECT 38400", window)
        self.assertLess(window.index("RING"), window.index("CONNECT 38400"))

        # The caller is greeted with the connection banner; then he hangs up
        # and the node ends the call.
        self.assertTrue(caller.wait_for(BANNER_SYSTEM, 20), caller.text())
        self.assertIn(BANNER_CONNECTION % "38400", caller.text())
        caller.close()
        self.assertEqual(0, sysop.wait_exit(30))

    def test_caller_who_hangs_up_at_a_prompt_is_a_lost_carrier(self):
        port, sysop = self.start_node(RingsToIgnore=0)
        caller = socket.create_connection(("127.0.0.1", port), timeout=5)
        seen = b""
        end = time.time() + 30
        while b"Terminal Type" not in seen and time.time() < end:
            ready, _, _ = select.select([caller], [], [], 0.5)
            if ready:
                chunk = caller.recv(4096)
                if not chunk:
                    break
                seen += chunk
        self.assertIn(b"Terminal Type", seen)
        sysop.watch("carrier", lambda row: any("Carrier Lost ..." in row(r) for r in range(25)))
        caller.close()
        hung_up = time.time()
        lost = sysop.wait_seen("carrier", 10)
        self.assertIsNotNone(lost, sysop.text())
        print("hang-up at the terminal-type prompt: 'Carrier Lost ...' after %.0f ms"
              % ((lost[0] - hung_up) * 1000))
        self.assertEqual(0, sysop.wait_exit(30))


class CallerOnStandardInputAndOutput(unittest.TestCase):
    def setUp(self):
        self.system = tarnlib.System()

    def tearDown(self):
        self.system.close()

    def test_connected_caller_with_a_locked_port_speed(self):
        d = self.system.node_config(1, SerialPort="stdio", LocalConsole="auto",
                                    LockPortSpeed=1, ModemPortSpeed=19200)
        master, slave = pty.openpty()
        node = tarnlib.start("tarn", ["2400"], cwd=d, stdin=slave, stdout=slave,
                             stderr=subprocess.DEVNULL)
        os.close(slave)
        try:
            # The caller's terminal runs raw at the port speed, not the
            # connect speed.
            def at_port_speed():
                try:
                    attrs = termios.tcgetattr(master)
                except termios.error:
                    return False
                return attrs[5] == termios.B19200 and not attrs[3] & termios.ICANON
            self.assertTrue(tarnlib.wait_for(at_port_speed, 10))
            # What the caller receives: the banner, then the node waits
            # for the terminal type (without the logon: until it hangs up).
            received = b""
            want = (BANNER_CONNECTION % "2400").encode()
            end = time.time() + 60
            while time.time() < end and want not in received:
                ready, _, _ = select.select([master], [], [], 0.5)
                if not ready:
                    if node.poll() is not None:
                        break
                    continue
                try:
                    chunk = os.read(master, 4096)
                except OSError:
                    break  # the node closed the line: the hang-up
                if not chunk:
                    break
                received += chunk
            # The caller hangs up; the node ends the call.
            os.close(master)
            master = None
            self.assertEqual(0, node.wait(30))
        finally:
            if node.poll() is None:
                node.kill()
            if master is not None:
                os.close(master)
        text = received.decode("cp437")
        self.assertNotIn("not installed", text, "local messages must not reach the caller")
        self.assertIn(BANNER_CONNECTION % "2400", text)


if __name__ == "__main__":
    unittest.main()
