"""The shallow nodes give the same scores and node counts in the 64-bit and the
32-bit programs (shallow_nodes and shallow_nodes32), and leave every position as it found it."""
import os
import subprocess
import sys

from uci_session import engine_path


def run(path):
    done = subprocess.run([path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    out = done.stdout.decode()
    if done.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s" % (path, done.returncode, out[-2000:]))
    return out.splitlines()


def main():
    build_dir = os.path.dirname(engine_path())
    own = os.path.join(build_dir, "shallow_nodes")
    other = own + "32"
    lines = run(own)
    if not lines or not lines[-1].startswith("total nodes"):
        raise AssertionError("no total line")
    if int(lines[-1].split()[-1]) == 0:
        raise AssertionError("the searches counted no nodes")
    if not os.path.exists(other):
        print("skipped the comparison: %s not built" % other)
        return 0
    lines32 = run(other)
    for a, b in zip(lines, lines32):
        if a != b:
            raise AssertionError("64-bit and 32-bit differ:\n  %s\n  %s" % (a, b))
    if len(lines) != len(lines32):
        raise AssertionError("different line counts: %d and %d" % (len(lines), len(lines32)))
    print(lines[-1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
