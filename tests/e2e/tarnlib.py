"""tarnlib -- helpers for the end-to-end tests: a temporary system with node
directories, the programs of the build, and running them.

A test builds a system with System(), writes TARN.DAT per node with
node_config(), and runs the real programs with run() (to the exit code) or
start() (in the background)."""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

BUILD = os.environ.get("TARN_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE = os.environ.get("TARN_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))

PROGRAMS = {
    "tarn": "src/node/tarn",
    "netxchg": "src/tools/netxchg/netxchg",
    "usrpatch": "src/tools/usrpatch/usrpatch",
    "tarnsetup": "src/tools/tarnsetup/tarnsetup",
    "msgview": "src/tools/msgbase/msgview",
    "tarnd": "src/frontend/tarnd",
    "tarnmon": "src/frontend/tarnmon",
}


# An ANSI sequence, to read what a caller was sent as plain text.
ANSI = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")


def program(name):
    """Path of a built program."""
    return os.path.join(BUILD, PROGRAMS[name])


def _ephemeral_ports():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low, high = (int(x) for x in f.read().split())
            return low, high
    except (OSError, ValueError):
        return 32768, 60999


_PORTS_GIVEN = set()


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on just now.

    Chosen below the range the kernel picks clients' own ports from: a port
    out of that range could be taken by another test's outgoing connection
    between this check and the daemon's bind ("Address already in use")."""
    import random
    low, _ = _ephemeral_ports()
    top = max(low - 1, 2000)
    for _ in range(200):
        port = random.randint(max(1024, top - 12000), top)
        if port in _PORTS_GIVEN:
            continue
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
        _PORTS_GIVEN.add(port)
        return port
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def toml_value(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, (list, tuple)):
        return "[" + ", ".join(toml_value(x) for x in v) + "]"
    return '"' + str(v).replace("\\", "\\\\").replace('"', '\\"') + '"'


class System:
    """A temporary system: data/ shared by all nodes, nodeN/ per node."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tarn-e2e-")
        self.data = os.path.join(self.root, "data")
        os.makedirs(self.data)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def node_dir(self, n):
        d = os.path.join(self.root, "node%d" % n)
        os.makedirs(d, exist_ok=True)
        return d

    def node_config(self, n, version="2.09", **values):
        """Write nodeN/TARN.DAT with the shared files in data/ and the
        given values on top; returns the node directory."""
        d = self.node_dir(n)
        config = {
            "NodeNumber": n,
            "NodeCount": max(n, 2),
            "CallerLogPath": "../data/CALLER%d" % n,
            "CallerLogBase": "../data/CALLER",
            "UserFileBase": "../data/USERS",
            "NodeInfoPath": "../data/NODEINFO.DAT",
            "NodeChatPath": "../data/NODECHAT.DAT",
            "FileBasePrefix": "../data/FILES",
            "CallerNumberPath": "../data/CALLERS.NUM",
            "LimitsPath": "../data/LIMITS.DAT",
            "AliasesPath": "../data/ALIASES.TXT",
            "ConferenceDataPath": "../data/CNAMES.DAT",
            "SerialPort": "none",
            "LocalConsole": "none",
        }
        config.update(values)
        lines = []
        if version is not None:
            lines.append('Version = "%s"' % version)
        tables = {}
        for k, v in config.items():
            if isinstance(v, dict):
                tables[k] = v
            else:
                lines.append("%s = %s" % (k, toml_value(v)))
        for name, table in tables.items():
            lines.append("[%s]" % name)
            for k, v in table.items():
                lines.append('"%s" = %s' % (k, toml_value(v)))
        with open(os.path.join(d, "TARN.DAT"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return d

    def read(self, *path):
        with open(os.path.join(self.root, *path), "rb") as f:
            return f.read()

    def exists(self, *path):
        return os.path.exists(os.path.join(self.root, *path))


def run(name, args=(), cwd=None, timeout=60, input=None):
    """Run a program to its end; returns CompletedProcess (bytes)."""
    return subprocess.run([program(name)] + list(args), cwd=cwd, timeout=timeout,
                          input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def start(name, args=(), cwd=None, **kw):
    """Start a program in the background; returns the Popen."""
    return subprocess.Popen([program(name)] + list(args), cwd=cwd, **kw)


def wait_for(predicate, timeout=10.0, step=0.05):
    """Poll until predicate() is true; returns its last value."""
    end = time.time() + timeout
    while True:
        v = predicate()
        if v or time.time() > end:
            return v
        time.sleep(step)


# ---- tarnsetup systems ----------------------------------------------------

def tarnsetup(*args, timeout=60):
    """Run tarnsetup with the given arguments; returns CompletedProcess."""
    return run("tarnsetup", [str(a) for a in args], timeout=timeout)


def snapshot(root):
    """Every file under root: relative path -> (bytes, mtime_ns, mode), to
    show that an operation changed nothing."""
    files = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for name in filenames:
            path = os.path.join(dirpath, name)
            st = os.stat(path)
            with open(path, "rb") as f:
                files[os.path.relpath(path, root)] = (f.read(), st.st_mtime_ns, st.st_mode)
        for name in dirnames:
            files[os.path.relpath(os.path.join(dirpath, name), root) + "/"] = None
    return files


def node_record(data_dir, node):
    """The 73 bytes of node n's record in the node information file."""
    with open(os.path.join(data_dir, "NODEINFO.DAT"), "rb") as f:
        f.seek((node - 1) * 73)
        return f.read(73)


