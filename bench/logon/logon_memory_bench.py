"""Peak memory of a node in a call: the real tarn of a demo system waits
on the virtual modem, a real telnet client logs on as the sysop, and the node's peak resident size (VmHWM) is read from /proc.
The reference, in the same run: the same node's peak while it waited for
the call, before the logon.  Prints both, the ratio, and the bound a node
keeps to (32 MiB).

    TARN_BUILD_DIR=build-bench python3 bench/logon/logon_memory_bench.py

(a Release build with -DTARN_BENCH=ON; it runs the programs of that build).
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "e2e"))
import tarnlib  # noqa: E402

BOUND_MIB = 32


def peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return -1


def main():
    port = tarnlib.free_port()
    demo = tarnlib.DemoSystem("tcp:127.0.0.1:%d" % port)
    node = caller = None
    try:
        demo.build()
        node = tarnlib.start("tarn", cwd=demo.path("node1"), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = demo.path("data")
        if not tarnlib.wait_for(lambda: tarnlib.node_record(data, 1)[:1] == b"m", timeout=30):
            sys.exit("node 1 never waited for calls")
        waiting = peak_kib(node.pid)
        caller = tarnlib.Terminal(["telnet", "127.0.0.1", str(port)])
        tarnlib.log_on_sysop(caller)
        in_call = peak_kib(node.pid)
        print("peak memory of a node: %.1f MiB in a call (to the command prompt); %.1f MiB waiting for it; ratio %.1f; "
              "bound %d MiB: %s" % (in_call / 1024, waiting / 1024, in_call / waiting, BOUND_MIB,
                                    "kept" if in_call < BOUND_MIB * 1024 else "EXCEEDED"))
    finally:
        if caller:
            caller.close()
        if node and node.poll() is None:
            node.kill()
            node.wait()
        demo.close()


if __name__ == "__main__":
    main()
