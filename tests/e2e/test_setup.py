"""tarnsetup on a real directory: the demo system that init builds, show on
every binary file of it, descriptions with mistakes that change nothing, a
rebuild that keeps the system's own data, and the node program started on
the demo system."""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

import tarnlib


def replace(text, pattern, new, count=1):
    out, n = re.subn(pattern, new, text, count=count, flags=re.M)
    assert n == count, pattern
    return out


class DemoSystem(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tarn-setup-")
        self.root = os.path.join(self.tmp, "demo")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def init(self):
        r = tarnlib.tarnsetup("init", self.root)
        self.assertEqual(0, r.returncode, r.stderr.decode())
        return r

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def description(self):
        with open(self.path("system.toml")) as f:
            return f.read()

    def write_description(self, text):
        with open(self.path("system.toml"), "w") as f:
            f.write(text)

    def show(self, *parts, kind=None):
        args = ["show"] + (["--kind", kind] if kind else []) + [self.path(*parts)]
        r = tarnlib.tarnsetup(*args)
        self.assertEqual(0, r.returncode, r.stderr.decode())
        return r.stdout.decode()

    def test_init_hints_work_from_where_init_ran(self):
        # Each command init prints names programs and folders that exist
        # as written, seen from the directory init ran in.
        r = subprocess.run([tarnlib.program("tarnsetup"), "init", "demo"], cwd=self.tmp, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(0, r.returncode, r.stderr.decode())
        out = r.stdout.decode()
        here = lambda p: os.path.join(self.tmp, p)
        account = re.search(r"^Make the sysop's account with: (\S+) user demo ", out, re.M)
        board = re.search(r"^Start the board with: (\S+) (\S+)$", out, re.M)
        loop = re.search(r"^Start node 1 with: sh (\S+) (\S+)$", out, re.M)
        alone = re.search(r"^  \(or the node program alone: cd (\S+) && (\S+)\)$", out, re.M)
        self.assertTrue(account and board and loop and alone, out)
        self.assertTrue(os.access(here(account.group(1)), os.X_OK), out)
        self.assertTrue(os.access(here(board.group(1)), os.X_OK) and os.path.isdir(here(board.group(2))), out)
        self.assertTrue(os.path.isfile(here(loop.group(1))), out)
        self.assertTrue(os.path.isdir(here(loop.group(2))), out)
        self.assertTrue(os.path.isdir(here(alone.group(1))), out)
        # The node program is named so that it is found after the cd.
        self.assertTrue(os.path.isabs(alone.group(2)) and os.access(alone.group(2), os.X_OK), out)

    def test_init_builds_the_demo_and_show_reads_every_binary_file(self):
        self.init()
        for name in ("system.toml", "node1/TARN.DAT", "node2/TARN.DAT", "node1/CONVERT", "node1/EVENT1.SH",
                     "data/TXT/WELCOME", "data/TXT/WELCOMEG", "data/TXT/CNFLIST", "data/HELP/HLPJ",
                     "data/CONF0/MENU", "data/CONF0/MENUG.10", "data/CONF1/NEWS", "data/CONF0/DOOR1.SH",
                     "data/ALIASES.TXT", "data/SEC/10"):
            self.assertTrue(os.path.isfile(self.path(name)), name)
        with open(self.path("node2", "TARN.DAT")) as f:
            tarn_dat = f.read()
        self.assertIn('SerialPort = "tcp:127.0.0.1:2324"', tarn_dat)
        self.assertIn("NodeNumber = 2 ", tarn_dat)
        self.assertIn('CallerLogPath = "../data/CALLER2"', tarn_dat)
        # A new caller's menu offers the file commands the demo's README.TXT
        # tells him of: its directories offer their files from his level.
        with open(self.path("data", "CONF0", "MENU.10"), encoding="cp437") as f:
            menu = f.read()
        for word in ("[F]", "[FL]", "[VI]", "[D]", "[U]"):
            self.assertIn(word, menu)

        out = self.show("data", "CNAMES.DAT")
        self.assertIn("conference data file, 3 records of 2717 bytes", out)
        self.assertIn('Conference 0: "Main Board"', out)
        self.assertIn('Conference 1: "Vintage Computers"', out)
        self.assertIn('Conference 2: "Local Talk"', out)
        self.assertIn('MenuFile              "../data/CONF1/MENU"', out)

        out = self.show("data", "LIMITS.DAT")
        self.assertIn("limits file, 4 records of 14 bytes", out)
        self.assertRegex(out, r"\n\s+10\s+30\s+0\s+0\s+0\s+1024\n")
        self.assertRegex(out, r"\n\s+110\s+480\s")

        out = self.show("data", "CONF0", "BLTS.DAT")
        self.assertIn("bulletin data file, 3 records of 64 bytes", out)
        self.assertIn('Bulletin 3: "../data/CONF0/BLT3"', out)
        self.assertIn("BulletinSecurity      20", out)

        out = self.show("data", "CONF0", "DOORS.DAT")
        self.assertIn("door data file, 1 record of 98 bytes", out)
        self.assertIn('Door 1: "HELLO"', out)
        self.assertIn('CommandLine           "sh ../data/CONF0/DOOR1.SH"', out)

        out = self.show("data", "BBSLIST.DAT")
        self.assertIn("BBS listing, 2 records of 77 bytes", out)
        self.assertIn('Phone                 "555-0199"', out)

        self.assertIn("CallerNumber          0", self.show("data", "CALLERS.NUM"))
        # A node built today counts today's events that have passed as done, so
        # what nodes 1 and 2 hold depends on the hour of the build.
        nodes = self.show("data", "NODEINFO.DAT")
        self.assertRegex(nodes, r"Nodes 1-99: blank \(never ran\)|"
                                r"Node 2: 0 \(not running\)[\s\S]*Nodes 3-99: blank \(never ran\)")
        self.assertNotIn("Node 3:", nodes)
        self.assertIn("user file, 0 records", self.show("data", "USERS.DAT"))
        # An empty door data file of a conference without doors.
        self.assertIn("door data file, 0 records", self.show("data", "CONF2", "DOORS.DAT"))

        # The door script the description holds runs as a door would run it.
        r = subprocess.run(["sh", "../data/CONF0/DOOR1.SH"], cwd=self.path("node1"), input=b"\n",
                           stdout=subprocess.PIPE, timeout=10)
        self.assertEqual(0, r.returncode)
        self.assertIn(b"Hello from the HELLO door!", r.stdout)

    def test_no_file_of_the_system_is_for_other_users(self):
        # Under no umask at all: what tarnsetup writes and what a node
        # creates on its first run (caller log, chat file, file base,
        # TARN.ERR) are for the board's user and group alone; scripts may
        # run, directories are the group's.
        before = os.umask(0)
        try:
            self.init()
            text = replace(self.description(), r'^SerialPort = "tcp:127.0.0.1:2323"$', 'SerialPort = "none"')
            self.write_description(replace(text, r'^LocalConsole = "auto"$', 'LocalConsole = "none"', count=2))
            self.assertEqual(0, tarnlib.tarnsetup("build", self.root).returncode)
            self.assertEqual(3, tarnlib.run("tarn", ["2400"], cwd=self.path("node1")).returncode)
        finally:
            os.umask(before)
        self.assertTrue(os.path.exists(self.path("data", "CALLER1")))
        self.assertTrue(os.path.exists(self.path("node1", "TARN.ERR")))
        wrong = []
        for dirpath, dirnames, filenames in os.walk(self.root):
            for name in dirnames:
                mode = os.stat(os.path.join(dirpath, name)).st_mode & 0o7777
                if mode != 0o770:
                    wrong.append("%s/ %o" % (os.path.relpath(os.path.join(dirpath, name), self.root), mode))
            for name in filenames:
                mode = os.stat(os.path.join(dirpath, name)).st_mode & 0o7777
                script = name.endswith(".SH") or name == "CONVERT"
                if mode & ~(0o770 if script else 0o660):
                    wrong.append("%s %o" % (os.path.relpath(os.path.join(dirpath, name), self.root), mode))
        self.assertEqual([], wrong)

    def test_init_refuses_an_existing_description(self):
        self.init()
        before = tarnlib.snapshot(self.root)
        r = tarnlib.tarnsetup("init", self.root)
        self.assertEqual(1, r.returncode)
        self.assertIn("exists already", r.stderr.decode())
        self.assertEqual(before, tarnlib.snapshot(self.root))

    def test_mistakes_name_their_line_and_key_and_change_nothing(self):
        self.init()
        good = self.description()
        lines = good.splitlines()
        idle_line = lines.index("IdleLimit = 300") + 1
        data_line = [i for i, l in enumerate(lines) if l.startswith("DataDir = ")][0] + 1
        cases = [
            ("unknown key", replace(good, r"^IdleLimit = 300$", "IdleLimit = 300\nIdelLimit = 200"),
             r":%d: system\.IdelLimit: is not a TARN\.DAT value" % (idle_line + 1)),
            ("conference number out of range", replace(good, r"^Number = 2$", "Number = 205"),
             r":\d+: conference\.Number: 205 is not a conference number \(0 to 199\)"),
            ("path too long for its field",
             replace(good, r'^DataDir = "data" .*$', 'DataDir = "/srv/tarnwick/shared/data-directory-1"'),
             r":%d: system\.DataDir: makes" % data_line + r" conference 0's MessageBasePrefix \"/srv/tarnwick/shared/"
             r"data-directory-1/CONF0/MSGS\" 48 characters long; the field holds 40"),
        ]
        conference_line = good.splitlines().index("Number = 2") + 1
        def unchanged():
            # Everything but the description, which the test itself writes.
            files = tarnlib.snapshot(self.root)
            del files["system.toml"]
            return files

        before = unchanged()
        for what, text, message in cases:
            with self.subTest(what):
                self.write_description(text)
                r = tarnlib.tarnsetup("build", self.root)
                self.assertEqual(1, r.returncode)
                err = r.stderr.decode()
                self.assertRegex(err, re.escape(self.path("system.toml")) + message)
                self.assertIn("nothing was written", err)
                if what == "conference number out of range":
                    self.assertIn(":%d:" % conference_line, err)
                self.write_description(good)
                self.assertEqual(before, unchanged())

        # A bad description in an empty directory creates nothing at all.
        empty = os.path.join(self.tmp, "empty")
        os.makedirs(empty)
        with open(os.path.join(empty, "system.toml"), "w") as f:
            f.write("[system]\nBbsName = \"X\"\nColour = true\n")
        r = tarnlib.tarnsetup("build", empty)
        self.assertEqual(1, r.returncode)
        self.assertIn("system.toml:3: system.Colour:", r.stderr.decode())
        self.assertEqual(["system.toml"], os.listdir(empty))

    def test_rebuild_keeps_users_logs_and_message_bases(self):
        self.init()
        # What the nodes and their callers make: users, logs, messages, a
        # door in progress, an error log.
        text = self.description()
        own = {
            "data/USERS.DAT": b"U" * 1170,
            "data/USERS.J": b"J" * 30,
            "data/NODEINFO.DAT": bytes(range(73)) * 99,
            "data/CALLERS.NUM": b"\x39\x30\x00\x00",
            "data/BBSLIST.DAT": b"B" * 77,
            "data/CALLER1": b"L" * 79,
            "data/CONF0/MSGS.DAT": b"M" * 150,
            "data/CONF0/MSGS.NDX": b"N" * 84,
            "node1/TARN.ERR": b"Fatal Error (01/02/03, 04:05:06): Cannot Open User File\n",
            "node1/RUNDOOR.BAT": b"CONVERT \r\nsh door\r\n",
        }
        for name, content in own.items():
            with open(self.path(name), "wb") as f:
                f.write(content)
        kept = {}
        for name in own:
            with open(self.path(name), "rb") as f:
                kept[name] = f.read()

        text = replace(text, r'^BbsName = "Tarnwick Demo BBS"$', 'BbsName = "Renamed BBS"')
        text = replace(text, r'^Name = "Local Talk"$', 'Name = "Town Square"')
        self.write_description(text)
        r = tarnlib.tarnsetup("build", self.root)
        self.assertEqual(0, r.returncode, r.stderr.decode())
        self.assertIn("kept as they are", r.stdout.decode())
        for name, content in kept.items():
            with open(self.path(name), "rb") as f:
                self.assertEqual(content, f.read(), name)
        with open(self.path("node1", "TARN.DAT")) as f:
            self.assertIn('BbsName = "Renamed BBS"', f.read())
        self.assertIn('Conference 2: "Town Square"', self.show("data", "CNAMES.DAT"))
        self.assertIn("12345", self.show("data", "CALLERS.NUM"))

    @staticmethod
    def read_text(path):
        if not os.path.exists(path):
            return ""
        with open(path) as f:
            return f.read()

    @staticmethod
    def call(port, timeout=25):
        """Call the node as a telnet caller: stay on the line until the node
        answers with text or hangs up; returns what arrived."""
        got = b""
        end = time.time() + timeout
        with socket.create_connection(("127.0.0.1", port), timeout=10) as caller:
            caller.settimeout(0.5)
            while time.time() < end:
                try:
                    chunk = caller.recv(4096)
                except socket.timeout:
                    continue
                if not chunk:
                    break
                got += chunk
                if re.sub(rb"\xff[\xfb-\xfe].|\xff\xfa.*?\xff\xf0|\xff.", b"", got, flags=re.S).strip():
                    break
        return got

    def test_tarn_starts_on_the_demo_system(self):
        self.init()
        # Without a port: the node opens the shared files of the data
        # directory through the paths tarnsetup wrote, then stops with
        # "No COM Port has been Specified".
        text = self.description()
        port = tarnlib.free_port()
        text = replace(text, r'^SerialPort = "tcp:127.0.0.1:2323"$', 'SerialPort = "none"')
        text = replace(text, r'^SerialPort = "tcp:127.0.0.1:2324"$',
                       'SerialPort = "tcp:127.0.0.1:%d"\nNodeCheckInterval = 1' % port)
        text = replace(text, r'^LocalConsole = "auto"$', 'LocalConsole = "none"', count=2)
        self.write_description(text)
        self.assertEqual(0, tarnlib.tarnsetup("build", self.root).returncode)
        r = tarnlib.run("tarn", ["2400"], cwd=self.path("node1"))
        self.assertEqual(3, r.returncode)
        with open(self.path("node1", "TARN.ERR")) as f:
            self.assertTrue(f.read().rstrip().endswith("): No COM Port has been Specified"))
        for name in ("CALLER1", "NODECHAT.DAT", "FILES.DAT"):
            self.assertTrue(os.path.exists(self.path("data", name)), name)
        self.assertEqual(99 * 73, os.path.getsize(self.path("data", "NODEINFO.DAT")))

        # Node 2 on the virtual modem, under the node loop: it waits for
        # calls, answers a telnet caller, and stops when another node asks
        # it to (DropToDos), which ends the loop.
        env = dict(os.environ, TARN=tarnlib.program("tarn"), TARN_BACKOFF="1")
        loop = subprocess.Popen(["sh", os.path.join(tarnlib.SOURCE, "scripts", "node-loop.sh"), self.path("node2")],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                env=env, start_new_session=True)
        try:
            data = self.path("data")
            waiting = tarnlib.wait_for(lambda: tarnlib.node_record(data, 2)[:1] == b"m", timeout=20)
            self.assertTrue(waiting, "node 2 never showed 'Waiting for Calls'")
            first = self.call(port)
            self.assertTrue(first.startswith(b"\xff"), "the virtual modem speaks telnet: %r" % first)
            # The call ends with the caller gone; the loop starts the node
            # again, which waits once more.  The request is left only then:
            # a starting node clears old requests.
            log = self.path("node2", "NODELOOP.LOG")
            ended = tarnlib.wait_for(lambda: "starting again" in self.read_text(log), timeout=30)
            self.assertTrue(ended, "the call did not end")
            # The demo's daily event (04:00) is due at the end of the first
            # call after 04:00: the loop then runs EVENT1.SH.
            first_exit = self.read_text(log).splitlines()[0]
            self.assertRegex(first_exit, r"node 2: exit [01], ")
            if "exit 1" in first_exit:
                self.assertIn("event 1 ran", self.read_text(self.path("node2", "EVENT.LOG")))
            waiting = tarnlib.wait_for(lambda: tarnlib.node_record(data, 2)[:1] == b"m", timeout=30)
            self.assertTrue(waiting, "node 2 did not wait for calls again")
            tarnlib.set_drop_to_dos(data, 2)
            out, err = loop.communicate(timeout=60)
        finally:
            if loop.poll() is None:
                os.killpg(loop.pid, signal.SIGTERM)
                loop.wait(timeout=10)
        self.assertEqual(0, loop.returncode, err.decode())
        with open(self.path("node2", "NODELOOP.LOG")) as f:
            lines = f.read().splitlines()
        self.assertRegex(lines[-1], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node 2: exit 4, the node was asked to stop")


if __name__ == "__main__":
    unittest.main()
