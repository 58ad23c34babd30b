"""File transfers end to end, with lrzsz on the caller's side.

A telnet caller (zmodemcaller: the telnet protocol in binary both ways,
the data stream handed to rz or sz, as a caller's terminal program does)
downloads a flagged batch of two files with ZMODEM and uploads one; the
bytes received equal the bytes on disk, and the caller log, the user
record and the file base say so.  A download cut off halfway (the
connection dropped) charges nothing and adds nothing, and on the next call
ZMODEM resumes it where it stopped.  An upload larger than the room left
on the upload directory's disk (a small tmpfs, where the system lets the
test mount one) is refused with a clear message and leaves nothing."""

import os
import subprocess
import unittest

import tarnlib
import zmodemcaller

BIG = 4 << 20  # the file whose download is cut off


def user_figures(root):
    """DownloadCount, DownloadKTotal, UploadCount of the sysop's record, as
    tarnsetup show prints them."""
    r = tarnlib.tarnsetup("show", os.path.join(root, "data", "USERS.DAT"))
    out = r.stdout.decode("cp437")
    figures = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2 and parts[0] in ("DownloadCount", "DownloadKTotal", "UploadCount", "UploadKTotal",
                                            "DownloadKToday"):
            figures[parts[0]] = parts[1]
    return figures


