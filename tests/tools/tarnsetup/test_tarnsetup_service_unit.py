"""The systemd unit tarnsetup writes for the front end: it runs this
build's tarnd on the system's own directory, stops it with SIGTERM and
restarts it on failure, whatever characters the directory's path holds;
systemd-analyze, where it is installed, finds nothing wrong with it."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import tarnlib  # noqa: E402


def unit_lines(text):
    """The unit's settings as (section, key) -> [values], comments left out."""
    section, out = None, {}
    for line in text.splitlines():
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            section = line.strip("[]")
            continue
        key, _, value = line.partition("=")
        out.setdefault((section, key), []).append(value)
    return out


def command_words(value):
    """A command line as systemd reads it: words split at blanks, double
    quotes around a word, backslash escapes, %% and $$ for % and $."""
    words, word, quoted, i, started = [], "", False, 0, False
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value):
            word += value[i + 1]
            i += 2
            started = True
            continue
        if c == '"':
            quoted = not quoted
            started = True
        elif c == " " and not quoted:
            if started:
                words.append(word)
            word, started = "", False
        elif c in "%$" and value[i + 1:i + 2] == c:
            word += c
            i += 1
            started = True
        else:
            word += c
            started = True
        i += 1
    if started:
        words.append(word)
    return words


DIRECTORIES = ("board", "the board 100% $HOME")


class ServiceUnit(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tarn-unit-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def make(self, name):
        """A system made by tarnsetup init in a directory of that name; its
        root and its unit file."""
        root = os.path.join(self.tmp, name)
        r = tarnlib.tarnsetup("init", root)
        self.assertEqual(0, r.returncode, r.stderr.decode())
        return os.path.realpath(root), os.path.join(root, "tarnd.service")

    def test_the_unit_runs_this_boards_front_end(self):
        for name in DIRECTORIES:
            with self.subTest(directory=name):
                root, unit = self.make(name)
                with open(unit) as f:
                    settings = unit_lines(f.read())
                start = command_words(settings[("Service", "ExecStart")][0])
                self.assertEqual([os.path.realpath(tarnlib.program("tarnd")), root], start)
                self.assertEqual([root], [v.replace("%%", "%") for v in settings[("Service", "WorkingDirectory")]])
                env = command_words(settings[("Service", "Environment")][0])
                self.assertEqual(["TARN=" + os.path.realpath(tarnlib.program("tarn"))], env)
                for key, value in ((("Service", "Type"), "simple"), (("Service", "KillSignal"), "SIGTERM"),
                                   (("Service", "Restart"), "on-failure"),
                                   (("Install", "WantedBy"), "multi-user.target")):
                    self.assertEqual([value], settings[key], key)
                # Longer than tarnd's own wait for the nodes to end their calls.
                self.assertGreater(int(settings[("Service", "TimeoutStopSec")][0]), 30)

    def test_systemd_analyze_finds_nothing_wrong(self):
        analyze = shutil.which("systemd-analyze")
        if not analyze:
            self.skipTest("systemd-analyze is not installed (package systemd); the unit's settings are "
                          "still checked by the other test")
        for name in DIRECTORIES:
            with self.subTest(directory=name):
                _, unit = self.make(name)
                v = subprocess.run([analyze, "verify", unit], capture_output=True, timeout=60)
                self.assertEqual(0, v.returncode, v.stderr.decode() + v.stdout.decode())
                self.assertEqual(b"", v.stderr.strip())


if __name__ == "__main__":
    unittest.main()
