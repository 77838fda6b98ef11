"""engine32 cannot hold a 2048 MB table: the table is 2^31 bytes, more than a 32-bit allocation can
give (the C library refuses any request past the largest signed size), so "setoption name Hash
value 2048" ends the process with the allocation message and status 1, after the lines before it
were answered and before any line after it is read. Only for engine32: skipped for the 64-bit
flavour and when engine32 is not built."""
import os
import subprocess
import sys

from uci_session import engine_path


def main():
    path = engine_path()
    if not path.endswith("engine32"):
        print("not the 32-bit engine: skipped")
        return 0
    if not os.path.exists(path):
        print("%s not built: skipped" % path)
        return 0
    done = subprocess.run([path], input=b"isready\nsetoption name Hash value 2048\nisready\nquit\n",
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    expected = b"readyok\nCannot allocate memory for hash: 2048 Mbytes\n"
    if done.returncode != 1 or done.stdout != expected:
        print("FAIL: status %d, output %r" % (done.returncode, done.stdout[:300]))
        return 1
    print("ok   2048 MB refused with the message and status 1")
    return 0


if __name__ == "__main__":
    sys.exit(main())
