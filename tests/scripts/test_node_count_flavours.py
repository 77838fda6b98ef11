"""The node-count programs give the same output in the 64-bit and the 32-bit builds: the zero-window
quiescence search (qsearch_nodes), the shallow nodes (shallow_nodes), the principal-variation
quiescence search (pv_qsearch_nodes, whose output also holds the lines of best play) and the deep
nodes in check (deep_check_nodes). Each program also checks that every position is left as it was
found."""
import os
import subprocess
import sys

from uci_session import engine_path

PROGRAMS = ["qsearch_nodes", "shallow_nodes", "pv_qsearch_nodes", "deep_check_nodes"]


def run(path):
    done = subprocess.run([path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    out = done.stdout.decode()
    if done.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s" % (path, done.returncode, out[-2000:]))
    return out.splitlines()


def compare(build_dir, name):
    own = os.path.join(build_dir, name)
    other = own + "32"
    lines = run(own)
    if not lines or not lines[-1].startswith("total nodes"):
        raise AssertionError("%s: no total line" % name)
    if int(lines[-1].split()[-1]) == 0:
        raise AssertionError("%s: the searches counted no nodes" % name)
    if not os.path.exists(other):
        print("%s: skipped the comparison: %s not built" % (name, other))
        return
    lines32 = run(other)
    for a, b in zip(lines, lines32):
        if a != b:
            raise AssertionError("%s: 64-bit and 32-bit differ:\n  %s\n  %s" % (name, a, b))
    if len(lines) != len(lines32):
        raise AssertionError("%s: different line counts: %d and %d" % (name, len(lines), len(lines32)))
    print("%s: %s" % (name, lines[-1]))


def main():
    build_dir = os.path.dirname(engine_path())
    for name in PROGRAMS:
        compare(build_dir, name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
