#!/usr/bin/env python3
"""Bench: drives the engine over standard input, as a GUI would.

Parts (--parts, comma-separated; all by default):
  nodes    "ucinewgame", "position fen ...", "go depth N" on each bench position; prints the
           total node count (sum of the nodes field of each search's last "info" line), the
           time and the nodes per second.
  compare  Debian's glaurung and toga2 (when installed) on the same positions, interleaved with
           the engines position by position: each reference gets the time the first engine took
           (one thread, own book off). Prints, per engine and reference, the nodes per second
           ratio of the totals, the ratio of the medians over the positions and the median of
           the per-position ratios; with several engines also each one's ratios to the first
           engine of the same file name (build/engine against old/engine, say). With --repeats
           N every program searches each position N times in turn and the fastest counts, which
           filters out the moments when other work on the machine takes the processor.
  depth    "go movetime 1000" on each position, engines interleaved; prints the median depth
           of the last principal-variation line.
  latency  "go infinite" on a few positions, then "isready" and "stop" while it searches; prints
           the worst delay to "readyok" and to "bestmove" over the tries.

--engine takes a comma-separated list (for example build/engine,build/engine32): the parts run
every engine, interleaved where they measure speed, so that a shared, noisy machine slows all
alike. --nodes-only prints just the total node count (one line per round and engine) for the
determinism test.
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
PARTS = ("nodes", "compare", "depth", "latency")
DEPTH_MOVETIME_MS = 1000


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


def nps(nodes, seconds):
    return (nodes or 0) / seconds if seconds > 0 else 0.0


def run_compare(paths, references, depth, repeats, verbose):
    """The bench positions, interleaved: every engine to the depth, then every reference for the
    time the first engine took, all of that `repeats` times over before the next position; of
    the repeats the fastest counts. Returns {path: [(nodes, seconds) per position]}."""
    programs = [(path, start(path)) for path in paths]
    for path in references:
        engine = start(path)
        configure_reference(engine)
        programs.append((path, engine))
    results = {path: [] for path, _ in programs}
    for index, fen in enumerate(BENCH_POSITIONS):
        ms = None
        fastest = {}
        for _ in range(repeats):
            for path, engine in programs:
                go = "go depth %d" % depth if ms is None or path in paths else "go movetime %d" % ms
                nodes, seconds = search(engine, fen, go)
                if ms is None:
                    ms = max(1, int(math.ceil(seconds * 1000.0)))
                if path not in fastest or nps(nodes, seconds) > nps(*fastest[path]):
                    fastest[path] = (nodes, seconds)
                if verbose:
                    print("  %-24s position %2d: %s  nodes %s time %.3f s" % (path, index + 1, go, nodes, seconds))
        for path, _ in programs:
            results[path].append(fastest[path])
    for _, engine in programs:
        engine.quit()
    return results


def speed_ratios(ours, theirs):
    """(ratio of the totals, ratio of the medians over the positions, median of the
    per-position ratios) of the nodes per second."""
    our_rates = [nps(n, s) for n, s in ours]
    their_rates = [nps(n, s) for n, s in theirs]
    total = totals(ours)[2] / totals(theirs)[2] if totals(theirs)[2] > 0 else float("nan")
    medians = statistics.median(our_rates) / statistics.median(their_rates) \
        if statistics.median(their_rates) > 0 else float("nan")
    per_position = statistics.median([a / b for a, b in zip(our_rates, their_rates) if b > 0] or [float("nan")])
    return total, medians, per_position


def report_compare(paths, references, results):
    for path in paths + references:
        nodes, seconds, rate = totals(results[path])
        print("%-24s nodes %d  time %.3f s  nps %.0f  median nps %.0f"
              % (path, nodes, seconds, rate, statistics.median([nps(n, s) for n, s in results[path]])))
    for path in paths:
        # Against each reference, and against the first engine of the same file name (an
        # earlier build of the same word size).
        same_name = [p for p in paths if os.path.basename(p) == os.path.basename(path)]
        for other in references + [p for p in same_name[:1] if p != path]:
            total, medians, per_position = speed_ratios(results[path], results[other])
            print("%s / %s nps: total %.3f  median over the positions %.3f  per-position median %.3f"
                  % (path, os.path.basename(other) if other in references else other,
                     total, medians, per_position))


def last_depth(lines):
    """The depth field of the last principal-variation line, or None."""
    for line, _ in reversed(lines):
        words = line.split()
        if words[:1] == ["info"] and "pv" in words and "depth" in words:
            index = words.index("depth")
            if index + 1 < len(words) and words[index + 1].isdigit():
                return int(words[index + 1])
    return None


def run_depth(paths, verbose):
    """Depth reached in a fixed time per position, engines interleaved: {path: [depth]}."""
    engines = [(path, start(path)) for path in paths]
    depths = {path: [] for path in paths}
    for index, fen in enumerate(BENCH_POSITIONS):
        for path, engine in engines:
            engine.send("ucinewgame\nposition fen %s\n" % fen)
            engine.sync()
            engine.send("go movetime %d\n" % DEPTH_MOVETIME_MS)
            depth = last_depth(engine.read_until("bestmove", SEARCH_BOUND))
            depths[path].append(depth or 0)
            if verbose:
                print("  %-24s position %2d: depth %s" % (path, index + 1, depth))
    for _, engine in engines:
        engine.quit()
    return depths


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
    parser.add_argument("--engine", default="build/engine",
                        help="engine program(s), comma-separated (default build/engine)")
    parser.add_argument("--depth", type=int, default=DEFAULT_DEPTH, help="search depth in plies (default %d)" % DEFAULT_DEPTH)
    parser.add_argument("--parts", default=",".join(PARTS), help="which parts to run: %s" % ",".join(PARTS))
    parser.add_argument("--nodes-only", action="store_true", help="print only the total node count")
    parser.add_argument("--rounds", type=int, default=1,
                        help="run the positions this many times in one process (default 1)")
    parser.add_argument("--repeats", type=int, default=1,
                        help="compare: search each position this many times in turn, the fastest counts (default 1)")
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
    paths = [p for p in args.engine.split(",") if p]
    try:
        if args.nodes_only:
            for path in paths:
                for per_position in run_nodes(path, args.depth, args.rounds, False):
                    print(totals(per_position)[0])
            return 0

        print("engine %s" % ", ".join(paths))
        if "nodes" in args.parts:
            print("%d positions, go depth %d" % (len(BENCH_POSITIONS), args.depth))
            for path in paths:
                for number, per_position in enumerate(run_nodes(path, args.depth, args.rounds, args.verbose)):
                    nodes, seconds, rate = totals(per_position)
                    missing = sum(1 for n, _ in per_position if n is None)
                    print("%s round %d: total nodes %d  time %.3f s  nps %.0f%s"
                          % (path, number + 1, nodes, seconds, rate,
                             "  (%d searches printed no node count)" % missing if missing else ""))

        if "compare" in args.parts:
            references = []
            for path in [p for p in args.references.split(",") if p]:
                if os.path.exists(path):
                    references.append(path)
                else:
                    print("%s: not installed, skipped" % path)
            print("compare, interleaved: %d positions, go depth %d, the references for the time of %s"
                  % (len(BENCH_POSITIONS), args.depth, paths[0]))
            for number in range(args.rounds):
                if args.rounds > 1:
                    print("round %d" % (number + 1))
                report_compare(paths, references,
                               run_compare(paths, references, args.depth, args.repeats, args.verbose))

        if "depth" in args.parts:
            depths = run_depth(paths, args.verbose)
            for path in paths:
                print("%s depth in %d ms: median %s  (per position %s)"
                      % (path, DEPTH_MOVETIME_MS, statistics.median(depths[path]),
                         " ".join(str(d) for d in depths[path])))

        if "latency" in args.parts:
            for path in paths:
                ready, stop, early = measure_latency(path, args.tries, args.seed)
                print("%s isready -> readyok during a search: worst %.1f ms, median %.1f ms (%d tries)"
                      % (path, max(ready), statistics.median(ready), len(ready)))
                if stop:
                    print("%s stop -> bestmove: worst %.1f ms, median %.1f ms (%d tries)"
                          % (path, max(stop), statistics.median(stop), len(stop)))
                if early:
                    print("note: %d \"go infinite\" searches printed \"bestmove\" before \"stop\"" % early)
    except (EngineExited, NoReply) as error:
        print("engine fault: %s" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
