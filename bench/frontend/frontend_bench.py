"""frontend_bench -- a caller's wait, measured on real sockets with whole
programs: the front end (tarnd running the nodes of one port) beside the
per-node virtual modem (tarn under scripts/node-loop.sh, one port per
node), in the same run.

  connect to banner  from connect() to the first byte of the connection
                     banner, over CONNECTS calls (p50, p99, max)
  hang-up to ready   from the caller's close at the terminal prompt to the
                     next caller's banner on the same single node
  idle               IDLE callers at the terminal prompt of IDLE nodes:
                     CPU of every process of the board (tarnd, the nodes,
                     node loops) over IDLE_SECONDS, as % of one core, and
                     the private memory of each node program

Run it on an optimised build (no sanitizers):

  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTARN_TESTS=OFF
  cmake --build build-bench -j8 --target tarn tarnd tarnsetup
  python3 bench/frontend/frontend_bench.py build-bench [CONNECTS] [REF_CONNECTS] [IDLE] [IDLE_SECONDS]

The virtual modem takes seconds a call, so it gets REF_CONNECTS calls
(default 10) where the front end gets CONNECTS (default 200); each of its
calls comes MODEM_SETTLE_S after its node shows as waiting, so that the
modem's own initialisation is not counted."""

import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build-bench"))
CONNECTS = int(sys.argv[2]) if len(sys.argv) > 2 else 200
REF_CONNECTS = int(sys.argv[3]) if len(sys.argv) > 3 else 10
IDLE = int(sys.argv[4]) if len(sys.argv) > 4 else 64
IDLE_SECONDS = float(sys.argv[5]) if len(sys.argv) > 5 else 10.0

TARN = os.path.join(BUILD, "src/node/tarn")
TARND = os.path.join(BUILD, "src/frontend/tarnd")
TARNSETUP = os.path.join(BUILD, "src/tools/tarnsetup/tarnsetup")
LOOP = os.path.join(SOURCE, "scripts/node-loop.sh")

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
NAWS, TTYPE = 31, 24
BANNER = b"Connection:"
PROMPT = b"Terminal Type:"
MODEM_SETTLE_S = 15.0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Caller:
    """A telnet caller that answers as a terminal program does: its window
    size at once, its terminal type when asked."""

    def __init__(self, port):
        self.start = time.monotonic()
        self.sock = socket.create_connection(("127.0.0.1", port))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.data = b""
        self.first = {}

    def _answer(self, raw):
        out, i = bytearray(), 0
        data = bytearray()
        while i < len(raw):
            b = raw[i]
            if b != IAC or i + 1 >= len(raw):
                data.append(b)
                i += 1
                continue
            cmd = raw[i + 1]
            if cmd in (DO, DONT, WILL, WONT) and i + 2 < len(raw):
                opt = raw[i + 2]
                if cmd == DO and opt == NAWS:
                    out += bytes([IAC, WILL, NAWS, IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE])
                elif cmd == DO and opt == TTYPE:
                    out += bytes([IAC, WILL, TTYPE])
                elif cmd == DO:
                    out += bytes([IAC, WILL if opt in (0, 1, 3) else WONT, opt])
                elif cmd == WILL:
                    out += bytes([IAC, DO if opt in (0, 1, 3) else DONT, opt])
                i += 3
            elif cmd == SB:
                end = raw.find(bytes([IAC, SE]), i)
                if end < 0:
                    break
                if raw[i + 2] == TTYPE:
                    out += bytes([IAC, SB, TTYPE, 0]) + b"ANSI" + bytes([IAC, SE])
                i = end + 2
            else:
                i += 2
        if out:
            self.sock.sendall(bytes(out))
        return bytes(data)

    def wait_for(self, marks, timeout=60.0):
        """Read until every mark has been seen; the monotonic time each was
        first seen."""
        self.sock.settimeout(timeout)
        for m in marks:
            if m not in self.first and m in self.data:
                self.first[m] = time.monotonic()
        while not all(m in self.first for m in marks):
            raw = self.sock.recv(65536)
            if not raw:
                raise EOFError("closed after %r" % self.data[-200:])
            now = time.monotonic()
            self.data += self._answer(raw)
            for m in marks:
                if m not in self.first and m in self.data:
                    self.first[m] = now
        return self.first

    def close(self):
        self.sock.close()


def percentile(values, p):
    v = sorted(values)
    return v[min(len(v) - 1, int(round(p / 100.0 * (len(v) - 1))))]


