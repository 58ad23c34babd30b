"""The node program's argument table and exit codes, through the real
binary: what each argument starts, and how each kind of run ends."""

import os
import unittest

import tarnlib


class Arguments(unittest.TestCase):
    def setUp(self):
        self.system = tarnlib.System()

    def tearDown(self):
        self.system.close()

    def waiting_node(self, args, **values):
        """Start node 1 with args; returns the process once its own record
        shows it waiting for calls ('m')."""
        d = self.system.node_config(1, NodeCheckInterval=1, **values)
        p = tarnlib.start("tarn", args, cwd=d)
        waiting = tarnlib.wait_for(
            lambda: self.system.exists("data", "NODEINFO.DAT")
            and tarnlib.node_record(self.system.data, 1)[0:1] == b"m", timeout=20)
        if not waiting:
            p.kill()
            p.wait()
        self.assertTrue(waiting, "node 1 never showed 'Waiting for Calls'")
        return p

    def test_no_argument_zero_negative_and_text_wait_for_a_call(self):
        # A waiting node stops with code 4 when another node asks it to.
        for args in ([], ["0"], ["abc"]):
            with self.subTest(args=args):
                p = self.waiting_node(args)
                tarnlib.set_drop_to_dos(self.system.data, 1)
                self.assertEqual(4, p.wait(timeout=20))
                self.assertEqual(0, tarnlib.node_record(self.system.data, 1)[0],
                                 "the exit resets the own record")

    def test_a_waiting_node_leaves_for_a_due_event(self):
        # Event 2 at midnight has not run today on a new node file: the
        # waiting node leaves for it at once with code 5.
        d = self.system.node_config(1, Event2On=True, Event2Time="00:00")
        r = tarnlib.run("tarn", [], cwd=d, timeout=60)
        self.assertEqual(5, r.returncode, r.stderr.decode())
        record = tarnlib.node_record(self.system.data, 1)
        self.assertEqual(b"00:00", record[13:18])
        self.assertEqual(2, record[69])
        log = self.system.read("data", "CALLER1").decode()
        self.assertIn("   Event # 2 Running", log)

    def test_a_letter_l_or_s_starts_a_local_logon(self):
        # Nobody types at the local keyboard: the terminal-type question
        # times out and the call ends normally (code 0); a waiting node
        # would never end by itself.
        for arg in ("l", "Local", "S"):
            with self.subTest(arg=arg):
                d = self.system.node_config(1, IdleLimit=1)
                r = tarnlib.run("tarn", [arg], cwd=d, timeout=60)
                self.assertEqual(0, r.returncode, r.stderr.decode())
                self.assertFalse(os.path.exists(os.path.join(d, "TARN.ERR")))

    def test_a_speed_on_a_node_without_a_port_is_fatal(self):
        d = self.system.node_config(1, NoModem=True)
        r = tarnlib.run("tarn", ["2400"], cwd=d)
        self.assertEqual(3, r.returncode)
        with open(os.path.join(d, "TARN.ERR")) as f:
            self.assertIn("No COM Port has been Specified", f.read())

    def test_second_node_on_a_running_nodes_caller_log(self):
        # Node 1 waits for calls holding its caller log; node 2, configured
        # with the same log, is refused and leaves one line in TARN.ERR.
        p = self.waiting_node([])
        try:
            d2 = self.system.node_config(2, CallerLogPath="../data/CALLER1")
            r = tarnlib.run("tarn", ["2400"], cwd=d2)
            self.assertEqual(3, r.returncode)
            with open(os.path.join(d2, "TARN.ERR")) as f:
                lines = f.read().splitlines()
            self.assertEqual(1, len(lines))
            self.assertTrue(lines[0].endswith("): Cannot Open Caller File"), lines[0])
            self.assertEqual(b"m", tarnlib.node_record(self.system.data, 1)[0:1])
        finally:
            tarnlib.set_drop_to_dos(self.system.data, 1)
            self.assertEqual(4, p.wait(timeout=20))


if __name__ == "__main__":
    unittest.main()
