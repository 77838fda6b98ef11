"""Drives a real engine binary over pipes; shared by the scripted tests."""
import argparse
import os
import select
import subprocess
import sys
import time


def engine_path():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--suffix", default="")
    args = parser.parse_args()
    return os.path.join(args.build_dir, "engine" + args.suffix)


def sanitizer_build(build_dir):
    """The build directory holds the AddressSanitizer build, which runs several times slower."""
    try:
        with open(os.path.join(build_dir, "CMakeCache.txt")) as cache:
            return any(line.strip() == "QUARVEL_SANITIZE:BOOL=ON" for line in cache)
    except OSError:
        return False


def mirror_fen(fen):
    """The same position with the colours exchanged: ranks flipped, case swapped."""
    placement, side, castling, ep, *counters = fen.split()
    ranks = [rank.swapcase() for rank in reversed(placement.split("/"))]
    castling = "-" if castling == "-" else "".join(sorted(castling.swapcase(), key="KQkq".index))
    ep = "-" if ep == "-" else ep[0] + str(9 - int(ep[1]))
    return " ".join(["/".join(ranks), "b" if side == "w" else "w", castling, ep] + counters)


class Engine:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, bufsize=0)
        self.pending = b""

    def send(self, data):
        if isinstance(data, str):
            data = data.encode()
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def read_line(self, timeout=10.0):
        deadline = time.time() + timeout
        while b"\n" not in self.pending:
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError("no reply within %.1f s; pending %r" % (timeout, self.pending[:200]))
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise AssertionError("engine closed its output; pending %r" % self.pending[:200])
                self.pending += chunk
        line, self.pending = self.pending.split(b"\n", 1)
        return line.decode()

    def read_until(self, prefix, timeout=10.0):
        lines = []
        while True:
            line = self.read_line(timeout)
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def expect_silence(self, seconds=0.3):
        ready, _, _ = select.select([self.proc.stdout], [], [], seconds)
        if ready:
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            assert not chunk, "unexpected output %r" % chunk[:200]

    def close_and_wait(self, timeout=5.0):
        self.proc.stdin.close()
        rc = self.proc.wait(timeout)
        rest = self.proc.stdout.read()
        err = self.proc.stderr.read()
        return rc, self.pending + rest, err


def run(tests):
    path = engine_path()
    failed = 0
    for test in tests:
        try:
            test(path)
            print("ok   %s" % test.__name__)
        except Exception as error:  # report every failing case, then fail
            failed += 1
            print("FAIL %s: %s" % (test.__name__, error))
    print("%d passed, %d failed" % (len(tests) - failed, failed))
    sys.exit(1 if failed else 0)
