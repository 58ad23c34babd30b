"""tarnsetup addfile on the demo system: a file of a directory's folder and
a file copied in join the file base with their descriptions; duplicates,
names the nodes could not offer and bad descriptions change nothing; and
addfile and build run side by side lose no file."""

import os
import shutil
import subprocess
import tempfile
import unittest

import tarnlib

RECORD = 338


def records(root):
    """(FileName, DirId, DeleteFlag) of every record of the file base."""
    with open(os.path.join(root, "data", "FILES.DAT"), "rb") as f:
        data = f.read()
    out = []
    for at in range(0, len(data) - RECORD + 1, RECORD):
        r = data[at:at + RECORD]
        text = lambda a, n: r[a:a + n].split(b"\0")[0].decode("cp437")
        out.append((text(0, 13), text(106, 5), int.from_bytes(r[336:338], "little")))
    return out


class AddFile(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="tarn-addfile-")
        self.root = os.path.join(self.tmp, "demo")
        r = tarnlib.tarnsetup("init", self.root)
        self.assertEqual(0, r.returncode, r.stderr.decode())
        self.gen = os.path.join(self.root, "data", "CONF0", "GEN")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def put(self, folder, name, content=b"some bytes\r\n"):
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(content)
        return path

    def test_a_file_of_the_folder_and_a_file_copied_in(self):
        before = records(self.root)
        self.put(self.gen, "NOTES.TXT")
        r = tarnlib.tarnsetup("addfile", self.root, "gen", "NOTES.TXT", "The sysop's notes,", "in two lines.")
        self.assertEqual(0, r.returncode, r.stderr.decode())
        self.assertIn("added NOTES.TXT to GEN", r.stdout.decode())
        outside = self.put(self.tmp, "Long Name Here.text", b"copied\n")
        r = tarnlib.tarnsetup("addfile", self.root, "UPLD", outside, "--free", "Copied in.")
        self.assertEqual(0, r.returncode, r.stderr.decode())
        with open(os.path.join(self.root, "data", "CONF0", "UPLD", "LONG_NAM.TEX"), "rb") as f:
            self.assertEqual(b"copied\n", f.read())
        self.assertEqual(before + [("NOTES.TXT", "GEN", 0), ("LONG_NAM.TEX", "UPLD", 0)], records(self.root))
        shown = tarnlib.tarnsetup("show", os.path.join(self.root, "data", "FILES.DAT")).stdout.decode("cp437")
        self.assertIn("The sysop's notes,", shown)
        self.assertIn("in two lines.", shown)
        self.assertIn("Copied in.", shown)
        # The index finds them: a rebuild sees both named and adds nothing.
        r = tarnlib.tarnsetup("build", self.root)
        self.assertEqual(0, r.returncode, r.stderr.decode())
        self.assertNotIn("new in the file base", r.stdout.decode())
        self.assertEqual(len(before) + 2, len(records(self.root)))

    def test_refusals_change_nothing(self):
        self.put(self.gen, "NOTES.TXT")
        self.assertEqual(0, tarnlib.tarnsetup("addfile", self.root, "GEN", "NOTES.TXT").returncode)
        self.put(self.gen, "lower.txt")
        self.put(self.gen, "TOOLONGNAME.TXT")
        self.put(self.gen, "EMPTY.TXT", b"")
        os.symlink("/etc/passwd", os.path.join(self.gen, "LINK.TXT"))
        other = os.path.join(self.tmp, "other")
        os.mkdir(other)
        copy_of_notes = self.put(other, "notes.txt")
        dots = self.put(other, "...")
        cases = [
            (["GEN", "NOTES.TXT"], "in the file base already"),
            (["UPLD", copy_of_notes], "in the file base already"),
            (["GEN", "lower.txt"], "no file name the nodes can offer"),
            (["GEN", "TOOLONGNAME.TXT"], "no file name the nodes can offer"),
            (["GEN", "EMPTY.TXT"], "is empty"),
            (["GEN", "LINK.TXT"], "is not a file"),
            (["GEN", "MISSING.TXT"], "is not in"),
            (["GEN", dots], "has no name a file can have"),
            (["NONE", "NOTES.TXT"], "describes no file directory NONE"),
            (["GEN", copy_of_notes] + ["line"] * 6, "at most 5 lines"),
            (["GEN", copy_of_notes, "x" * 46], "longer than 45"),
            (["GEN", copy_of_notes, "a\x1b[2Jb"], "control character"),
        ]
        before = tarnlib.snapshot(self.root)
        for args, why in cases:
            r = tarnlib.tarnsetup("addfile", self.root, *args)
            self.assertEqual(1, r.returncode, args)
            self.assertIn(why, r.stderr.decode(), args)
            self.assertIn("nothing was added", r.stderr.decode(), args)
        self.assertEqual(before, tarnlib.snapshot(self.root))
        self.assertEqual(2, tarnlib.tarnsetup("addfile", self.root, "GEN").returncode)

    def test_addfile_and_build_side_by_side_lose_nothing(self):
        # Two sysops' addfile loops and a build that finds files the sysop
        # put in the folder run at once; some names are offered by two of
        # them.  Each name ends up in the file base once.
        names = ["F%02d.TXT" % i for i in range(24)]
        for name in names:
            self.put(self.gen, name)
        setup = tarnlib.program("tarnsetup")
        loops = []
        for part in (names[:16], names[8:]):
            script = "".join('"%s" addfile "%s" GEN %s >/dev/null 2>&1\n' % (setup, self.root, n) for n in part)
            loops.append(subprocess.Popen(["sh", "-c", script]))
        build = subprocess.run([setup, "build", self.root], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=120)
        for p in loops:
            p.wait(timeout=120)
        self.assertEqual(0, build.returncode, build.stderr.decode())
        got = [name for name, _, deleted in records(self.root) if name in names and not deleted]
        self.assertEqual(sorted(names), sorted(got))


if __name__ == "__main__":
    unittest.main()
