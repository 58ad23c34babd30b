"""A call whose line goes away in the middle, end to end: the caller
hangs up behind socat (tarn 38400 under socat, as a front end runs it), or
the node in the call is sent SIGTERM or SIGHUP.  The call ends as for a
lost carrier, in order, and the same caller can log on at another node at
once."""

import signal
import subprocess
import time
import unittest

import tarnlib


class LineDroppedInTheMiddleOfACall(unittest.TestCase):
    """The sysop, on line at node 1 (tarn 38400 on a line of its own), is
    cut off: he hangs up behind socat, or the node gets SIGTERM or SIGHUP.
    Each time the call ends in order (the log-off lines, the node record
    free again, exit code 0), and he logs on at node 2 at once, with no
    "Logged Onto Another Node"."""

    def setUp(self):
        self.port2 = tarnlib.free_port()
        self.demo = tarnlib.DemoSystem("stdio")
        self.demo.write_description(tarnlib.replace_line(
            self.demo.description(), r'^SerialPort = "none"$', 'SerialPort = "tcp:127.0.0.1:%d"' % self.port2))
        self.demo.build()
        self.terminals = []
        self.processes = []

    def tearDown(self):
        for t in self.terminals:
            t.close()
        for p in self.processes:
            if p.poll() is None:
                p.kill()
            p.wait()
        self.demo.close()

    def terminal(self, argv, **kw):
        t = tarnlib.Terminal(argv, **kw)
        self.terminals.append(t)
        return t

    def names_the_sysop(self, node):
        return b"ADA LOVELACE" in tarnlib.node_record(self.demo.path("data"), node)

    def ended_in_order(self, before):
        """The log-off lines are written and node 1's record is free."""
        self.assertTrue(tarnlib.wait_for(lambda: not self.names_the_sysop(1), 30), "node 1 still names the caller")
        log = self.demo.log()[len(before):]
        self.assertIn("ADA LOVELACE Dropped Carrier", log)

    def logs_on_at_node_2(self):
        node2 = tarnlib.start("tarn", cwd=self.demo.path("node2"), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(node2)
        data = self.demo.path("data")
        self.assertTrue(tarnlib.wait_for(lambda: tarnlib.node_record(data, 2)[:1] == b"m", 30))
        caller = self.terminal(["telnet", "127.0.0.1", str(self.port2)])
        at = tarnlib.log_on_sysop(caller)
        self.assertNotIn(b"Logged Onto Another Node", caller.plain())
        self.assertTrue(self.names_the_sysop(2))
        caller.send(b"G\r")
        self.assertEqual(0, node2.wait(30))
        caller.close()

    def test_the_caller_hangs_up_behind_socat(self):
        # socat gives the node end of file, then SIGTERM half a second on.
        port = tarnlib.free_port()
        socat = subprocess.Popen(["socat", "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr" % port,
                                  "EXEC:%s 38400" % tarnlib.program("tarn")],
                                 cwd=self.demo.path("node1"), stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(socat)
        self.assertTrue(tarnlib.wait_for(lambda: self.listening(port), 10))
        # A raw client: telnet would keep each key until Enter.
        caller = self.terminal(["socat", "STDIO,raw,echo=0", "TCP:127.0.0.1:%d" % port])
        tarnlib.log_on_sysop(caller)
        self.assertTrue(self.names_the_sysop(1))
        before = self.demo.log()
        caller.close()
        self.ended_in_order(before)
        self.logs_on_at_node_2()

    @staticmethod
    def listening(port):
        """Whether something listens on the port (without connecting: socat
        serves the first connection only)."""
        with open("/proc/net/tcp") as f:
            rows = [line.split() for line in f.read().splitlines()[1:]]
        return any(r[1].endswith(":%04X" % port) and r[3] == "0A" for r in rows)

    def test_a_signal_to_the_node_in_a_call(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            node = self.terminal([tarnlib.program("tarn"), "38400"], cwd=self.demo.path("node1"))
            tarnlib.log_on_sysop(node)
            before = self.demo.log()
            node.process.send_signal(sig)
            self.assertEqual(0, node.wait_exit(30), sig)
            self.ended_in_order(before)
            self.logs_on_at_node_2()

    def test_a_second_signal_ends_at_once(self):
        # Node 2 answers on its virtual modem: its farewell waits 4 s
        # before the line drops, long enough for the second signal.
        node2 = tarnlib.start("tarn", cwd=self.demo.path("node2"), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(node2)
        data = self.demo.path("data")
        self.assertTrue(tarnlib.wait_for(lambda: tarnlib.node_record(data, 2)[:1] == b"m", 30))
        caller = self.terminal(["telnet", "127.0.0.1", str(self.port2)])
        tarnlib.log_on_sysop(caller)
        node2.send_signal(signal.SIGTERM)
        def logged_off():
            with open(self.demo.path("data", "CALLER2"), "rb") as f:
                return b"ADA LOVELACE Dropped Carrier" in f.read()
        self.assertTrue(tarnlib.wait_for(logged_off, 10))
        sent = time.time()
        node2.send_signal(signal.SIGTERM)
        self.assertEqual(-signal.SIGTERM, node2.wait(30))
        self.assertLess(time.time() - sent, 2)


if __name__ == "__main__":
    unittest.main()
