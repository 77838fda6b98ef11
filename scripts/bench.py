#!/usr/bin/env python3
"""Bench: drives the engine over standard input, as a GUI would.

Parts (--parts, comma-separated; all by default):
  nodes    "ucinewgame", "position fen ...", "go depth N" on each bench position; prints the
           total node count (sum of the nodes field of each search's last "info" line), the
           time and the nodes per second.
  compare  Debian's glaurung and toga2 (when installed) on the same positions for the same time
           each (one thread, own book off); prints their nodes per second and the ratio.
  latency  "go infinite" on a few positions, then "isready" and "stop" while it searches; prints
           the worst delay to "readyok" and to "bestmove" over the tries.

--nodes-only prints just the total node count (one line per round) for the determinism test.
The bench prints figures; it asserts nothing about speed."""
import argparse
import math
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uci_pipe import EngineExited, NoReply, UciProcess, last_nodes  # noqa: E402

# Openings, middlegames, endgames.
BENCH_POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
    "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6",
    "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 3 4",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP2BPPP/R1BQK2R b KQ - 3 6",
    "rnbqk1nr/ppp2ppp/4p3/3pP3/1b1P4/2N5/PPP2PPP/R1BQKBNR b KQkq - 1 4",
    "rn1qkbnr/pp2pppp/2p5/3pPb2/3P4/8/PPP2PPP/RNBQKBNR w KQkq - 1 4",
    "rnbqkb1r/pppp1ppp/5n2/4p3/2P5/2N5/PP1PPPPP/R1BQKBNR w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "2r2rk1/pp1bqppp/2n1pn2/3p4/2PP4/P1N1PN2/1P3PPP/R2QKB1R w KQ - 1 12",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPP1Q1PP/2KR3R w - - 4 13",
    "2kr3r/ppqn1pp1/2pbp2p/7P/3P4/3Q1NP1/PPP2P2/2KR3R b - - 2 16",
    "r3r1k1/1pq2pp1/p1p2n1p/3p4/3P1B2/2P2Q1P/PP3PP1/R3R1K1 w - - 0 20",
    "3r2k1/pp3ppp/2n1b3/2bqp3/8/1BP1BN2/PP3PPP/3Q1RK1 b - - 3 18",
    "r4rk1/ppp2ppp/2nbbn2/3qp3/8/2NPBNP1/PPQ1PPBP/R4RK1 w - - 4 11",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "r1bq1r1k/1pp1n1pp/1p1p4/4p2Q/4Pp2/1BNP4/PPP2PPP/3R1RK1 w - - 2 14",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - - 0 1",
    "8/5pk1/6p1/8/5P2/r5P1/5K2/1R6 w - - 0 40",
    "8/4k3/3p1p2/2pP1P2/2P3K1/4B3/8/5n2 w - - 0 50",
    "8/p4pk1/1p4p1/2pn4/2P5/1P3PP1/P4K1P/4B3 w - - 0 35",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 b - - 0 40",
    "5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b - - 0 1",
    "8/8/1p1k4/1P6/2PK4/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/3Q4/4K3 w - - 0 1",
    "6k1/8/6K1/8/8/3r4/8/4Q3 w - - 0 1",
]

# "go infinite" for the delay measurements: a quiet opening, sharp middlegames, an endgame.
LATENCY_POSITIONS = [BENCH_POSITIONS[0], BENCH_POSITIONS[8], BENCH_POSITIONS[18], BENCH_POSITIONS[20]]

REFERENCES = ["/usr/games/glaurung", "/usr/games/toga2"]
DEFAULT_DEPTH = 10
SEARCH_BOUND = 600.0  # seconds: liveness bound of one bench search
REPLY_BOUND = 10.0  # seconds: liveness bound of "readyok" and of "bestmove" after "stop"
PARTS = ("nodes", "compare", "latency")


def start(path):
    engine = UciProcess(path)
    engine.handshake()
    return engine


def search(engine, fen, go):
    """One search from a fresh game: (nodes or None, seconds from "go" to "bestmove")."""
    engine.send("ucinewgame\nposition fen %s\n" % fen)
    engine.sync()  # the table is cleared before the clock starts
    sent = engine.send(go + "\n")
    lines = engine.read_until("bestmove", SEARCH_BOUND)
    return last_nodes(lines), lines[-1][1] - sent


def run_nodes(path, depth, rounds, verbose):
    """Every bench position to the depth, in one process; per round the list of
    (nodes, seconds) per position."""
    engine = start(path)
    results = []
    for round_number in range(rounds):
        per_position = []
        for index, fen in enumerate(BENCH_POSITIONS):
            nodes, seconds = search(engine, fen, "go depth %d" % depth)
            per_position.append((nodes, seconds))
            if verbose:
                print("  round %d position %2d: nodes %s time %.3f s  %s"
                      % (round_number + 1, index + 1, nodes, seconds, fen))
        results.append(per_position)
    engine.quit()
    return results


def totals(per_position):
    nodes = sum(n or 0 for n, _ in per_position)
    seconds = sum(s for _, s in per_position)
    return nodes, seconds, (nodes / seconds if seconds > 0 else 0.0)


def configure_reference(engine):
    """One thread, no book, no pondering, the engine's default table size."""
    for name, value in (("Threads", 1), ("Number of Threads", 1), ("OwnBook", "false"),
                        ("Ponder", "false"), ("Hash", 128)):
        if engine.has_option(name):
            engine.set_option(name, value)
    engine.sync()


