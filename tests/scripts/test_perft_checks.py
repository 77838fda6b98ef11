"""Perft through the evasion path on positions full of checks and en-passant evasions, divide by
divide against Debian's stockfish (skipped when it is not installed)."""
import os
import shutil
import subprocess
import sys

from uci_session import engine_path

STOCKFISH = shutil.which("stockfish") or ("/usr/games/stockfish" if os.path.exists("/usr/games/stockfish") else None)

# (FEN, depth): every one reaches many in-check nodes at this depth.
POSITIONS = [
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3),
    ("r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4),
    ("r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4),
    ("rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4),
    ("4k3/3p1p2/8/4P3/4K3/8/8/8 b - - 0 1", 5),
    ("8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 5),
    ("8/8/3k4/8/3pP3/8/8/3K4 b - e3 0 1", 5),
    ("4k3/8/8/2q5/8/2B5/1N1R4/4K3 w - - 0 1", 4),
    ("1k6/1b6/8/3P4/4N3/8/1R2p3/4K2B b - - 0 1", 4),
    ("rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", 4),
    ("8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", 5),
]


def divide(lines):
    out = {}
    total = None
    for line in lines:
        line = line.strip()
        if line.startswith("Nodes searched:"):
            total = int(line.split(":")[1])
        elif ": " in line and len(line.split(":")[0]) in (4, 5):
            move, count = line.split(": ")
            out[move] = int(count)
    return out, total


def perft_program(path):
    build_dir = os.path.dirname(path)
    suffix = os.path.basename(path)[len("engine"):]
    return os.path.join(build_dir, "perft" + suffix)


def main():
    program = perft_program(engine_path())
    if not STOCKFISH:
        print("stockfish not installed: skipped")
        return 0
    failed = 0
    for fen, depth in POSITIONS:
        ours = subprocess.run([program, fen, str(depth)], stdout=subprocess.PIPE, timeout=120, check=True)
        theirs = subprocess.run([STOCKFISH], input=("position fen %s\ngo perft %d\nquit\n" % (fen, depth)).encode(),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
        a, a_total = divide(ours.stdout.decode().splitlines())
        b, b_total = divide(theirs.stdout.decode().splitlines())
        if a != b or a_total != b_total or a_total is None:
            failed += 1
            diff = sorted(m for m in set(a) | set(b) if a.get(m) != b.get(m))
            print("FAIL %s depth %d: %s vs %s; differing moves %s" % (fen, depth, a_total, b_total, diff[:10]))
        else:
            print("ok   %s depth %d: %d" % (fen, depth, a_total))
    print("%d passed, %d failed" % (len(POSITIONS) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
