"""The front end, tarnd, end to end: real telnet clients on one port of a
demo system whose nodes tarnd runs.

- Sixteen callers at once each land on a node of their own; a seventeenth
  gets the busy file and is let go.
- A caller who hangs up frees the node for the next caller.
- A door in exit mode: tarn ends with exit code 2, tarnd runs RUNDOOR.BAT
  on the caller's connection and hands it to the restarted node, which
  resumes the call.
- A flood of connects from one address is refused and then banned, while a
  caller from a second address still gets in.
- The monitor: tarnmon in a tmux pane shows the node's screen with its
  status lines, and a sysop key typed there (Alt-H) acts on the call.
- SIGTERM: the caller is told goodbye and the node ends its call.
- A port of its listeners that another program holds stops tarnd at once,
  with the words of the error and the key of system.toml that names it.
- Hostile clients (garbage, endless negotiation, a client that never
  reads, one that types a byte now and then, hundreds of connects in a
  loop) cost one node at most, for a bounded time, and never the daemon.
- The monitor of a free node: tarnd's waiting screen, where L starts a
  local logon for the sysop on that node, which callers then do not get.
- A daily event due on nodes without a call runs on each of them, once,
  while the node is held from callers; a restart does not run it again."""

import os
import re
import shutil
import signal
import socket
import subprocess
import threading
import time
import unittest

import tarnlib

NODES = 16


def tmux(*args):
    return subprocess.run(["tmux", "-u"] + list(args), capture_output=True, text=True)


