"""The web terminal through the front end: tarnd's page in Debian's
headless Chromium, driven over its DevTools protocol, and bad WebSocket
clients beside it.

- The page loads (the page and its script, nothing else: any other path
  is a 404; over HTTPS when a certificate is configured), a new caller registers through xterm.js's keyboard and
  reaches the command prompt; a screenshot of the menu is kept in the
  build directory (web-menu.png).
- A WebSocket client that sends garbage frames, one that never finishes
  its upgrade and one that never reads are dropped or held without harm:
  the next caller still gets in, and tarnd holds a bounded share of what
  the never-reading one is sent.  A page load given up midway holds up
  no fetch that comes while tarnd still sends it.
- A thousand half-open connections over the telnet, SSH and web ports
  cost a caller nothing: tarnd lifts its limit of open files, and when
  out of descriptors all the same it rests rather than spins."""

import base64
import json
import os
import re
import resource
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.request

import tarnlib

CHROMIUM = shutil.which("chromium")

REGISTRATION = [
    ("Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ", "C\r"),
    ("What is your full name (first and last)? ", "web caller\r"),
    ("WEB CALLER, is this your full name? ", "Y\r"),
    ("Would you like to register? ", "\r"),
    ("Enter Your New Password? ", "Browser2024\r"),
    ("Re-Enter for Verification? ", "Browser2024\r"),
    ("Enter Your Data Phone #? ", "555-0100\r"),
    ("Enter Your Voice Phone #? ", "555-0199\r"),
    ("Enter Your City/State? ", "Mountain View, CA\r"),
    ("Enter Your Birth Date (MM/DD/YY)? ", "010190\r"),
    ("Page Length: (15-255), (0=Continuous)? ", "\r"),
    ("Use Full Screen Editor: (Y)es, (N)o, (A)sk? ", "\r"),
    ("Clear the Screen Before Each Message? ", "\r"),
    ("Default Transfer Protocol, (Enter)=no default? ", "\r"),
]
PAUSE = "Press (Any Key) To Continue"
PROMPT = "Conference Command? "


