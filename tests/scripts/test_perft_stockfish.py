"""Perft divide counts of build/perft against Debian's stockfish ("go perft") on a few hundred
positions reached by random play from positions rich in castling, en passant, promotions,
pins and checks. Skipped when stockfish is not installed."""
import argparse
import os
import random
import subprocess
import sys

from stockfish_oracle import STOCKFISH, Stockfish, parse_divide
from uci_session import sanitizer_build

RICH_STARTS = [
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "rnbqkbnr/pp1p1ppp/8/2pPp3/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3",
    "r3k2r/8/8/8/3pPp2/8/8/R3K2R b KQkq e3 0 1",
    "8/P1k5/K7/8/8/8/6p1/8 w - - 0 1",
]
GAMES = 30
PLIES = 12
DEPTH = 3
DEEP_EVERY = 40  # a few positions also one ply deeper


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--suffix", default="")
    args = parser.parse_args()
    perft = os.path.join(args.build_dir, "perft" + args.suffix)
    if not os.path.exists(STOCKFISH):
        print("stockfish not installed: skipped")
        return 0

    global DEPTH
    if sanitizer_build(args.build_dir):
        DEPTH = 2  # the sanitizer build runs about ten times slower

    sf = Stockfish()
    rng = random.Random(20261221)
    positions = []
    for game in range(GAMES):
        start = RICH_STARTS[game % len(RICH_STARTS)]
        line = []
        for _ in range(PLIES):
            fen = sf.fen_after(start, line)
            positions.append(fen)
            legal, _ = sf.divide(fen, 1)
            if not legal:
                break
            line.append(rng.choice(sorted(legal)))
    positions = list(dict.fromkeys(positions))

    jobs = [(fen, DEPTH) for fen in positions]
    jobs += [(fen, DEPTH + 1) for i, fen in enumerate(positions) if i % DEEP_EVERY == 0]
    failures = 0
    for depth in (DEPTH, DEPTH + 1):
        fens = [fen for fen, d in jobs if d == depth]
        out = subprocess.run([perft, "-", str(depth)], input="\n".join(fens) + "\n", text=True,
                             capture_output=True, timeout=600)
        blocks, current = [], []
        for line in out.stdout.splitlines():
            current.append(line)
            if line.startswith("Nodes searched"):
                blocks.append(current)
                current = []
        if len(blocks) != len(fens):
            print("perft printed %d blocks for %d positions" % (len(blocks), len(fens)))
            print(out.stderr[-2000:])
            return 1
        for fen, block in zip(fens, blocks):
            ours = parse_divide(block)
            theirs = sf.divide(fen, depth)
            if ours != theirs:
                failures += 1
                diff = sorted(set(ours[0].items()) ^ set(theirs[0].items()))
                print("MISMATCH depth %d %s: ours %s, stockfish %s; differing %s"
                      % (depth, fen, ours[1], theirs[1], diff[:10]))
    sf.close()
    print("%d positions, %d divides compared, %d mismatches" % (len(positions), len(jobs), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
