"""A ZMODEM download of a 10 MiB file over loopback telnet, against sz
piped straight into rz on the same machine.

The node sends with lrzsz's sz on the caller's line (the virtual modem's
telnet connection); the caller is tests/e2e/zmodemcaller with rz.  The
reference runs the same sz and rz joined by two pipes.  The two take
turns, ROUNDS times in one call to the node, so that both see the same
load; each round prints both rates and their ratio, the end the median
ratio and the load average.

  TARN_BUILD_DIR=build python3 bench/zmodem_transfer_bench.py [ROUNDS]"""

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


def reference(path, out):
    """Seconds of sz piped into rz into out, and the file's bytes received."""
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


def download(caller, at, source, out):
    """Seconds of one download of the file through the node into out."""
    caller.send(b"D TEN.BIN\r")
    caller.expect("Start your download now", at)
    os.mkdir(out)
    start = time.time()
    status, _, _ = caller.transfer(["rz", "-b"], out, timeout=300)
    seconds = time.time() - start
    assert status == 0, status
    received = os.path.join(out, "TEN.BIN")
    with open(received, "rb") as f, open(source, "rb") as g:
        assert f.read() == g.read(), "the bytes differ"
    caller.expect("Transfer Successful.", at)
    return seconds


def rounds(work, count):
    """(node seconds, reference seconds) of each round."""
    port = tarnlib.free_port()
    demo = tarnlib.DemoSystem("tcp:127.0.0.1:%d" % port)
    node = caller = None
    try:
        gen = demo.path("data", "CONF0", "GEN")
        os.makedirs(gen, exist_ok=True)
        source = os.path.join(gen, "TEN.BIN")
        with open(source, "wb") as f:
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
        times = []
        for n in range(count):
            node_s = download(caller, len(caller.received), source, os.path.join(work, "node%d" % n))
            ref_s, ref_bytes = reference(source, os.path.join(work, "ref%d" % n))
            assert ref_bytes == SIZE
            times.append((node_s, ref_s))
        caller.send(b"G\r")
        caller.closed()
        return times
    finally:
        if caller:
            caller.close()
        if node and node.poll() is None:
            node.kill()
            node.wait()


def rate(seconds):
    return SIZE / seconds / (1 << 20)


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    work = tempfile.mkdtemp(prefix="tarn-zbench-")
    try:
        times = rounds(work, count)
        print("%d bytes a transfer; sz | rz over pipes is the reference" % SIZE)
        ratios = []
        for n, (node_s, ref_s) in enumerate(times):
            ratios.append(ref_s / node_s)
            print("round %d: reference %7.1f MiB/s, node over telnet %7.1f MiB/s, ratio %.2f" %
                  (n + 1, rate(ref_s), rate(node_s), ratios[-1]))
        ratios.sort()
        print("median ratio (node / reference): %.2f  (the bound: at least 0.50)" % ratios[len(ratios) // 2])
        print("load average: %.2f %.2f %.2f" % os.getloadavg())
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