def set_drop_to_dos(data_dir, node):
    """Ask node n to stop, as another node does: DropToDos (offset 67) = 1."""
    with open(os.path.join(data_dir, "NODEINFO.DAT"), "r+b") as f:
        f.seek((node - 1) * 73 + 67)
        f.write(b"\x01\x00")


# ---------------------------------------------------------------------------
# A program on a terminal: the sysop's screen of a node, or a caller's
# telnet client, read through a VT100 emulator (pyte).


class Terminal:
    """Runs argv on a pseudo-terminal of the given size and keeps what it
    shows in a pyte screen, fed by a reader thread.

    watch(name, predicate) records the screen the first time
    predicate(row) holds (row(n) is the text of row n, from 0), checked
    after every byte, so that a text the program shows only for a moment
    (cleared by its next write) is still seen."""

    def __init__(self, argv, cwd=None, columns=80, lines=25, env=None, term="xterm"):
        import fcntl
        import pty
        import struct
        import termios
        import threading
        import pyte

        self.columns, self.lines = columns, lines
        self.screen = pyte.Screen(columns, lines)
        self.stream = pyte.ByteStream(self.screen)
        self.output = bytearray()
        self.lock = threading.Lock()
        self.watches = {}
        self.seen = {}
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))
        environment = dict(os.environ if env is None else env)
        environment["TERM"] = term
        self.process = subprocess.Popen(argv, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                                        env=environment, start_new_session=True)
        os.close(slave)
        self.master = master
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _row(self, r):
        line = self.screen.buffer[r]
        return "".join(line[c].data for c in range(self.columns))

    def _rows(self):
        return [self._row(r) for r in range(self.lines)]

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 4096)
            except OSError:
                break
            if not data:
                break
            with self.lock:
                self.output += data
                if not self.watches:
                    self.stream.feed(data)
                    continue
                for i in range(len(data)):
                    self.stream.feed(data[i:i + 1])
                    if self.watches and 0x20 < data[i] < 0x7F:
                        self._check_watches()

    def _check_watches(self):
        for name, predicate in list(self.watches.items()):
            if predicate(self._row):
                self.seen[name] = (time.time(), self._rows())
                del self.watches[name]

    def watch(self, name, predicate):
        """Remember the screen (its rows) when predicate(row) first holds."""
        with self.lock:
            self.watches[name] = predicate

    def rows(self):
        with self.lock:
            return self._rows()

    def text(self):
        return "\n".join(self.rows())

    def wait_for(self, text, timeout=10.0):
        """True once the screen shows text somewhere."""
        return wait_for(lambda: text in self.text(), timeout)

    def wait_seen(self, name, timeout=10.0):
        """(time, rows) of a watch, or None when it never held."""
        if not wait_for(lambda: name in self.seen, timeout):
            return None
        return self.seen[name]

    def plain(self):
        """Everything the program sent, without its ANSI sequences."""
        with self.lock:
            return ANSI.sub(b"", bytes(self.output))

    def expect(self, text, after=0, timeout=30.0):
        """Wait until text (code page 437) shows after offset after of
        plain(); returns the offset just past it, or fails the test."""
        data = text.encode("cp437")
        if not wait_for(lambda: self.plain().find(data, after) >= 0, timeout):
            raise AssertionError("never saw %r; the screen:\n%s" % (text, self.text()))
        return self.plain().find(data, after) + len(data)

    def send(self, data):
        os.write(self.master, data)

    def resize(self, columns, lines):
        """A new window size, as a terminal window's resize gives it: the
        program gets SIGWINCH.  The screen read here keeps its size."""
        import fcntl
        import struct
        import termios
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", lines, columns, 0, 0))
        # The terminal is not the program's controlling one: the kernel
        # would not signal it.
        self.process.send_signal(signal.SIGWINCH)

    def wait_exit(self, timeout=30.0):
        """The program's exit code (None when it still runs)."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        try:
            os.close(self.master)
        except OSError:
            pass
        self.reader.join(2)


# ---------------------------------------------------------------------------
# The demo system that tarnsetup builds, made ready for a test: node 1 on a
# given line, node 2 off the air, no local consoles, no daily event, and
# the sysop's account.


def replace_line(text, pattern, new, count=1):
    """Replace whole lines of a description; exactly count must match."""
    out, n = re.subn(pattern, new, text, count=count, flags=re.M)
    assert n == count, pattern
    return out


SYSOP_PASSWORD = "Babbage1843"


class DemoSystem:
    """tarnsetup init into a temporary directory; edit() the description,
    build() it and make the sysop, ADA LOVELACE, with SYSOP_PASSWORD."""

    def __init__(self, serial_port):
        self.tmp = tempfile.mkdtemp(prefix="tarn-demo-")
        self.root = os.path.join(self.tmp, "demo")
        r = tarnsetup("init", self.root)
        assert r.returncode == 0, r.stderr.decode()
        self.init_output = r.stdout.decode()
        text = self.description()
        text = replace_line(text, r'^SerialPort = "tcp:127.0.0.1:2323"$', 'SerialPort = "%s"' % serial_port)
        text = replace_line(text, r'^SerialPort = "tcp:127.0.0.1:2324"$', 'SerialPort = "none"')
        text = replace_line(text, r'^LocalConsole = "auto"$', 'LocalConsole = "none"', count=2)
        # No SSH or web port unless a test asks for one on a port of its own.
        text = replace_line(text, r'^Ssh = "127.0.0.1:2222"$', 'Ssh = ""')
        text = replace_line(text, r'^Web = "127.0.0.1:8023"$', 'Web = ""')
        # The daily event would end a node started by hand: it is the node
        # loop's to run.
        text = replace_line(text, r'^Time = "04:00"$', 'Time = "04:00"\nEnabled = false')
        self.write_description(text)

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def description(self):
        with open(self.path("system.toml")) as f:
            return f.read()

    def write_description(self, text):
        with open(self.path("system.toml"), "w") as f:
            f.write(text)

    def build(self):
        """Build the description; make the sysop's account.  Returns what
        tarnsetup user printed."""
        r = tarnsetup("build", self.root)
        assert r.returncode == 0, r.stderr.decode()
        p = subprocess.run([program("tarnsetup"), "user", self.root, "ada lovelace", "--password-stdin"],
                           input=(SYSOP_PASSWORD + "\n").encode(), capture_output=True, timeout=60)
        assert p.returncode == 0, p.stderr.decode()
        return p.stdout.decode() + p.stderr.decode()

    def log(self):
        with open(self.path("data", "CALLER1"), "rb") as f:
            return f.read().decode("cp437")


def log_on(caller, name, password, terminal=b"C"):
    """Through the logon of a known caller to the command prompt (see
    finish_logon); returns the offset in caller.plain() where the prompt
    ends."""
    at = caller.expect("Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ")
    caller.send(terminal + b"\r")
    at = caller.expect("What is your full name (first and last)? ", at)
    caller.send(name + b"\r")
    at = caller.expect("Enter Password (No Echo)? ", at)
    caller.send(password + b"\r")
    return finish_logon(caller, at)


def finish_logon(caller, at):
    """From the password on, what a first call of the day asks (the birth
    date, the pauses; the mail waiting is left for later), to the command
    prompt; returns the offset in caller.plain() where the prompt ends."""
    answers = ((b"Enter Your Birth Date", "(MM/DD/YY)", b"12/10/15\r"),
               (b"Read Your Mail Now", "Read Your Mail Now", b"N\r"),
               (b"Press (Any Key) To Continue", "Press (Any Key) To Continue", b" "))
    for _ in range(10):
        wait_for(lambda: b"Conference Command? " in caller.plain()[at:] or
                 any(mark in caller.plain()[at:] for mark, _, _ in answers), 30)
        tail = caller.plain()[at:]
        if b"Conference Command? " in tail:
            break
        for mark, prompt, answer in answers:
            if mark in tail:
                at = caller.expect(prompt, at)
                caller.send(answer)
                break
    return caller.expect("Conference Command? ", at)


def log_on_sysop(caller, password=SYSOP_PASSWORD):
    """log_on of the sysop made by DemoSystem.build, on a colour terminal."""
    return log_on(caller, b"Ada Lovelace", password.encode())


# ---------------------------------------------------------------------------
# The demo system run by the front end, tarnd, on ports of the test's own.


def node_tables(first, last, first_line="none"):
    """Nodes first..last; the first one's own line is first_line."""
    return "".join('[[node]]\nNodeNumber = %d\nSerialPort = "%s"\nLocalConsole = "none"\n\n'
                   % (n, first_line if n == first else "none") for n in range(first, last + 1))