class Transfers(zmodemcaller.CallerOnTheLine):
    def prepare(self):
        gen = self.demo.path("data", "CONF0", "GEN")
        os.makedirs(gen, exist_ok=True)
        with open(os.path.join(gen, "BIG.BIN"), "wb") as f:
            f.write(os.urandom(BIG))
        with open(os.path.join(gen, "FILES.BBS"), "w") as f:
            f.write("BIG.BIN  Four megabytes of noise\n")

    def on_disk(self, *path):
        with open(self.demo.path("data", "CONF0", *path), "rb") as f:
            return f.read()

    def test_a_batch_down_and_a_file_up(self):
        at = self.call()
        at = self.command(b"FL README.TXT MODEMS.TXT", at)
        self.caller.send(b"D\r")
        at = self.caller.expect("Start your download now", at)
        received = os.path.join(self.work, "down")
        os.mkdir(received)
        status, _, _ = self.caller.transfer(["rz", "-b"], received)
        self.assertEqual(0, status)
        at = self.caller.expect("2 of 2 File(s) Transferred.", at)
        for name in ("README.TXT", "MODEMS.TXT"):
            with open(os.path.join(received, name), "rb") as f:
                self.assertEqual(self.on_disk("GEN", name), f.read(), name)
        at = self.caller.expect("Conference Command? ", at)

        sent = os.path.join(self.work, "up")
        os.mkdir(sent)
        payload = os.urandom(70000) + b"\xff\xff\r\n\x18\x11\x13"  # IAC, CR LF and flow bytes
        with open(os.path.join(sent, "new file.bin"), "wb") as f:
            f.write(payload)
        self.caller.send(b"U\r")
        at = self.caller.expect("Start your upload now", at)
        status, _, _ = self.caller.transfer(["sz", "-b", "new file.bin"], sent)
        self.assertEqual(0, status)
        at = self.caller.expect("Enter Description of NEW_FILE.BIN.", at)
        self.caller.send(b"Noise for the test\r\r")
        at = self.caller.expect("NEW_FILE.BIN Added to Uploads from Callers.", at)
        at = self.caller.expect("Conference Command? ", at)
        self.assertEqual(payload, self.on_disk("UPLD", "NEW_FILE.BIN"))
        self.assertEqual([], [n for n in os.listdir(self.demo.path("data", "CONF0", "UPLD")) if n.startswith(".")])

        # The new file is listed and found by its name.
        self.caller.send(b"L NEW*\r")
        at = self.caller.expect("Noise for the test", at)
        self.hang_up()

        log = self.demo.log()
        self.assertIn("Downloaded: README.TXT (Z)", log)
        self.assertIn("Downloaded: MODEMS.TXT (Z)", log)
        self.assertIn("Uploaded: NEW_FILE.BIN (Z)", log)
        figures = user_figures(self.demo.root)
        # README.TXT is free: only MODEMS.TXT (1 K) is charged.
        self.assertEqual("1", figures.get("DownloadCount"), figures)
        self.assertEqual("1", figures.get("UploadCount"), figures)
        shown = tarnlib.tarnsetup("show", self.demo.path("data", "FILES.DAT")).stdout.decode("cp437")
        self.assertIn('"NEW_FILE.BIN"', shown)
        self.assertIn("%d" % len(payload), shown)

    def test_a_download_cut_off_is_charged_nothing_and_resumes(self):
        base_before = self.demo_file("FILES.DAT")
        at = self.call()
        figures_before = None
        self.caller.send(b"D BIG.BIN\r")
        at = self.caller.expect("Start your download now", at)
        received = os.path.join(self.work, "down")
        os.mkdir(received)
        status, got, _ = self.caller.transfer(["rz", "-b", "-r"], received, cut_after=BIG // 2)
        self.assertIsNone(status)
        self.caller = None
        self.assertEqual(0, self.node.wait(timeout=60))  # the call ends: the carrier is gone
        partial = os.path.getsize(os.path.join(received, "BIG.BIN"))
        self.assertGreater(partial, 0)
        self.assertLess(partial, BIG)
        self.assertNotIn("Downloaded: BIG.BIN", self.demo.log())
        figures = user_figures(self.demo.root)
        self.assertEqual("0", figures.get("DownloadCount"), figures)
        self.assertEqual(base_before, self.demo_file("FILES.DAT"))

        # The next call: rz -r asks for the rest, and only the rest comes.
        at = self.call()
        self.caller.send(b"D BIG.BIN\r")
        at = self.caller.expect("Start your download now", at)
        status, got, _ = self.caller.transfer(["rz", "-b", "-r"], received)
        self.assertEqual(0, status)
        at = self.caller.expect("1 of 1 File(s) Transferred.", at)
        with open(os.path.join(received, "BIG.BIN"), "rb") as f:
            self.assertEqual(self.on_disk("GEN", "BIG.BIN"), f.read())
        self.assertLess(got, BIG - partial // 2, "the whole file came again")
        self.hang_up()
        self.assertIn("Downloaded: BIG.BIN (Z)", self.demo.log())
        self.assertEqual("1", user_figures(self.demo.root).get("DownloadCount"))

    def test_an_upload_that_fills_the_disk_leaves_nothing(self):
        # The node runs in a mount namespace of its own, its upload
        # directory a tmpfs with room for the free-space check but not for
        # the file; afterwards the same shell lists what the node left there.
        probe = os.path.join(self.work, "probe")
        os.mkdir(probe)
        if subprocess.run(["unshare", "-m", "mount", "-t", "tmpfs", "tmpfs", probe], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("this system lets no test mount a tmpfs")
        left = os.path.join(self.work, "left")
        room = 26 << 20  # above the 24 MiB the node wants free before an upload
        script = 'mount -t tmpfs -o size=%d tmpfs "$1" || exit 97; "$2"; s=$?; ls -A "$1" > "$3"; exit $s' % room
        base_before = self.demo_file("FILES.DAT")
        at = self.call(node_argv=["unshare", "-m", "sh", "-c", script, "sh", self.demo.path("data", "CONF0", "UPLD"),
                                  tarnlib.program("tarn"), left])
        sent = os.path.join(self.work, "up")
        os.mkdir(sent)
        with open(os.path.join(sent, "huge.bin"), "wb") as f:
            f.write(os.urandom(room + (2 << 20)))
        self.caller.send(b"U\r")
        at = self.caller.expect("Start your upload now", at)
        # rz finds out at the file's close, deletes it and gives up (and
        # may die of a double free there) while sz still sends: the node
        # outlives it and says why.  Were rz to hang, the node's idle limit
        # would end it within 60 seconds.
        status, _, _ = self.caller.transfer(["sz", "-b", "huge.bin"], sent, timeout=120)
        self.assertNotEqual(0, status)
        at = self.caller.expect("Sorry, the Upload Directory is Full", at, timeout=120)
        at = self.caller.expect("Conference Command? ", at)
        self.hang_up()
        with open(left) as f:
            self.assertEqual("", f.read())
        self.assertEqual(base_before, self.demo_file("FILES.DAT"))
        self.assertNotIn("Uploaded:", self.demo.log())
        self.assertEqual("0", user_figures(self.demo.root).get("UploadCount"))

    def demo_file(self, name):
        with open(self.demo.path("data", name), "rb") as f:
            return f.read()


if __name__ == "__main__":
    unittest.main()
