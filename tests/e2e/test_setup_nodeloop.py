"""scripts/node-loop.sh, the batch procedure of one node, driven by a
stand-in node program that ends with a given sequence of exit codes: what
the loop runs after each code, its log line per restart, and when it
stops."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import tarnlib

LOOP = os.path.join(tarnlib.SOURCE, "scripts", "node-loop.sh")

# The stand-in: takes the next exit code from CODES (one per line), notes
# its arguments, and ends with that code.
FAKE_TARN = """#!/bin/sh
echo "run $*" >> RUNS
code=$(head -n 1 CODES)
sed -i 1d CODES
exit "${code:-4}"
"""


class NodeLoop(unittest.TestCase):
    def setUp(self):
        self.node = tempfile.mkdtemp(prefix="tarn-loop-")
        self.fake = os.path.join(self.node, "fake-tarn")
        with open(self.fake, "w") as f:
            f.write(FAKE_TARN)
        os.chmod(self.fake, 0o755)
        with open(os.path.join(self.node, "TARN.DAT"), "w") as f:
            f.write('Version = "2.09"\nNodeNumber = 7                   # 1-99\n')

    def tearDown(self):
        shutil.rmtree(self.node, ignore_errors=True)

    def write(self, name, text, mode=0o644):
        path = os.path.join(self.node, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        os.chmod(path, mode)

    def read(self, name):
        path = os.path.join(self.node, name)
        if not os.path.exists(path):
            return ""
        with open(path) as f:
            return f.read()

    def loop(self, codes, *args):
        self.write("CODES", "".join("%d\n" % c for c in codes))
        env = dict(os.environ, TARN=self.fake, TARN_BACKOFF="0")
        return subprocess.run(["sh", LOOP, self.node] + list(args), env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)

    def log(self):
        return self.read("NODELOOP.LOG").splitlines()

    def test_each_exit_code_and_its_log_line(self):
        for n in (1, 2, 3):
            self.write("EVENT%d.SH" % n, "echo event %d >> DONE\n" % n, 0o755)
        # RUNDOOR.BAT as the node writes it: CR LF lines, CONVERT first,
        # found in the node directory.
        self.write("CONVERT", "#!/bin/sh\necho \"convert $1\" >> DONE\n", 0o755)
        self.write("RUNDOOR.BAT", "CONVERT DOORSYS\r\necho door >> DONE\r\n")
        r = self.loop([0, 1, 2, 5, 6, 3, 139, 4], "L")
        self.assertEqual(0, r.returncode, r.stderr.decode())
        self.assertEqual(["event 1", "convert DOORSYS", "door", "event 2", "event 3"],
                         self.read("DONE").splitlines())
        # The argument goes to the first run only.
        self.assertEqual(["run L"] + ["run "] * 7, self.read("RUNS").splitlines())
        want = [
            "exit 0, the call ended; starting again",
            "exit 1, daily event 1 is due; running EVENT1.SH, then starting again",
            "exit 2, a door; running RUNDOOR.BAT, then starting again",
            "exit 5, daily event 2 is due; running EVENT2.SH, then starting again",
            "exit 6, daily event 3 is due; running EVENT3.SH, then starting again",
            "exit 3, fatal error (see TARN.ERR); starting again in 0 seconds",
            "exit 139, the node program failed; starting again in 0 seconds",
            "exit 4, the node was asked to stop; the loop ends",
        ]
        lines = self.log()
        self.assertEqual(len(want), len(lines), lines)
        for line, text in zip(lines, want):
            self.assertRegex(line, r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node 7: " + re.escape(text) + "$")
        # The same lines reach standard error.
        self.assertEqual(len(want), r.stderr.decode().count("node-loop: "))

    def test_missing_scripts_are_logged_and_the_loop_goes_on(self):
        r = self.loop([1, 2, 4])
        self.assertEqual(0, r.returncode)
        lines = self.log()
        self.assertIn("EVENT1.SH is missing; nothing to run", lines[1])
        self.assertIn("RUNDOOR.BAT is missing; nothing to run", lines[3])
        self.assertIn("exit 4", lines[-1])

    def test_failures_back_off_longer_each_time(self):
        self.write("CODES", "3\n3\n3\n0\n3\n4\n")
        env = dict(os.environ, TARN=self.fake, TARN_BACKOFF="1", TARN_BACKOFF_MAX="2")
        # A stand-in sleep notes the waits instead of waiting.
        bin_dir = os.path.join(self.node, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "sleep"), "w") as f:
            f.write("#!/bin/sh\necho \"$1\" >> %s\n" % os.path.join(self.node, "SLEPT"))
        os.chmod(os.path.join(bin_dir, "sleep"), 0o755)
        env["PATH"] = bin_dir + ":" + env["PATH"]
        r = subprocess.run(["sh", LOOP, self.node], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(0, r.returncode, r.stderr.decode())
        # 1, 2, then the cap of 2; a good run starts over at 1.
        self.assertEqual(["1", "2", "2", "1"], self.read("SLEPT").splitlines())

    def test_a_node_program_that_cannot_run_ends_the_loop(self):
        env = dict(os.environ, TARN=os.path.join(self.node, "no-such-tarn"))
        r = subprocess.run(["sh", LOOP, self.node], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(1, r.returncode)
        self.assertIn("cannot run the node program", self.log()[-1])

    def test_started_from_the_project_root_with_relative_paths(self):
        # sh scripts/node-loop.sh demo/node1, as printed: the script's own
        # folder and a relative TARN are found although the loop changes
        # into the node directory.
        project = os.path.join(self.node, "project")
        os.makedirs(os.path.join(project, "scripts"))
        shutil.copy(LOOP, os.path.join(project, "scripts"))
        os.makedirs(os.path.join(project, "build", "src", "node"))
        shutil.copy(self.fake, os.path.join(project, "build", "src", "node", "tarn"))
        node = os.path.join(project, "demo", "node1")
        shutil.copytree(self.node, node, ignore=shutil.ignore_patterns("project"))
        for tarn in (None, "build/src/node/tarn"):
            with open(os.path.join(node, "CODES"), "w") as f:
                f.write("0\n4\n")
            env = dict(os.environ, TARN_BACKOFF="0")
            env.pop("TARN", None)
            if tarn:
                env["TARN"] = tarn
            r = subprocess.run(["sh", "scripts/node-loop.sh", "demo/node1"], cwd=project, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
            self.assertEqual(0, r.returncode, "%s: %s" % (tarn, r.stderr.decode()))
            self.assertIn("exit 4, the node was asked to stop", r.stderr.decode(), tarn)

    def test_bad_node_directory(self):
        r = subprocess.run(["sh", LOOP, os.path.join(self.node, "missing")], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(2, r.returncode)
        self.assertIn("cannot enter", r.stderr.decode())


if __name__ == "__main__":
    unittest.main()