class Browser:
    """Headless Chromium with a fresh profile, and one page of it driven
    over the DevTools protocol (the browser's WebSocket, flat sessions)."""

    def __init__(self):
        import websocket
        self.profile = tempfile.mkdtemp(prefix="tarn-chromium-")
        argv = [CHROMIUM, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0", "--window-size=1024,768",
                "about:blank"]
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        url = None
        deadline = time.time() + 30
        while url is None and time.time() < deadline:
            line = self.process.stderr.readline()
            if not line:
                break
            m = re.search(r"DevTools listening on (ws://\S+)", line)
            if m:
                url = m.group(1)
        assert url, "chromium did not start"
        self.ws = websocket.create_connection(url, timeout=30)
        self.next_id = 0
        self.events = []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.call("Network.enable")
        self.call("Page.enable")

    def call(self, method, session=True, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and hasattr(self, "session"):
            message["sessionId"] = self.session
        self.ws.send(json.dumps(message))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise AssertionError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def pump(self, seconds=0.05):
        """Take the events that came meanwhile."""
        self.ws.settimeout(seconds)
        try:
            while True:
                self.events.append(json.loads(self.ws.recv()))
        except Exception:
            pass
        finally:
            self.ws.settimeout(30)

    def received(self):
        """Everything the page's WebSocket received, as bytes."""
        self.pump()
        data = b""
        for e in self.events:
            if e.get("method") == "Network.webSocketFrameReceived":
                r = e["params"]["response"]
                data += base64.b64decode(r["payloadData"]) if r["opcode"] == 2 else r["payloadData"].encode()
        return data

    def plain(self):
        return tarnlib.ANSI.sub(b"", self.received()).decode("utf-8", "replace")

    def evaluate(self, expression):
        return self.call("Runtime.evaluate", expression=expression, returnByValue=True)["result"].get("value")

    def type(self, text):
        """Keys as a caller types them into the terminal."""
        for ch in text:
            if ch == "\r":
                self.call("Input.dispatchKeyEvent", type="keyDown", key="Enter", code="Enter",
                          windowsVirtualKeyCode=13, text="\r")
                self.call("Input.dispatchKeyEvent", type="keyUp", key="Enter", code="Enter",
                          windowsVirtualKeyCode=13)
            else:
                self.call("Input.insertText", text=ch)

    def screen(self):
        """The rows the terminal shows now."""
        return self.evaluate("(function(){var b=tarnTerminal.buffer.active,r=[];"
                             "for(var i=0;i<tarnTerminal.rows;i++){var l=b.getLine(b.viewportY+i);"
                             "r.push(l?l.translateToString(true):'')}return r.join('\\n')})()") or ""

    def expect(self, text, after=0, timeout=30.0):
        if not tarnlib.wait_for(lambda: self.plain().find(text, after) >= 0, timeout):
            raise AssertionError("never saw %r; the screen:\n%s" % (text, self.screen()))
        return self.plain().find(text, after) + len(text)

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        self.process.kill()
        self.process.wait()
        self.process.stderr.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Web(tarnlib.FrontEndCase):
    def setUp(self):
        super().setUp()
        self.web_port = tarnlib.free_port()

    def build_web(self, frontend=""):
        self.build(frontend='Web = "127.0.0.1:%d"\n' % self.web_port + frontend)

    def url(self, path="/"):
        return "http://127.0.0.1:%d%s" % (self.web_port, path)

    def status(self, path):
        try:
            return urllib.request.urlopen(self.url(path), timeout=10).status
        except urllib.error.HTTPError as e:
            return e.code

    def websocket(self, **kw):
        import websocket
        ws = websocket.create_connection(self.url("/ws").replace("http", "ws"), **kw)
        ws.send("size 80 25")
        return ws

    def assert_a_caller_gets_in(self, timeout=30):
        """A WebSocket caller reaches the node's first question in time."""
        ws = self.websocket(timeout=10)
        seen = b""
        deadline = time.time() + timeout
        while b"Terminal Type:" not in tarnlib.ANSI.sub(b"", seen) and time.time() < deadline:
            seen += ws.recv_frame().data
        self.assertIn(b"Terminal Type:", tarnlib.ANSI.sub(b"", seen))
        ws.close()
        self.assertIsNone(self.daemon.poll(), "tarnd died")

    @unittest.skipUnless(CHROMIUM, "chromium is not installed")
    def test_a_new_caller_registers_in_the_browser(self):
        self.build_web()
        self.start()
        paths = {"/": 200, "/tarnweb.js": 200, "/ws": 404, "/index.html": 404, "/../system.toml": 404,
                 "/node_modules/@xterm/xterm/lib/xterm.js": 404}
        for path, code in paths.items():
            with self.subTest(path=path):
                self.assertEqual(code, self.status(path))
        browser = Browser()
        self.addCleanup(browser.close)
        browser.call("Page.navigate", url=self.url())
        at = 0
        for prompt, answer in REGISTRATION:
            at = browser.expect(prompt, at)
            browser.type(answer)
        # The pages after the registration (a note, the news) wait for a key.
        while True:
            tarnlib.wait_for(lambda: PROMPT in browser.plain()[at:] or PAUSE in browser.plain()[at:], 30)
            if PROMPT in browser.plain()[at:]:
                break
            at = browser.expect(PAUSE, at)
            browser.type(" ")
        self.assertTrue(tarnlib.wait_for(lambda: PROMPT.strip() in browser.screen(), 10), browser.screen())
        shot = browser.call("Page.captureScreenshot", format="png")["data"]
        path = os.path.join(tarnlib.BUILD, "web-menu.png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot))
        self.assertRegex(self.log(), r'127\.0\.0\.1: web terminal "xterm" \d+x\d+, charset utf8')
        self.assertIn("connect on web, node 1", self.log())
        browser.type("G\r")
        self.assertTrue(tarnlib.wait_for(lambda: browser.evaluate("window.tarnClosed === true"), 30))
        self.assertTrue(tarnlib.wait_for(lambda: "node 1: exit 0" in self.log(), timeout=10), self.log())
        self.assertIn("Caller Address: 127.0.0.1 (web)", self.demo.log())

    def test_with_a_certificate_the_page_comes_over_https(self):
        tls = self.demo.path("tls")
        os.makedirs(tls)
        r = subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                            "-nodes", "-subj", "/CN=localhost", "-days", "1", "-keyout", os.path.join(tls, "key.pem"),
                            "-out", os.path.join(tls, "cert.pem")], capture_output=True)
        self.assertEqual(0, r.returncode, r.stderr)
        self.build_web('WebCertificate = "tls/cert.pem"\nWebKey = "tls/key.pem"\n')
        self.start()
        import ssl
        context = ssl.create_default_context(cafile=os.path.join(tls, "cert.pem"))
        context.check_hostname = False
        page = urllib.request.urlopen(self.url().replace("http:", "https:"), context=context, timeout=10)
        self.assertEqual(200, page.status)
        self.assertIn(b"/tarnweb.js", page.read())

    def test_bad_websocket_clients_cost_the_next_caller_nothing(self):
        self.build_web("ConnectionsPerAddress = 40\nConnectsPerMinute = 100\n")
        self.start()
        upgrade = ("GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n").encode()
        garbage = (os.urandom(4096),                                   # frames that are no frames
                   b"\x82\xff" + b"\x7f" * 8 + b"x" * 100,             # a frame said to be 2^63 bytes
                   b"\x02\x81\x00\x00\x00\x00x" * 64,                  # unmasked fragments without end
                   b"\x8f\x80\x00\x00\x00\x00")                        # a reserved opcode
        for data in garbage:
            with socket.create_connection(("127.0.0.1", self.web_port)) as s:
                s.settimeout(10)
                s.sendall(upgrade)
                self.assertIn(b"101", s.recv(4096))
                try:
                    s.sendall(data)
                    while s.recv(4096):
                        pass
                except (ConnectionResetError, BrokenPipeError, socket.timeout):
                    pass
        half = [socket.create_connection(("127.0.0.1", self.web_port)) for _ in range(20)]
        for s in half:
            s.sendall(b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\n")  # and never the rest
        try:
            self.assertEqual(200, self.status("/"))
            self.assert_a_caller_gets_in()
        finally:
            for s in half:
                s.close()


    def test_a_page_load_given_up_midway_costs_the_next_fetch_nothing(self):
        # The script asked for and the connection dropped after its first
        # piece, while tarnd still sends: the fetch that follows at once is
        # answered at once, whenever during the drop it came.
        self.build_web("ConnectionsPerAddress = 40\nConnectsPerMinute = 1000\n")
        self.start()
        for round in range(200):
            with socket.create_connection(("127.0.0.1", self.web_port), timeout=10) as s:
                s.sendall(b"GET /tarnweb.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                self.assertIn(b"200", s.recv(4096))
            with socket.create_connection(("127.0.0.1", self.web_port), timeout=5) as s:
                s.sendall(b"GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                try:
                    self.assertIn(b"404", s.recv(4096), "round %d" % round)
                except socket.timeout:
                    self.fail("round %d: no answer in 5 seconds" % round)

    def test_a_browser_that_never_reads_costs_the_others_nothing(self):
        # Five seconds of wrong answers to the first question, each asked
        # again, from a browser that reads none of it: tarnd holds a bounded
        # share of the output and stops taking his keys, and the next caller
        # still gets in at once.
        import websocket
        self.build_web()
        self.start()
        before = vm_rss_kb(self.daemon.pid)
        stuck = self.websocket(timeout=10, sockopt=((socket.SOL_SOCKET, socket.SO_RCVBUF, 4096),))
        self.addCleanup(stuck.close)
        stuck.sock.settimeout(0.2)
        keys, deadline, blocked = 0, time.time() + 5, False
        while time.time() < deadline:
            try:
                stuck.send_binary(b"X\b" * 512)
                keys += 1024
            except (socket.timeout, websocket.WebSocketTimeoutException):
                blocked = True
                break
        self.assertTrue(blocked, "tarnd took %d keys from a caller who reads nothing" % keys)
        self.assert_a_caller_gets_in(timeout=5)
        grown = vm_rss_kb(self.daemon.pid) - before
        self.assertLess(grown, 64 * 1024, "tarnd grew by %d KB" % grown)

    def half_open_flood(self, soft, hard):
        """tarnd under a limit of open files; a thousand connections from
        as many addresses over the telnet, SSH and web ports that never
        finish their openings, while a caller logs on; then another
        caller (told the board is busy: a telnet opening holds node 2).
        Returns tarnd's log."""
        own = resource.getrlimit(resource.RLIMIT_NOFILE)
        if own[1] < 1200:
            self.skipTest("no room for 1,000 connections")
        self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, own)
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(own[1], 4096), own[1]))
        self.build(ssh=True, frontend='Web = "127.0.0.1:%d"\n' % self.web_port)
        self.start(preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard or own[1])))
        caller = tarnlib.Terminal(["telnet", "127.0.0.1", str(self.port)])
        self.callers.append(caller)
        caller.expect("Terminal Type: ")
        openings = ((self.port, b""), (self.ssh_port, b"SSH-2.0-half\r\n"),
                    (self.web_port, b"GET /ws HTTP/1.1\r\nHost: 127.0.0.1\r\n"))
        half = []
        self.addCleanup(lambda: [s.close() for s in half])
        for i in range(1000):
            port, opening = openings[i % 3]
            s = socket.socket()
            half.append(s)
            s.bind(("127.1.%d.%d" % (i // 200, i % 200 + 1), 0))
            s.settimeout(10)
            s.connect(("127.0.0.1", port))
            if opening:
                s.sendall(opening)
        tarnlib.log_on_sysop(caller)
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            seen = b""
            while b"busy" not in seen:
                got = s.recv(4096)
                self.assertTrue(got, seen)
                seen += got
        self.assertIsNone(self.daemon.poll(), "tarnd died")
        return self.log()

    def test_a_thousand_half_open_connections_cost_a_caller_nothing(self):
        # The usual soft limit of 1,024 (here 512): tarnd lifts it and
        # takes them all.
        log = self.half_open_flood(512, None)
        self.assertNotIn("accept:", log)
        self.assertNotIn("out of descriptors", log)

    def test_out_of_descriptors_tarnd_rests_and_serves_its_callers(self):
        # A hard limit of 512: the connections tarnd cannot take wait in the
        # queue while it rests (one line in its log), and the callers it
        # has go on.
        log = self.half_open_flood(512, 512)
        self.assertIn("out of descriptors", log)
        self.assertNotIn("listener 127.0.0.1:%d: accept:" % self.ssh_port, log)


def vm_rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


if __name__ == "__main__":
    unittest.main()
