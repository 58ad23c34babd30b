"""SSH callers through the front end, with OpenSSH's own client on a
pseudo-terminal: tarnd's SSH port, the host keys tarnsetup made, the node's
own logon behind it.

- A caller whose SSH user name is a known caller's finds it on the name
  prompt, still types his password, sees his window's size reach the
  node when he resizes it, sees WHO say he came by ssh (and, a sysop,
  from where), and logs off; the caller log and tarnd's log say he came
  by ssh.
- Three wrong passwords end the call, and tarnd counts them against the
  address as it does for telnet.
- A client that offers only what the board refuses (SHA-1 key exchange,
  CBC ciphers) is told so by its own client and gets nowhere; with
  SshOldClients it gets in.
- Garbage and a half-finished opening on the SSH port cost nothing: the
  next caller gets in."""

import os
import re
import socket
import subprocess
import time
import unittest

import tarnlib

SSH_OPTIONS = ["-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o", "ConnectTimeout=10"]


class Ssh(tarnlib.FrontEndCase):
    def ssh(self, user="guest", options=(), columns=80, lines=25):
        argv = ["ssh"] + SSH_OPTIONS + list(options) + ["-tt", "-p", str(self.ssh_port), "-l", user, "127.0.0.1"]
        t = tarnlib.Terminal(argv, columns=columns, lines=lines)
        self.callers.append(t)
        return t

    def window_file(self, node=1):
        try:
            with open(self.demo.path("node%d" % node, "WINDOW.SIZ")) as f:
                return f.read().strip()
        except OSError:
            return ""

    def test_a_known_caller_logs_on_resizes_and_logs_off(self):
        self.build(ssh=True)
        self.start()
        caller = self.ssh(user="ada_lovelace", columns=90, lines=30)
        at = caller.expect("Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ")
        caller.send(b"C\r")
        # His SSH user name fills the name prompt; the password is still asked.
        at = caller.expect("What is your full name (first and last)? ", at)
        self.assertTrue(caller.wait_for("ADA LOVELACE"), caller.text())
        caller.send(b"\r")
        at = caller.expect("Enter Password (No Echo)? ", at)
        self.assertEqual("90 30", self.window_file())
        caller.resize(120, 40)
        self.assertTrue(tarnlib.wait_for(lambda: self.window_file() == "120 40"), self.window_file())
        caller.send(tarnlib.SYSOP_PASSWORD.encode() + b"\r")
        at = tarnlib.finish_logon(caller, at)
        # WHO says how he came, and the sysop (he is one) from where.
        caller.send(b"WHO\r")
        at = caller.expect("Press (Any Key) To Continue", at)
        who = caller.plain()[caller.plain().rfind(b"WHO"):]
        self.assertRegex(who, rb"\n1  \S.* ADA LOVELACE +ssh\r\n   From: 127\.0\.0\.1\r\n")
        caller.send(b" ")
        caller.expect("Conference Command? ", at)
        caller.send(b"G\r")
        self.assertIsNotNone(caller.wait_exit(30), "the ssh client was not let go")
        self.assertTrue(tarnlib.wait_for(lambda: "node 1: exit 0" in self.log(), timeout=10), self.log())
        with open(self.demo.path("data", "NODECALL.DAT"), "rb") as f:
            self.assertEqual(bytes(72), f.read(72), "the call outlived its end")
        self.assertIn("Caller Address: 127.0.0.1 (ssh)", self.demo.log())
        self.assertIn("ADA LOVELACE", self.demo.log())
        self.assertRegex(self.log(), r'127\.0\.0\.1: connect on ssh, node 1')
        self.assertRegex(self.log(), r'127\.0\.0\.1: ssh terminal "xterm" 90x30, charset utf8')
        self.assertEqual("", self.window_file(), "the window file outlived the call")

    def test_three_wrong_passwords_end_the_call(self):
        self.build(ssh=True)
        self.start()
        caller = self.ssh(user="ada.lovelace")
        at = caller.expect("Terminal Type: ")
        caller.send(b"C\r")
        at = caller.expect("What is your full name (first and last)? ", at)
        caller.send(b"\r")
        for _ in range(3):
            at = caller.expect("Enter Password (No Echo)? ", at)
            caller.send(b"NOTIT\r")
            at = caller.expect("Wrong Password!", at)
        at = caller.expect("Leave a Message to the SysOp Regarding Password Failure? ", at)
        caller.send(b"N\r")
        caller.expect("Excessive Password Failures, Logging You Off!", at)
        self.assertIsNotNone(caller.wait_exit(30), "the ssh client was not let go")
        self.assertTrue(tarnlib.wait_for(lambda: "3 wrong password(s) from 127.0.0.1" in self.log(), 10), self.log())
        self.assertEqual(3, self.demo.log().count("Wrong Password!"))

    def test_only_refused_algorithms_get_a_clear_refusal(self):
        cases = (  # (client options, what OpenSSH says)
            (["-o", "KexAlgorithms=diffie-hellman-group14-sha1,diffie-hellman-group1-sha1"],
             "no matching key exchange method found"),
            (["-o", "Ciphers=aes128-cbc,3des-cbc"], "no matching cipher found"),
            (["-o", "Ciphers=aes128-ctr", "-o", "MACs=hmac-sha1,hmac-md5"], "no matching MAC found"),
            (["-o", "HostKeyAlgorithms=ssh-rsa"], "no matching host key type found"),
        )
        self.build(ssh=True)
        self.start()
        for options, said in cases:
            with self.subTest(options=options):
                r = subprocess.run(["ssh"] + SSH_OPTIONS + options + ["-p", str(self.ssh_port), "guest@127.0.0.1",
                                                                      "true"],
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
                self.assertEqual(255, r.returncode, r.stderr)
                self.assertIn(said, r.stderr)
        # The client may give up before tarnd has written the last refusal.
        refused = lambda: self.log().count("127.0.0.1: ssh: kex error")
        tarnlib.wait_for(lambda: refused() >= len(cases), timeout=10)
        self.assertNotIn("connect on ssh", self.log())
        self.assertEqual(len(cases), refused(), self.log())

    def test_old_clients_get_in_when_the_sysop_lets_them(self):
        self.build(ssh=True, frontend="SshOldClients = true\n")
        self.start()
        caller = self.ssh(options=["-o", "KexAlgorithms=diffie-hellman-group14-sha1", "-o", "Ciphers=aes128-cbc",
                                   "-o", "MACs=hmac-sha1", "-o", "HostKeyAlgorithms=+ssh-rsa"])
        caller.expect("Terminal Type: ")

    def test_garbage_and_half_openings_cost_the_next_caller_nothing(self):
        self.build(ssh=True, frontend="ConnectionsPerAddress = 40\nConnectsPerMinute = 100\n")
        self.start()
        bad = (b"GET / HTTP/1.0\r\n\r\n",                                  # not SSH at all
               b"SSH-2.0-x\r\n" + os.urandom(64 * 1024),                   # a version, then noise
               b"SSH-2.0-x\r\n" + b"\xff\xff\xff\xf0" + b"\0" * 4096,      # a packet said to be 4 GiB
               b"SSH-2.0-" + b"v" * 70000 + b"\r\n")                       # a version line without end
        for data in bad:
            with socket.create_connection(("127.0.0.1", self.ssh_port)) as s:
                s.settimeout(10)
                try:
                    s.sendall(data)
                    while s.recv(4096):
                        pass
                except (ConnectionResetError, BrokenPipeError, socket.timeout):
                    pass
        # Thirty openings that never go on hold no node.
        idle = [socket.create_connection(("127.0.0.1", self.ssh_port)) for _ in range(30)]
        try:
            caller = self.ssh()
            caller.expect("Terminal Type: ")
            self.assertIsNone(self.daemon.poll(), "tarnd died")
            self.assertIn("connect on ssh, node 1", self.log())
        finally:
            for s in idle:
                s.close()


if __name__ == "__main__":
    unittest.main()
