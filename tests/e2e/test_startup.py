"""Start-up of the node program: the configuration checks, the data files,
the caller log held by one node, and the exit codes."""

import fcntl
import os
import unittest

import tarnlib


class StartUp(unittest.TestCase):
    def setUp(self):
        self.system = tarnlib.System()

    def tearDown(self):
        self.system.close()

    def test_configuration_problems_stop_with_code_3(self):
        cases = [
            (None, {}, "TARN.DAT Missing"),
            ("2.08", {}, "Wrong Version of TARN.DAT"),
            ("2.09", {"IdleLimit": "soon"}, "IdleLimit"),
            ("2.09", {"NodeNumber": 120}, "NodeNumber"),
        ]
        for version, values, message in cases:
            with self.subTest(message=message):
                d = self.system.node_dir(1)
                path = os.path.join(d, "TARN.DAT")
                if os.path.exists(path):
                    os.remove(path)
                if version is not None:
                    self.system.node_config(1, version=version, **values)
                r = tarnlib.run("tarn", cwd=d)
                self.assertEqual(3, r.returncode)
                self.assertIn(message, r.stderr.decode())
                with open(os.path.join(d, "TARN.ERR")) as f:
                    self.assertIn(message, f.read().splitlines()[-1])

    def test_fresh_data_directory_and_fatal_exit(self):
        # tarn 2400 on a node without a port: the files are opened first,
        # then "No COM Port has been Specified" ends the run with code 3.
        d = self.system.node_config(1, NoModem=True)
        r = tarnlib.run("tarn", ["2400"], cwd=d)
        self.assertEqual(3, r.returncode)
        for name in ("CALLER1", "USERS.DAT", "NODECHAT.DAT", "FILES.DAT"):
            self.assertEqual(b"", self.system.read("data", name), name)
        nodes = self.system.read("data", "NODEINFO.DAT")
        self.assertEqual(7227, len(nodes))
        self.assertEqual(0, nodes[0], "the exit resets the own record")
        self.assertTrue(os.path.exists(os.path.join(d, "SCRATCH.FIL")))
        with open(os.path.join(d, "TARN.ERR")) as f:
            lines = f.read().splitlines()
        self.assertEqual(1, len(lines))
        self.assertRegex(lines[0], r"^Fatal Error \(\d\d/\d\d/\d\d, \d\d:\d\d:\d\d\): "
                                   r"No COM Port has been Specified$")

    def test_second_node_on_the_same_caller_log_is_refused(self):
        d1 = self.system.node_config(1)
        d2 = self.system.node_config(2, CallerLogPath="../data/CALLER1")
        # Node 1 holds its caller log as the node program does: open for
        # writing, others may read but not write.
        os.makedirs(self.system.data, exist_ok=True)
        fd = os.open(os.path.join(self.system.data, "CALLER1"), os.O_RDWR | os.O_CREAT, 0o666)
        try:
            fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, 1 << 62)
            r = tarnlib.run("tarn", ["2400"], cwd=d2)
        finally:
            os.close(fd)
        self.assertEqual(3, r.returncode)
        with open(os.path.join(d2, "TARN.ERR")) as f:
            lines = f.read().splitlines()
        self.assertEqual(1, len(lines))
        self.assertTrue(lines[0].endswith("): Cannot Open Caller File"), lines[0])
        self.assertFalse(os.path.exists(os.path.join(d1, "TARN.ERR")))


if __name__ == "__main__":
    unittest.main()
