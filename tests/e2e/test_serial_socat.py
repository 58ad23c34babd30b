"""The whole call of test_serial_modem once more, with the line carried
by socat, a program nobody here wrote: socat's pty pair, the node on one
end, the scripted Hayes modem on the other."""

import os
import subprocess
import tty
import unittest

import tarnlib
import test_serial_modem


class ThroughSocat(test_serial_modem.SerialLineCase):
    def socat_line(self):
        """socat's pty pair: the node opens one end, the modem the other."""
        d = os.path.join(self.system.root, "line")
        os.makedirs(d)
        node_end, modem_end = os.path.join(d, "node"), os.path.join(d, "modem")
        p = subprocess.Popen(["socat", "-d", "-d", "PTY,raw,echo=0,link=" + node_end,
                              "PTY,raw,echo=0,link=" + modem_end],
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.cleanup.append(lambda: (p.poll() is None and p.kill(), p.wait()))
        self.assertTrue(tarnlib.wait_for(lambda: os.path.exists(node_end) and os.path.exists(modem_end), 10))
        fd = os.open(modem_end, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd)
        self.cleanup.append(lambda: os.close(fd))
        return node_end, fd

    def test_a_whole_call(self):
        # socat does not pass the line's speed on to the far end.
        self.whole_call(*self.socat_line(), line_speed_seen=False)


if __name__ == "__main__":
    unittest.main()
