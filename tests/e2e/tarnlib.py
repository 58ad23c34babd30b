"""tarnlib -- helpers for the end-to-end tests: a temporary system with node
directories, the programs of the build, and running them.

A test builds a system with System(), writes TARN.DAT per node with
node_config(), and runs the real programs with run() (to the exit code) or
start() (in the background)."""

import os
import shutil
import socket
import subprocess
import tempfile
import time

BUILD = os.environ.get("TARN_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
SOURCE = os.environ.get("TARN_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))

PROGRAMS = {
    "tarn": "src/node/tarn",
    "netxchg": "src/tools/netxchg/netxchg",
    "usrpatch": "src/tools/usrpatch/usrpatch",
    "tarnsetup": "src/tools/tarnsetup/tarnsetup",
    "msgview": "src/tools/msgbase/msgview",
}


def program(name):
    """Path of a built program."""
    return os.path.join(BUILD, PROGRAMS[name])


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on just now."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def toml_value(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, (list, tuple)):
        return "[" + ", ".join(toml_value(x) for x in v) + "]"
    return '"' + str(v).replace("\\", "\\\\").replace('"', '\\"') + '"'


class System:
    """A temporary system: data/ shared by all nodes, nodeN/ per node."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tarn-e2e-")
        self.data = os.path.join(self.root, "data")
        os.makedirs(self.data)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def node_dir(self, n):
        d = os.path.join(self.root, "node%d" % n)
        os.makedirs(d, exist_ok=True)
        return d

    def node_config(self, n, version="2.09", **values):
        """Write nodeN/TARN.DAT with the shared files in data/ and the
        given values on top; returns the node directory."""
        d = self.node_dir(n)
        config = {
            "NodeNumber": n,
            "NodeCount": max(n, 2),
            "CallerLogPath": "../data/CALLER%d" % n,
            "CallerLogBase": "../data/CALLER",
            "UserFileBase": "../data/USERS",
            "NodeInfoPath": "../data/NODEINFO.DAT",
            "NodeChatPath": "../data/NODECHAT.DAT",
            "FileBasePrefix": "../data/FILES",
            "CallerNumberPath": "../data/CALLERS.NUM",
            "LimitsPath": "../data/LIMITS.DAT",
            "AliasesPath": "../data/ALIASES.TXT",
            "ConferenceDataPath": "../data/CNAMES.DAT",
            "SerialPort": "none",
            "LocalConsole": "none",
        }
        config.update(values)
        lines = []
        if version is not None:
            lines.append('Version = "%s"' % version)
        tables = {}
        for k, v in config.items():
            if isinstance(v, dict):
                tables[k] = v
            else:
                lines.append("%s = %s" % (k, toml_value(v)))
        for name, table in tables.items():
            lines.append("[%s]" % name)
            for k, v in table.items():
                lines.append('"%s" = %s' % (k, toml_value(v)))
        with open(os.path.join(d, "TARN.DAT"), "w") as f:
            f.write("\n".join(lines) + "\n")
        return d

    def read(self, *path):
        with open(os.path.join(self.root, *path), "rb") as f:
            return f.read()

    def exists(self, *path):
        return os.path.exists(os.path.join(self.root, *path))


def run(name, args=(), cwd=None, timeout=60, input=None):
    """Run a program to its end; returns CompletedProcess (bytes)."""
    return subprocess.run([program(name)] + list(args), cwd=cwd, timeout=timeout,
                          input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def start(name, args=(), cwd=None, **kw):
    """Start a program in the background; returns the Popen."""
    return subprocess.Popen([program(name)] + list(args), cwd=cwd, **kw)


def wait_for(predicate, timeout=10.0, step=0.05):
    """Poll until predicate() is true; returns its last value."""
    end = time.time() + timeout
    while True:
        v = predicate()
        if v or time.time() > end:
            return v
        time.sleep(step)
