"""sshweb_bench -- SSH and web callers beside telnet callers, measured on
real sockets with whole programs in one run: tarnd with its telnet, SSH
and web ports in front of the nodes of one system.

  key echo     a key typed at the name prompt until its echo is back,
               KEYS keys per caller: OpenSSH's ssh beside the telnet client,
               each on a pseudo-terminal (p50, p99, max; the SSH p99 as a
               ratio of telnet's)
  first screen from the WebSocket's opening (the upgrade answered) to the
               node's first prompt on it, OPENS calls, beside a telnet
               caller's connect to the same prompt

Run it on an optimised build (no sanitizers):

  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTARN_TESTS=OFF
  cmake --build build-bench -j8 --target tarn tarnd tarnsetup
  python3 bench/frontend/sshweb_bench.py build-bench [KEYS] [OPENS]"""

import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import frontend_bench as fb  # noqa: E402  (the system, the board, the percentiles)

KEYS = int(sys.argv[2]) if len(sys.argv) > 2 else 400
OPENS = int(sys.argv[3]) if len(sys.argv) > 3 else 30
PROMPT = b"Terminal Type:"
NAME = b"What is your full name"
SSH = ["ssh", "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-tt"]


class PtyClient:
    """A client program on a pseudo-terminal of 80x25, read as it writes."""

    def __init__(self, argv):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.environ["TERM"] = "ansi"
            os.execvp(argv[0], argv)
        self.data = b""

    def read_until(self, mark, timeout=30.0):
        deadline = time.monotonic() + timeout
        while mark not in self.data:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                raise TimeoutError("never saw %r after %r" % (mark, self.data[-200:]))
            self.data += os.read(self.master, 65536)

    def key_echo(self, key):
        """Seconds from writing key to its echo."""
        self.data = b""
        start = time.monotonic()
        os.write(self.master, key)
        while key not in self.data:
            select.select([self.master], [], [], 10)
            self.data += os.read(self.master, 65536)
        return time.monotonic() - start

    def close(self):
        try:
            os.kill(self.pid, 9)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.master)


def key_echoes(client, count):
    """count letters typed at the name prompt, each timed to its echo; the
    field is emptied with backspaces before it fills."""
    client.read_until(PROMPT)
    os.write(client.master, b"C\r")
    client.read_until(NAME)
    times = []
    while len(times) < count:
        for letter in b"abcdefghijklmnopqrst":
            times.append(client.key_echo(bytes([letter])))
        for _ in range(20):
            os.write(client.master, b"\b")
            time.sleep(0.002)
        time.sleep(0.05)
        client.data = b""
    return times[:count]


def figures(times):
    ms = [t * 1000.0 for t in times]
    return fb.percentile(ms, 50), fb.percentile(ms, 99), max(ms)


def web_first_screen(port, count, wait_free):
    import websocket
    times = []
    for _ in range(count):
        ws = websocket.create_connection("ws://127.0.0.1:%d/ws" % port, timeout=30)
        opened = time.monotonic()
        ws.send("size 80 25")
        seen = b""
        while PROMPT not in seen:
            seen += ws.recv_frame().data
        times.append(time.monotonic() - opened)
        ws.close()
        wait_free()
    return times


def telnet_first_screen(port, count, wait_free):
    times = []
    for _ in range(count):
        c = fb.Caller(port)
        c.wait_for([PROMPT])
        times.append(c.first[PROMPT] - c.start)
        c.close()
        wait_free()
    return times


def main():
    for p in (fb.TARN, fb.TARND, fb.TARNSETUP):
        if not os.path.exists(p):
            sys.exit("missing %s: build it first (see the top of this file)" % p)
    tmp = tempfile.mkdtemp(prefix="tarn-sshweb-bench-")
    root = os.path.join(tmp, "demo")
    telnet, ssh, web = fb.free_port(), fb.free_port(), fb.free_port()
    daemon = None
    try:
        fb.make_system(root, 2, frontend_port=telnet)
        path = os.path.join(root, "system.toml")
        with open(path) as f:
            text = f.read()
        text = re.sub(r'^Ssh = .*$', 'Ssh = "127.0.0.1:%d"' % ssh, text, flags=re.M)
        text = re.sub(r'^Web = .*$', 'Web = "127.0.0.1:%d"' % web, text, flags=re.M)
        with open(path, "w") as f:
            f.write(text)
        r = subprocess.run([fb.TARNSETUP, "build", root], capture_output=True)
        assert r.returncode == 0, r.stderr.decode()
        log = os.path.join(root, "TARND.LOG")
        daemon = subprocess.Popen([fb.TARND, root], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, env=dict(os.environ, TARN=fb.TARN))

        def read_log():
            try:
                with open(log) as f:
                    return f.read()
            except OSError:
                return ""

        deadline = time.time() + 30
        while "running nodes" not in read_log() and time.time() < deadline:
            time.sleep(0.05)

        def wait_free():
            ended = read_log().count(": exit 0")
            started = read_log().count(": started for")
            while ended < started:
                time.sleep(0.01)
                ended = read_log().count(": exit 0")

        results = {}
        for kind, argv in (("telnet", ["telnet", "127.0.0.1", str(telnet)]),
                           ("ssh", SSH + ["-p", str(ssh), "guest@127.0.0.1"])):
            client = PtyClient(argv)
            try:
                results[kind] = figures(key_echoes(client, KEYS))
            finally:
                client.close()
            wait_free()
        print("key echo over %d keys at the name prompt (ms)        p50     p99     max" % KEYS)
        for kind in ("telnet", "ssh"):
            print("  %-8s                                       %7.2f %7.2f %7.2f" % ((kind,) + results[kind]))
        print("  ssh p99 / telnet p99 (reference, same run): %.2fx (target: within 2x)"
              % (results["ssh"][1] / results["telnet"][1]))

        tel = figures(telnet_first_screen(telnet, OPENS, wait_free))
        webf = figures(web_first_screen(web, OPENS, wait_free))
        print("first screen over %d calls (ms)                       p50     p99     max" % OPENS)
        print("  telnet, connect to prompt (reference)        %7.2f %7.2f %7.2f" % tel)
        print("  web, WebSocket open to prompt                %7.2f %7.2f %7.2f" % webf)
        print("  web p99 / telnet p99: %.2fx; web p99 against the 300 ms target: %s"
              % (webf[1] / tel[1], "within" if webf[1] <= 300 else "OVER"))
    finally:
        if daemon:
            daemon.terminate()
            try:
                daemon.wait(40)
            except subprocess.TimeoutExpired:
                daemon.kill()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
