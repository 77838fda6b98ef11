"""UCI replies on time, by the wall clock: the conformance sessions of test_uci_conformance, each
search also timed from its last command ("go", "stop", "ponderhit") to its "bestmove".

Roots with a mate in one to five for the side to move, and roots where the side to move is
mated in one to five, each also as its colour mirror (stockfish's verdicts): a found mate must
not make later iterations slower and slower, nor keep "stop" waiting.

Runs alone (the timings need the processor) and is skipped in the sanitizer build, whose
timings mean nothing. Several sessions run side by side, each with its own engine and oracle."""
import os
import sys
from concurrent.futures import ThreadPoolExecutor

from stockfish_oracle import have_stockfish
from test_uci_conformance import BOUND, LegalMoves, Session, fen_position
from uci_session import engine_path, mirror_fen, sanitizer_build

STOP_MS = 20  # from "stop" or "ponderhit" to "bestmove", and beyond a move time

# (FEN, moves to mate: positive for the side to move, negative when it is mated)
MATE_ROOTS = [
    ("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1),
    ("r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1),
    ("6k1/5R2/8/8/8/3K4/8/5R2 w - - 0 1", 2),
    ("3k4/8/6R1/8/8/3K4/1R6/8 w - - 2 2", 3),
    ("8/2k5/8/8/8/3K4/1R6/6R1 w - - 0 1", 4),
    ("8/8/6K1/8/3Q4/8/8/7k w - - 0 1", 5),
    ("7k/8/6KQ/8/8/8/8/8 b - - 0 1", -1),
    ("8/8/8/8/5K1k/7R/2R5/8 b - - 1 1", -2),
    ("8/2k5/6R1/8/8/3K4/1R6/8 b - - 1 1", -3),
    ("8/8/8/7K/3Q4/8/8/7k b - - 1 1", -4),
    ("5N2/2k5/4K3/8/8/8/5Q2/8 b - - 1 1", -5),
]


def timed_searches(fen):
    """Every kind of search of one root, each timed."""
    position = fen_position(fen)
    steps = []
    for delay in ("0.1", "1", "5", "10"):
        steps += [position, "go infinite", "hold " + delay, "within %d stop" % STOP_MS]
    for movetime in (1000, 3000):
        steps += [position, "within %d go movetime %d" % (movetime + STOP_MS, movetime)]
    # Pondering past the whole clock: the held stop answers "ponderhit" at once.
    steps += [position, "go ponder", "hold 1", "within %d stop" % STOP_MS,
              position, "go ponder wtime 500 btime 500", "hold 1", "within %d ponderhit" % STOP_MS,
              position, "within 10000 go depth 90"]
    return steps


def run_session(path, bound, name, steps):
    oracle = LegalMoves()
    session = Session(path, oracle, bound, check_memory=False, timed=True)
    try:
        session.run(steps)
        worst = max(session.timings, key=lambda t: t[0] - t[1])
        return "ok   %s (closest: %.1f ms of %g)" % (name, worst[0], worst[1]), True
    except Exception as error:  # report every failing session, then fail
        return "FAIL %s: %s" % (name, error), False
    finally:
        oracle.close()


def main():
    path = engine_path()
    if not have_stockfish():
        print("stockfish not installed: skipped")
        return 0
    if sanitizer_build(os.path.dirname(path)):
        print("sanitizer build: timings skipped")
        return 0
    table = []
    for fen, mate in MATE_ROOTS:
        for root in (fen, mirror_fen(fen)):
            table.append(("mate %+d %s" % (mate, root), timed_searches(root)))
    workers = max(1, min(5, (os.cpu_count() or 2) // 2))
    with ThreadPoolExecutor(workers) as pool:
        results = list(pool.map(lambda case: run_session(path, BOUND, *case), table))
    for line, _ in results:
        print(line)
    failed = sum(1 for _, ok in results if not ok)
    print("%d passed, %d failed" % (len(table) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