class FrontEndCase(unittest.TestCase):
    """A test case with self.demo, run by tarnd once built and started:
    telnet on self.port, SSH on self.ssh_port when build(ssh=True)."""

    def setUp(self):
        self.demo = DemoSystem("none")
        self.port = free_port()
        self.ssh_port = free_port()
        self.daemon = None
        self.callers = []

    def tearDown(self):
        for c in self.callers:
            c.close()
        if self.daemon and self.daemon.poll() is None:
            self.daemon.kill()
            self.daemon.wait()
        self.demo.close()

    def build(self, nodes=2, frontend="", edit=None, host="127.0.0.1", ssh=False):
        """The demo with nodes 1..nodes run by tarnd on host:self.port.  As
        in the demo, node 1's own line is the port tarnd answers on: a node
        that tarnd starts takes the line tarnd gives it, or none."""
        text = self.demo.description()
        own_line = "tcp:%s:%d" % (host, self.port)
        text = re.sub(r'\[\[node\]\]\nNodeNumber = 1\n.*?\n\n\[\[node\]\]\nNodeNumber = 2\n.*?\n\n',
                      lambda m: node_tables(1, nodes, own_line), text, count=1, flags=re.S)
        if ssh:
            frontend += 'Ssh = "127.0.0.1:%d"\n' % self.ssh_port
        # The test's own limits in place of the sample's.
        for key in re.findall(r"^(\w+) =", frontend, flags=re.M):
            text = re.sub(r"^%s = .*\n" % key, "", text, flags=re.M)
        text = replace_line(text, r'^Telnet = "127.0.0.1:2323"$',
                            'Telnet = "%s:%d"\n%s' % (host, self.port, frontend))
        if edit:
            text = edit(text)
        self.demo.write_description(text)
        self.demo.build()

    def start(self, preexec_fn=None):
        self.daemon = subprocess.Popen([program("tarnd"), self.demo.root], stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                       env=dict(os.environ, TARN=program("tarn")), preexec_fn=preexec_fn)
        self.assertTrue(wait_for(lambda: "running nodes" in self.log(), timeout=30), self.log())

    def log(self):
        try:
            with open(self.demo.path("TARND.LOG")) as f:
                return f.read()
        except OSError:
            return ""
