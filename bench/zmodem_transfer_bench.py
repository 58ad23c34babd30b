"""A ZMODEM download of a 10 MiB file over loopback telnet, against sz
piped straight into rz on the same machine.

The node sends with lrzsz's sz on the caller's line (the virtual modem's
telnet connection); the caller is tests/e2e/zmodemcaller with rz.  The
reference runs the same sz and rz joined by two pipes.  Both runs print
their rate, and the ratio is the node's rate over the pipe's.

  TARN_BUILD_DIR=build python3 bench/zmodem_transfer_bench.py"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
os.environ.setdefault("TARN_SOURCE_DIR", os.path.join(HERE, ".."))

import tarnlib  # noqa: E402
import zmodemcaller  # noqa: E402

SIZE = 10 << 20


def reference(path, work):
    """Seconds of sz piped into rz, and the file's bytes received."""
    out = os.path.join(work, "ref")
    os.mkdir(out)
    a_r, a_w = os.pipe()
    b_r, b_w = os.pipe()
    start = time.time()
    rz = subprocess.Popen(["rz", "-b"], cwd=out, stdin=a_r, stdout=b_w, stderr=subprocess.DEVNULL)
    sz = subprocess.Popen(["sz", "-b", path], stdin=b_r, stdout=a_w, stderr=subprocess.DEVNULL)
    for fd in (a_r, a_w, b_r, b_w):
        os.close(fd)
    sz.wait()
    rz.wait()
    seconds = time.time() - start
    return seconds, os.path.getsize(os.path.join(out, os.path.basename(path)))


def through_the_node(work):
    port = tarnlib.free_port()
    demo = tarnlib.DemoSystem("tcp:127.0.0.1:%d" % port)
    node = caller = None
    try:
        gen = demo.path("data", "CONF0", "GEN")
        os.makedirs(gen, exist_ok=True)
        with open(os.path.join(gen, "TEN.BIN"), "wb") as f:
            f.write(os.urandom(SIZE))
        demo.build()
        node = tarnlib.start("tarn", cwd=demo.path("node1"), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = demo.path("data")
        assert tarnlib.wait_for(lambda: tarnlib.node_record(data, 1)[:1] == b"m", timeout=30)
        caller = zmodemcaller.TelnetCaller(port)
        at = tarnlib.log_on_sysop(caller)
        caller.send(b"X\r")
        at = caller.expect("Expert Mode O", at)
        caller.send(b"T Z\r")
        at = caller.expect("Default Protocol Set To (Z).", at)
        caller.send(b"D TEN.BIN\r")
        at = caller.expect("Start your download now", at)
        out = os.path.join(work, "node")
        os.mkdir(out)
        start = time.time()
        status, _, _ = caller.transfer(["rz", "-b"], out, timeout=300)
        seconds = time.time() - start
        assert status == 0, status
        received = os.path.join(out, "TEN.BIN")
        with open(received, "rb") as f, open(os.path.join(gen, "TEN.BIN"), "rb") as g:
            assert f.read() == g.read(), "the bytes differ"
        caller.send(b"G\r")
        caller.closed()
        return seconds, os.path.getsize(received), os.path.join(gen, "TEN.BIN")
    finally:
        if caller:
            caller.close()
        if node and node.poll() is None:
            node.kill()
            node.wait()


def main():
    work = tempfile.mkdtemp(prefix="tarn-zbench-")
    try:
        node_s, node_bytes, path = None, None, None
        node_s, node_bytes, path = through_the_node(work)
        src = os.path.join(work, "TEN.BIN")
        with open(src, "wb") as f:
            f.write(os.urandom(SIZE))
        ref_s, ref_bytes = reference(src, work)
        node_rate = node_bytes / node_s / (1 << 20)
        ref_rate = ref_bytes / ref_s / (1 << 20)
        print("sz | rz over pipes:       %8d bytes in %6.2f s, %7.1f MiB/s (reference)" % (ref_bytes, ref_s, ref_rate))
        print("sz on the node, telnet:   %8d bytes in %6.2f s, %7.1f MiB/s" % (node_bytes, node_s, node_rate))
        print("ratio (node / reference): %.2f  (the bound: at least 0.50)" % (node_rate / ref_rate))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