def make_system(root, nodes, frontend_port=None, modem_ports=None):
    """The demo system with nodes 1..nodes, no consoles, no event."""
    r = subprocess.run([TARNSETUP, "init", root], capture_output=True)
    assert r.returncode == 0, r.stderr.decode()
    with open(os.path.join(root, "system.toml")) as f:
        text = f.read()
    text = re.sub(r"\[\[node\]\]\nNodeNumber = 1\n.*?\n\n\[\[node\]\]\nNodeNumber = 2\n.*?\n\n", "", text,
                  count=1, flags=re.S)
    tables = ""
    for n in range(1, nodes + 1):
        port = 'tcp:127.0.0.1:%d' % modem_ports[n - 1] if modem_ports else "none"
        tables += '[[node]]\nNodeNumber = %d\nSerialPort = "%s"\nLocalConsole = "none"\n\n' % (n, port)
    text = text.replace("# ---- Security levels", tables + "# ---- Security levels", 1)
    text = text.replace('Time = "04:00"', 'Time = "04:00"\nEnabled = false', 1)
    text = re.sub(r'^Telnet = .*$', 'Telnet = "127.0.0.1:%d"' % (frontend_port or free_port()), text, flags=re.M)
    text = re.sub(r'^(Ssh|Web) = .*$', r'\1 = ""', text, flags=re.M)
    for key, value in (("ConnectsPerMinute", 10000), ("ConnectionsPerAddress", 1000), ("BanAfterConnects", 100000)):
        text = re.sub(r"^%s = .*$" % key, "%s = %d" % (key, value), text, flags=re.M)
    with open(os.path.join(root, "system.toml"), "w") as f:
        f.write(text)
    r = subprocess.run([TARNSETUP, "build", root], capture_output=True)
    assert r.returncode == 0, r.stderr.decode()


def board_processes(top):
    """Every process of the board: top and its descendants."""
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(pid))
        except OSError:
            pass
    found, todo = [], list(top)
    while todo:
        p = todo.pop()
        found.append(p)
        todo += children.get(p, [])
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / os.sysconf("SC_CLK_TCK")


def private_kib(pid):
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            text = f.read()
    except OSError:
        return 0
    return sum(int(m) for m in re.findall(r"^Private_(?:Clean|Dirty):\s+(\d+) kB", text, flags=re.M))


def node_programs(pids):
    out = []
    for pid in pids:
        try:
            if os.path.realpath("/proc/%d/exe" % pid) == os.path.realpath(TARN):
                out.append(pid)
        except OSError:
            pass
    return out


class Board:
    """A board of a given kind started on a fresh system."""

    def __init__(self, kind, nodes):
        self.kind, self.nodes = kind, nodes
        self.tmp = tempfile.mkdtemp(prefix="tarn-bench-")
        self.root = os.path.join(self.tmp, "demo")
        self.procs = []
        env = dict(os.environ, TARN=TARN)
        if kind == "front end":
            self.ports = [free_port()] * nodes
            make_system(self.root, nodes, frontend_port=self.ports[0])
            self.procs.append(subprocess.Popen([TARND, self.root], stdin=subprocess.DEVNULL,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env))
            self._wait(lambda: "answering telnet" in self._read("TARND.LOG"))
        else:
            self.ports = [free_port() for _ in range(nodes)]
            make_system(self.root, nodes, modem_ports=self.ports)
            for n in range(1, nodes + 1):
                self.procs.append(subprocess.Popen(["sh", LOOP, os.path.join(self.root, "node%d" % n)],
                                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                                   stderr=subprocess.DEVNULL, env=env, start_new_session=True))
            for port in self.ports:
                self._wait(lambda: self._listening(port), 120)

    def _read(self, name):
        try:
            with open(os.path.join(self.root, name)) as f:
                return f.read()
        except OSError:
            return ""

    def _listening(self, port):
        with socket.socket() as s:
            return s.connect_ex(("127.0.0.1", port)) == 0 and (s.close() or True)

    def _wait(self, predicate, timeout=60):
        end = time.time() + timeout
        while not predicate():
            if time.time() > end:
                raise RuntimeError("the %s never got ready" % self.kind)
            time.sleep(0.05)

    def close(self):
        for p in self.procs:
            try:
                os.killpg(p.pid, signal.SIGTERM) if self.kind != "front end" else p.terminate()
            except OSError:
                pass
        for p in self.procs:
            try:
                p.wait(30)
            except subprocess.TimeoutExpired:
                p.kill()
        for pid in board_processes([p.pid for p in self.procs]):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        shutil.rmtree(self.tmp, ignore_errors=True)


def banner_call(port):
    """One call to the banner; its wait in ms.  The caller hangs up at the
    terminal prompt."""
    c = Caller(port)
    seen = c.wait_for([BANNER, PROMPT])
    c.close()
    return (seen[BANNER] - c.start) * 1000.0