class FrontEnd(tarnlib.FrontEndCase):
    def call(self, term="xterm"):
        t = tarnlib.Terminal(["telnet", "127.0.0.1", str(self.port)], term=term)
        self.callers.append(t)
        return t

    def node_of(self, caller):
        """The node a caller's banner names."""
        caller.expect("Terminal Type: ")
        return int(re.search(rb"\(Node (\d+)\)\.", caller.plain()).group(1))

    def test_every_caller_at_once_gets_a_node_of_his_own_then_the_busy_file(self):
        busy = "Every line of the demo is in use.  Try again soon!"
        self.build(NODES, 'BusyFile = "BUSY.TXT"\nConnectionsPerAddress = 20\nConnectsPerMinute = 40\n')
        with open(self.demo.path("BUSY.TXT"), "w") as f:
            f.write(busy + "\n")
        self.start()
        callers = [self.call() for _ in range(NODES)]
        nodes = sorted(self.node_of(c) for c in callers)
        self.assertEqual(list(range(1, NODES + 1)), nodes)

        late = self.call()
        late.expect(busy)
        self.assertIsNotNone(late.wait_exit(10), "the busy caller was not let go")
        self.assertIn("every node is busy", self.log())

        # One hangs up: his node is the next caller's.
        gone = callers[4]
        freed = self.node_of(gone)
        gone.close()
        self.assertTrue(tarnlib.wait_for(lambda: "node %d: exit 0" % freed in self.log(), timeout=30), self.log())
        self.assertEqual(freed, self.node_of(self.call()))

    def test_a_caller_is_logged_with_his_address_and_ends_the_call(self):
        self.build()
        self.start()
        caller = self.call()
        at = tarnlib.log_on_sysop(caller)
        caller.send(b"G\r")
        self.assertIsNotNone(caller.wait_exit(30), "the connection was not closed")
        self.assertTrue(tarnlib.wait_for(lambda: "node 1: exit 0" in self.log(), timeout=10), self.log())
        self.assertIn("Caller Address: 127.0.0.1", self.demo.log())
        self.assertRegex(self.log(), r"127\.0\.0\.1: connect on telnet, node 1")

    def test_an_exit_mode_door_round_trips_for_a_telnet_caller(self):
        self.build(edit=lambda t: tarnlib.replace_line(t, r'^ShellToDoors = true$', 'ShellToDoors = false'))
        self.start()
        caller = self.call()
        at = tarnlib.log_on_sysop(caller)
        caller.send(b"hello\r")
        at = caller.expect("Hello from the HELLO door!", at)
        at = caller.expect("Press Enter to go back to the board... ", at)
        self.assertIn("node 1: exit 2, a door", self.log())
        caller.send(b"\r")
        at = caller.expect("Conference Command? ", at)
        self.assertNotIn(b"What is your full name", caller.plain()[at - 300:])
        self.assertIn("Returned from Door", self.demo.log())
        caller.send(b"G\r")
        self.assertIsNotNone(caller.wait_exit(30), "the connection was not closed")

    def test_a_flood_from_one_address_is_refused_while_another_gets_in(self):
        # Every address of the machine, so that 127.0.0.2 reaches it too.
        self.build(frontend="ConnectsPerMinute = 3\nBanAfterConnects = 8\nBanMinutes = 5\n", host="0.0.0.0")
        self.start()
        texts = []
        for _ in range(10):
            with socket.create_connection(("127.0.0.1", self.port)) as s:
                s.settimeout(5)
                got = b""
                try:
                    while True:
                        d = s.recv(4096)
                        if not d or b"Terminal Type" in got or b"refused" in got or b"Too many" in got:
                            break
                        got += d
                except socket.timeout:
                    pass
                texts.append(got)
        self.assertTrue(any(b"Too many calls from your address" in t for t in texts))
        self.assertIn(b"refused for a while", texts[-1])
        self.assertIn("127.0.0.1: banned", self.log())
        # A second address is not held back by the first one's ban.
        other = tarnlib.Terminal(["telnet", "-b", "127.0.0.2", "127.0.0.2", str(self.port)])
        self.callers.append(other)
        other.expect("Terminal Type: ")

    @unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
    def test_the_monitor_shows_the_node_and_takes_the_sysops_keys(self):
        self.build()
        self.start()
        caller = self.call()
        tarnlib.log_on_sysop(caller)
        mode = os.stat(self.demo.path("node1", "MONITOR")).st_mode
        self.assertEqual(0o660, mode & 0o777)
        name = "tarnmon-%d" % os.getpid()
        tmux("kill-session", "-t", name)
        tmux("new-session", "-d", "-s", name, "-x", "80", "-y", "26",
             "TERM=tmux-256color %s %s 1; sleep 60" % (tarnlib.program("tarnmon"), self.demo.root))
        self.addCleanup(tmux, "kill-session", "-t", name)
        pane = lambda: tmux("capture-pane", "-t", name, "-p").stdout
        # The screen as the node draws it: the caller's session and the
        # status line with his name.
        self.assertTrue(tarnlib.wait_for(lambda: "Conference Command?" in pane() and "ADA LOVELACE" in pane(),
                                         timeout=20), pane())
        tmux("send-keys", "-t", name, "M-h")
        self.assertIsNotNone(caller.wait_exit(30), "Alt-H did not hang the caller up")
        self.assertTrue(tarnlib.wait_for(lambda: "node ended its run" in pane(), timeout=20), pane())
        self.assertIn("(Alt-H) Log Off by SysOp", self.demo.log())

    def test_hostile_clients_cost_one_node_at_most_and_never_the_daemon(self):
        self.build(nodes=3, frontend="LogonSeconds = 10\nCharset = \"utf8\"\nConnectsPerMinute = 1000\n"
                            "ConnectionsPerAddress = 20\nBanAfterConnects = 100000\n")
        self.start()

        def all_free():
            for c in self.callers:
                c.close()
            self.callers = []
            log = lambda: self.log()
            self.assertTrue(tarnlib.wait_for(lambda: log().count(": exit ") >= log().count("started for"),
                                             timeout=60), log())

        def garbage(s):
            s.sendall(bytes((i * 7919 + 13) % 256 for i in range(65536)))

        def negotiation(s):
            # Options asked for and sub-negotiations never ended, for two
            # seconds, with nothing read back.
            end = time.monotonic() + 2
            while time.monotonic() < end:
                try:
                    s.send(b"\xff\xfd\x18\xff\xfb\x1f\xff\xfa\x18\x00ANSI" * 64, socket.MSG_DONTWAIT)
                except BlockingIOError:
                    time.sleep(0.01)

        for name, attack in (("garbage", garbage), ("negotiation", negotiation)):
            with socket.create_connection(("127.0.0.1", self.port)) as s:
                attack(s)
            self.assertIsNone(self.daemon.poll(), name)
            self.assertIn(self.node_of(self.call()), (1, 2), name)
            all_free()

        # A client that never reads holds its node until the idle limit
        # before logon lets it go, one that types a byte every 3 seconds
        # until three times that limit after its connect; another node
        # serves callers meanwhile.
        started = self.log().count("started for")
        silent = socket.create_connection(("127.0.0.1", self.port))
        self.addCleanup(silent.close)
        self.assertTrue(tarnlib.wait_for(lambda: self.log().count("started for") > started, timeout=10), self.log())
        drip = socket.create_connection(("127.0.0.1", self.port))
        self.addCleanup(drip.close)
        stop = threading.Event()
        def typist():
            while not stop.wait(3):
                try:
                    drip.send(b" ")
                except OSError:
                    return
        t = threading.Thread(target=typist)
        t.start()
        self.addCleanup(t.join)
        self.addCleanup(stop.set)
        self.assertTrue(tarnlib.wait_for(lambda: self.log().count("started for") > started + 1, timeout=10),
                        self.log())
        self.assertEqual(3, self.node_of(self.call()))
        self.assertTrue(tarnlib.wait_for(lambda: "node 1: 127.0.0.1 idle 10 seconds before logging on; let go"
                                         in self.log(), timeout=30), self.log())
        self.assertTrue(tarnlib.wait_for(lambda: "node 2: 127.0.0.1 not logged on 30 seconds after the connect; "
                                         "let go" in self.log(), timeout=40), self.log())

        # Hundreds of connects in a loop.
        for _ in range(300):
            with socket.create_connection(("127.0.0.1", self.port)):
                pass
        self.assertIsNone(self.daemon.poll())
        all_free()
        time.sleep(2.5)  # the connects turned away are closed within 2 seconds, and no longer count
        self.assertEqual(1, self.node_of(self.call()))

    @unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
    def test_the_sysop_logs_on_locally_from_the_monitor_of_a_free_node(self):
        self.build()
        self.start()
        # Node 1, whose own line is the port tarnd answers on (as in the demo).
        socket_path = self.demo.path("node1", "MONITOR")
        self.assertTrue(tarnlib.wait_for(lambda: os.path.exists(socket_path), timeout=10), self.log())
        self.assertEqual(0o660, os.stat(socket_path).st_mode & 0o777)
        name = "tarnmon-free-%d" % os.getpid()
        tmux("kill-session", "-t", name)
        tmux("new-session", "-d", "-s", name, "-x", "80", "-y", "26",
             "TERM=tmux-256color %s %s 1; sleep 60" % (tarnlib.program("tarnmon"), self.demo.root))
        self.addCleanup(tmux, "kill-session", "-t", name)
        pane = lambda: tmux("capture-pane", "-t", name, "-p").stdout
        self.assertTrue(tarnlib.wait_for(lambda: "Node 1 waits for a caller" in pane(), timeout=20), pane())
        tmux("send-keys", "-t", name, "L")
        # The node's own screen in the same pane: a local call.
        self.assertTrue(tarnlib.wait_for(lambda: "Connection: Local" in pane() and "Terminal Type:" in pane(),
                                         timeout=20), pane() + self.log())
        self.assertIn("node 1: local logon for the sysop at the monitor", self.log())
        # Callers get the other node, then the busy file.
        first = self.call()
        self.assertEqual(2, self.node_of(first))
        self.call().expect("Every node is busy")
        # The board stops: the local session ends too.
        self.daemon.send_signal(signal.SIGTERM)
        self.assertEqual(0, self.daemon.wait(40))
        self.assertIn("node 1: exit 0", self.log())

    def test_a_port_in_use_stops_tarnd_with_the_key_that_names_it(self):
        web = tarnlib.free_port()
        self.build(frontend='Web = "127.0.0.1:%d"\n' % web, ssh=True)
        for key, port in (("Telnet", self.port), ("Ssh", self.ssh_port), ("Web", web)):
            with socket.socket() as holder:
                holder.bind(("127.0.0.1", port))
                holder.listen()
                r = subprocess.run([tarnlib.program("tarnd"), self.demo.root], stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=30)
            self.assertEqual(1, r.returncode, r.stderr)
            self.assertIn("127.0.0.1:%d: Address already in use" % port, r.stderr)
            self.assertIn("%s in [frontend] of %s/system.toml" % (key, os.path.realpath(self.demo.root)), r.stderr)

    def test_sigterm_says_goodbye_and_the_node_ends_its_call(self):
        self.build()
        self.start()
        caller = self.call()
        tarnlib.log_on_sysop(caller)
        self.daemon.send_signal(signal.SIGTERM)
        caller.expect("The board is shutting down now.")
        self.assertEqual(0, self.daemon.wait(30))
        self.assertIn("node 1: exit 0", self.log())
        self.assertIn("ADA LOVELACE", self.demo.log())

    def test_a_due_event_runs_on_every_free_node_once(self):
        # Event 1 at midnight, last run long ago by the nodes' records
        # (LastEventDate and LastEventTime at offsets 4 and 13 of each
        # 73-byte record): missed while the board was down, and due as soon
        # as it starts.  Its script notes the time and takes 3 seconds.
        def edit(text):
            text = text.replace('Time = "04:00"\nEnabled = false', 'Time = "00:00"', 1)
            return text.replace('event 1 ran" >> EVENT.LOG\n', 'event 1 ran" >> EVENT.LOG\nsleep 3\n', 1)
        self.build(edit=edit)
        with open(self.demo.path("data", "NODEINFO.DAT"), "r+b") as f:
            for n in (1, 2):
                f.seek((n - 1) * 73 + 4)
                f.write(b"01/01/90\x0000:00\0")
        self.start()
        logs = [self.demo.path("node%d" % n, "EVENT.LOG") for n in (1, 2)]
        self.assertTrue(tarnlib.wait_for(lambda: all(os.path.exists(p) for p in logs), timeout=30), self.log())
        # Both nodes are held while their events run.
        late = self.call()
        late.expect("Every node is busy")
        for n in (1, 2):
            self.assertIn("node %d: exit 1, daily event 1 is due" % n, self.log())
        self.assertIn("Event # 1 Running", self.demo.log())
        # Free again once the event has run: a caller gets node 1.
        self.assertTrue(tarnlib.wait_for(lambda: "node 1: the event ended with status 0" in self.log(), timeout=20),
                        self.log())
        caller = self.call()
        self.assertEqual(1, self.node_of(caller))
        caller.close()
        # The node's record says the event ran today: started again, the
        # board looks, and nothing runs a second time.
        self.daemon.send_signal(signal.SIGTERM)
        self.assertEqual(0, self.daemon.wait(30))
        self.start()
        self.assertTrue(tarnlib.wait_for(lambda: self.log().count("no event due") >= 2, timeout=30), self.log())
        for p in logs:
            with open(p) as f:
                self.assertEqual(1, len(f.read().splitlines()), p)

if __name__ == "__main__":
    unittest.main()
