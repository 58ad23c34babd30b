"""The layering check on small trees: one include each, up or down."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.environ["TARN_SOURCE_DIR"], "scripts"))
import layers  # noqa: E402  (scripts/layers.py, found through the path above)


def Tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)


class LayersCheck(unittest.TestCase):
    CASES = [
        # (what, file, its text, faults expected)
        ("down", "node/terminal/output.cpp", '#include "call/state.h"\n', 0),
        ("same folder", "node/terminal/output.cpp", '#include "terminal/input.h"\n', 0),
        ("beside the node", "node/call/state.cpp", '#include "records/user_record.h"\n', 0),
        ("system header", "node/call/state.cpp", "#include <string>\n", 0),
        ("up", "node/terminal/output.cpp", '#include "session/logon.h"\n', 1),
        ("up, spaced", "node/call/exit.cpp", '  # include "terminal/console.h"\n', 1),
        ("up from a header", "node/display/more.h", '#include "startup/startup.h"\n', 1),
        ("records on the node", "records/user_record.cpp", '#include "call/state.h"\n', 1),
        ("a tool on the node", "tools/tarnsetup/show.cpp", '#include "call/callerlog.h"\n', 1),
        ("folder without a layer", "node/nowhere/x.cpp", '#include "call/state.h"\n', 1),
    ]

    def test_each_include(self):
        for what, path, text, expected in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                Tree(root, {"node/call/state.h": "", "node/session/logon.h": "", path: text})
                faults = layers.Check(root)
                self.assertEqual(expected, len(faults), faults)
                if expected:
                    self.assertIn(path.split("/")[-2] + "/", faults[0])


if __name__ == "__main__":
    unittest.main()
