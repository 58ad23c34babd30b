"""Nobody is locked out by a ghost: a stranger who types a caller's name
and waits at the password prompt, and a node killed (SIGKILL) with the
caller on line, keep him from logging on nowhere; the who's-on-line list
no longer shows the killed node's caller."""

import os
import subprocess
import unittest

import tarnlib
import test_logon

PROMPT = test_logon.PROMPT


class NobodyLockedOut(test_logon.TwoNodes):
    def test_a_stranger_at_the_password_and_a_killed_node_lock_nobody_out(self):
        open(os.path.join(self.system.data, "USERS.DAT"), "wb").close()
        r = subprocess.run([tarnlib.program("tarnsetup"), "user", self.system.root, "john smith", "--level", "10",
                            "--password-stdin"], input=b"Secret7\n", capture_output=True, timeout=60)
        self.assertEqual(0, r.returncode, r.stdout + r.stderr)

        def reach_prompt(caller):
            self.log_on(caller, "John Smith", "secret7")
            caller.answer("Press (Any Key) To Continue", " ")
            caller.answer("Enter Your Birth Date (MM/DD/YY)? ", "031570\r")
            caller.expect(PROMPT)

        # 1. A stranger types John's name at node 2 and waits at the
        #    password prompt; John logs on at node 1 meanwhile.
        node2 = self.start_node(2)
        stranger = self.call(2)
        stranger.answer("Terminal Type: (N)on ANSI, (B)&W ANSI, (C)olor ANSI? ", "C\r")
        stranger.answer("What is your full name (first and last)? ", "john smith\r")
        stranger.expect("Enter Password (No Echo)? ")
        node1 = self.start_node(1)
        john = self.call(1)
        reach_prompt(john)

        # 2. Node 1 is killed with John on line: its record still names
        #    him, but nothing holds node 1's lock.
        node1.kill()
        node1.wait(10)
        self.assertIn(b"JOHN SMITH", tarnlib.node_record(self.system.data, 1))
        stranger.close()
        self.assertEqual(0, node2.wait(30))

        # 3. John calls node 2: he is not "on another node", and the
        #    who's-on-line list shows only himself.
        node2 = self.start_node(2)
        john = self.call(2)
        reach_prompt(john)
        self.assertNotIn(b"Logged Onto Another Node", john.plain())
        john.terminal.send(b"WHO\r")
        john.expect("Press (Any Key) To Continue")
        who = john.plain()[john.plain().rfind(b"WHO"):].replace(b"\r", b"")
        self.assertIn(b"\n2  Available for Chat", who)
        self.assertNotIn(b"\n1  ", who)
        john.terminal.send(b" ")
        john.expect(PROMPT)
        john.terminal.send(b"G\r")
        self.assertTrue(john.closed(), john.screen())
        self.assertEqual(0, node2.wait(30))


if __name__ == "__main__":
    unittest.main()