def node_waiting(root, node):
    """The node's record says it waits for a call (the virtual modem)."""
    try:
        with open(os.path.join(root, "data", "NODEINFO.DAT"), "rb") as f:
            f.seek((node - 1) * 73)
            return f.read(1) == b"m"
    except OSError:
        return False


def connect_to_banner(kind, count):
    """Calls to a node that is ready: each waits until the last call's node
    is free again, so that only the connect is measured."""
    board = Board(kind, 2)
    try:
        waits = []
        for i in range(count):
            if kind == "front end":
                board._wait(lambda: board._read("TARND.LOG").count(": exit 0") >= i)
                port = board.ports[0]
            else:
                # The record says "waiting" while the modem is still being
                # made ready: the call comes once it has been ready a while.
                board._wait(lambda: node_waiting(board.root, 1 + i % 2), 120)
                time.sleep(MODEM_SETTLE_S)
                port = board.ports[i % 2]
            for _ in range(600):
                try:
                    waits.append(banner_call(port))
                    break
                except EOFError:  # the modem is not ready yet: call again
                    time.sleep(0.1)
        return waits
    finally:
        board.close()


def hang_up_to_ready(kind, count):
    """The single node's caller hangs up; the next caller tries until he
    gets a banner."""
    board = Board(kind, 1)
    try:
        times = []
        for _ in range(count):
            while True:  # a modem still being made ready answers busy
                try:
                    c = Caller(board.ports[0])
                    c.wait_for([PROMPT])
                    break
                except (EOFError, ConnectionError):
                    time.sleep(0.1)
            c.close()
            gone = time.monotonic()
            while True:
                try:
                    n = Caller(board.ports[0])
                    seen = n.wait_for([BANNER], timeout=60)
                    times.append((seen[BANNER] - gone) * 1000.0)
                    n.wait_for([PROMPT])
                    n.close()
                    break
                except (EOFError, ConnectionError, socket.timeout):
                    time.sleep(0.005)
            time.sleep(0.5)
        return times
    finally:
        board.close()


def idle(kind, count, seconds):
    board = Board(kind, count)
    callers = []
    try:
        for i in range(count):
            while True:  # a modem still being made ready answers busy
                try:
                    c = Caller(board.ports[i])
                    c.wait_for([PROMPT])
                    break
                except (EOFError, ConnectionError):
                    time.sleep(0.1)
            callers.append(c)
        time.sleep(1.0)
        pids = board_processes([p.pid for p in board.procs])
        before = cpu_seconds(pids)
        time.sleep(seconds)
        used = cpu_seconds(pids) - before
        mem = [private_kib(p) for p in node_programs(pids)]
        front = private_kib(board.procs[0].pid) if kind == "front end" else 0
        return used / seconds * 100.0, mem, front
    finally:
        for c in callers:
            c.close()
        board.close()


def main():
    for p in (TARN, TARND, TARNSETUP):
        if not os.access(p, os.X_OK):
            sys.exit("build %s first (see the header of this script)" % p)
    print("connect to banner (ms)")
    fe = connect_to_banner("front end", CONNECTS)
    vm = connect_to_banner("virtual modem", REF_CONNECTS)
    for name, w in (("front end", fe), ("virtual modem", vm)):
        print("  %-14s %4d calls  p50 %8.1f  p99 %8.1f  max %8.1f" %
              (name, len(w), percentile(w, 50), percentile(w, 99), max(w)))
    print("  ratio p99: virtual modem / front end = %.0f" % (percentile(vm, 99) / percentile(fe, 99)))

    print("hang-up to ready (ms)")
    fe = hang_up_to_ready("front end", 20)
    vm = hang_up_to_ready("virtual modem", 3)
    for name, w in (("front end", fe), ("virtual modem", vm)):
        print("  %-14s %4d calls  p50 %8.1f  max %8.1f" % (name, len(w), percentile(w, 50), max(w)))
    print("  ratio p50: virtual modem / front end = %.0f" % (percentile(vm, 50) / percentile(fe, 50)))

    print("idle: %d callers at the terminal prompt, %.0f s" % (IDLE, IDLE_SECONDS))
    results = {}
    for kind in ("front end", "virtual modem"):
        cpu, mem, front = idle(kind, IDLE, IDLE_SECONDS)
        results[kind] = cpu
        extra = ", tarnd %.1f MiB" % (front / 1024.0) if front else ""
        print("  %-14s CPU %.2f%% of one core; private memory per node p50 %.1f MiB, max %.1f MiB%s" %
              (kind, cpu, percentile(mem, 50) / 1024.0, max(mem) / 1024.0, extra))
    if results["front end"] > 0:
        print("  ratio CPU: virtual modem / front end = %.1f" % (results["virtual modem"] / results["front end"]))


if __name__ == "__main__":
    main()