def run_reference(path, times_ms, verbose):
    engine = start(path)
    configure_reference(engine)
    per_position = []
    for index, (fen, ms) in enumerate(zip(BENCH_POSITIONS, times_ms)):
        nodes, seconds = search(engine, fen, "go movetime %d" % ms)
        per_position.append((nodes, seconds))
        if verbose:
            print("  %s position %2d: movetime %d nodes %s time %.3f s"
                  % (os.path.basename(path), index + 1, ms, nodes, seconds))
    engine.quit()
    return per_position


def measure_latency(path, tries, seed):
    """Worst and median delays (ms) of "readyok" and of "bestmove" during "go infinite"."""
    rng = random.Random(seed)
    engine = start(path)
    ready_delays, stop_delays, early = [], [], 0
    for attempt in range(tries):
        fen = LATENCY_POSITIONS[attempt % len(LATENCY_POSITIONS)]
        engine.send("ucinewgame\nposition fen %s\n" % fen)
        engine.sync()
        engine.send("go infinite\n")
        time.sleep(rng.uniform(0.1, 0.6))
        sent = engine.send("isready\n")
        lines = engine.read_until("readyok", REPLY_BOUND)
        ready_delays.append((lines[-1][1] - sent) * 1000.0)
        time.sleep(rng.uniform(0.0, 0.3))
        sent = engine.send("stop\n")
        if any(line.startswith("bestmove") for line, _ in lines):
            early += 1  # nothing left to stop; the next sync reads past the stray line
            continue
        lines = engine.read_until("bestmove", REPLY_BOUND)
        stop_delays.append((lines[-1][1] - sent) * 1000.0)
    engine.quit()
    return ready_delays, stop_delays, early


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default="build/engine", help="engine program (default build/engine)")
    parser.add_argument("--depth", type=int, default=DEFAULT_DEPTH, help="search depth in plies (default %d)" % DEFAULT_DEPTH)
    parser.add_argument("--parts", default=",".join(PARTS), help="which parts to run: %s" % ",".join(PARTS))
    parser.add_argument("--nodes-only", action="store_true", help="print only the total node count")
    parser.add_argument("--rounds", type=int, default=1,
                        help="run the positions this many times in one process (default 1)")
    parser.add_argument("--references", default=",".join(REFERENCES),
                        help="programs to compare with (comma-separated; skipped when missing)")
    parser.add_argument("--tries", type=int, default=20, help="tries of each delay measurement (default 20)")
    parser.add_argument("--seed", type=int, default=12, help="seed of the delay measurement's pauses")
    parser.add_argument("-v", "--verbose", action="store_true", help="print every search")
    args = parser.parse_args()
    args.parts = [p for p in args.parts.split(",") if p]
    unknown = set(args.parts) - set(PARTS)
    if unknown:
        parser.error("unknown part(s): %s" % ",".join(sorted(unknown)))
    return args


def main():
    args = parse_args()
    try:
        if args.nodes_only:
            for per_position in run_nodes(args.engine, args.depth, args.rounds, False):
                print(totals(per_position)[0])
            return 0

        print("engine %s" % args.engine)
        ours = None
        if "nodes" in args.parts or "compare" in args.parts:
            print("%d positions, go depth %d" % (len(BENCH_POSITIONS), args.depth))
            rounds = run_nodes(args.engine, args.depth, args.rounds, args.verbose)
            for number, per_position in enumerate(rounds):
                nodes, seconds, nps = totals(per_position)
                missing = sum(1 for n, _ in per_position if n is None)
                print("round %d: total nodes %d  time %.3f s  nps %.0f%s"
                      % (number + 1, nodes, seconds, nps,
                         "  (%d searches printed no node count)" % missing if missing else ""))
            ours = rounds[0]

        if "compare" in args.parts:
            _, _, our_nps = totals(ours)
            # Each reference gets the time the engine took on the same position.
            times_ms = [max(1, int(math.ceil(s * 1000.0))) for _, s in ours]
            for path in [p for p in args.references.split(",") if p]:
                if not os.path.exists(path):
                    print("%s: not installed, skipped" % path)
                    continue
                try:
                    nodes, seconds, nps = totals(run_reference(path, times_ms, args.verbose))
                except (EngineExited, NoReply) as error:
                    print("%s: failed (%s), skipped" % (path, error))
                    continue
                ratio = our_nps / nps if nps > 0 else float("nan")
                print("%s (the same time per position): nodes %d  time %.3f s  nps %.0f  engine/%s nps ratio %.2f"
                      % (os.path.basename(path), nodes, seconds, nps, os.path.basename(path), ratio))

        if "latency" in args.parts:
            ready, stop, early = measure_latency(args.engine, args.tries, args.seed)
            print("isready -> readyok during a search: worst %.1f ms, median %.1f ms (%d tries)"
                  % (max(ready), statistics.median(ready), len(ready)))
            if stop:
                print("stop -> bestmove: worst %.1f ms, median %.1f ms (%d tries)"
                      % (max(stop), statistics.median(stop), len(stop)))
            if early:
                print("note: %d \"go infinite\" searches printed \"bestmove\" before \"stop\"" % early)
    except (EngineExited, NoReply) as error:
        print("engine fault: %s" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
