"""The sysop's screen on a real terminal: tarn L under tmux draws the
caller's window on rows 1-23 and the status lines in white on blue on rows
24-25; the function keys choose the status page; a terminal smaller than
80x25 is refused with exit code 3; the sysop's shell (Alt-J) prompts and gets
the keys the sysop typed ahead while the node set up its modem.

What tmux shows is read with capture-pane (characters and attributes) and
put through pyte to see each cell's colours."""

import os
import shlex
import shutil
import subprocess
import time
import unittest

import pyte

import tarnlib


def tmux(*args):
    return subprocess.run(["tmux", "-u"] + list(args), capture_output=True, text=True)


class TmuxNode:
    """tarn started in a detached tmux session of the given size."""

    def __init__(self, name, node_dir, args, columns=80, lines=25, env=None, stderr=None):
        self.name = name
        self.columns, self.lines = columns, lines
        # The terminal type of a tmux pane.  (It has no back-colour erase,
        # so every cell is written out and capture-pane shows its colours.)
        # env: more of the node's environment; stderr: a file for the node's
        # standard error instead of the pane.
        assignments = "".join("%s=%s " % (k, shlex.quote(v)) for k, v in (env or {}).items())
        redirect = " 2>%s" % shlex.quote(stderr) if stderr else ""
        command = "cd %s && TERM=tmux-256color %s%s %s%s; echo EXIT=$?; sleep 60" % (
            node_dir, assignments, tarnlib.program("tarn"), " ".join(args), redirect)
        tmux("kill-session", "-t", name)
        tmux("new-session", "-d", "-s", name, "-x", str(columns), "-y", str(lines), command)

    def screen(self):
        """The pane as a pyte screen (characters and colours)."""
        out = tmux("capture-pane", "-t", self.name, "-p", "-e", "-N").stdout
        screen = pyte.Screen(self.columns, self.lines)
        stream = pyte.Stream(screen)
        rows = out.split("\n")[:self.lines]
        stream.feed("\r\n".join(rows))
        return screen

    def row(self, screen, r):
        return "".join(screen.buffer[r][c].data for c in range(self.columns))

    def text(self):
        return tmux("capture-pane", "-t", self.name, "-p").stdout

    def wait_for(self, text, timeout=20):
        return tarnlib.wait_for(lambda: text in self.text(), timeout)

    def keys(self, *keys):
        tmux("send-keys", "-t", self.name, *keys)

    def close(self):
        tmux("kill-session", "-t", self.name)


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class SysopScreen(unittest.TestCase):
    def setUp(self):
        self.system = tarnlib.System()
        self.dir = self.system.node_config(1, SerialPort="none", NoModem=True, LocalConsole="terminal")
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()
        self.system.close()

    def node(self, name, args, **kw):
        s = TmuxNode("%s-%d" % (name, os.getpid()), self.dir, args, **kw)
        self.sessions.append(s)
        return s

    def test_local_logon_draws_the_window_and_the_status_lines(self):
        node = self.node("tarn-console", ["L"])
        self.assertTrue(node.wait_for("Change Status Lines"), node.text())
        screen = node.screen()
        self.assertIn("(F1)-(F7) Change Status Lines", node.row(screen, 23))
        self.assertIn("Tarnwick v2.09", node.row(screen, 23))
        self.assertTrue(node.row(screen, 24).startswith("Current Date: "), node.row(screen, 24))
        for r in (23, 24):
            for c in range(80):
                cell = screen.buffer[r][c]
                self.assertEqual("blue", cell.bg, "row %d column %d" % (r + 1, c + 1))
                if cell.data != " ":
                    self.assertEqual("white", cell.fg, "row %d column %d" % (r + 1, c + 1))
                    self.assertTrue(cell.bold, "row %d column %d" % (r + 1, c + 1))
        # The caller's window above them, on black.
        window = "\n".join(node.row(screen, r) for r in range(23))
        self.assertIn("Connection: Local", window)
        for r in range(23):
            for c in range(80):
                self.assertNotEqual("blue", screen.buffer[r][c].bg, "row %d column %d" % (r + 1, c + 1))

        # F2 chooses the second page.
        node.keys("F2")
        self.assertTrue(node.wait_for("Security Level: "), node.text())
        screen = node.screen()
        self.assertTrue(node.row(screen, 23).startswith("Security Level: "), node.row(screen, 23))
        self.assertIn("BPS Rate: Local", node.row(screen, 23))
        self.assertTrue(node.row(screen, 24).startswith("Node: 1  Page Bell"), node.row(screen, 24))

    def test_a_terminal_smaller_than_80x25_is_refused(self):
        node = self.node("tarn-small", ["L"], columns=79, lines=25)
        self.assertTrue(node.wait_for("EXIT="), node.text())
        text = node.text()
        self.assertIn("Video Mode Not Supported!  Use 80x25 Color or B&W", text)
        self.assertIn("EXIT=3", text)


@unittest.skipUnless(shutil.which("tmux"), "tmux is not installed")
class SysopShellAtTheWaitingScreen(unittest.TestCase):
    """A node on the virtual modem, its standard error going to a log as
    under a service manager, and the sysop quick at the keyboard: Alt-J and
    the shell's command are typed while the modem is still being set up."""

    def test_the_shell_prompts_and_gets_the_keys_typed_ahead(self):
        system = tarnlib.System()
        self.addCleanup(system.close)
        d = system.node_config(1, SerialPort="tcp:127.0.0.1:%d" % tarnlib.free_port(), LocalConsole="terminal")
        node = TmuxNode("tarn-shell-%d" % os.getpid(), d, [], env={"PS1": "sysop-shell> "},
                        stderr=os.path.join(d, "STDERR.LOG"))
        self.addCleanup(node.close)
        self.assertTrue(node.wait_for("Modem Session"), node.text())
        node.keys("M-j")
        node.keys("-l", "echo kept-$((6*7))")
        self.assertNotIn("Waiting ...", node.text(), "the keys were to come during the modem's set-up")
        # The shell starts once the waiting screen reads the keys; it
        # prompts although the node's standard error is no terminal.
        self.assertTrue(node.wait_for("sysop-shell>", 40), "the shell gave no prompt:\n" + node.text())
        node.keys("Enter")
        self.assertTrue(node.wait_for("kept-42"), "the command typed ahead was lost:\n" + node.text())
        node.keys("exit", "Enter")
        self.assertTrue(node.wait_for("Waiting ..."), node.text())
        node.keys("Escape")
        self.assertTrue(node.wait_for("EXIT=4"), node.text())


if __name__ == "__main__":
    unittest.main()
