"""The recorded search signature: fixed-depth searches over standard input, and the full output of
the node-count programs, compared with the files recorded under tests/data/. Every other search
test compares a run with another run of the same code; this one notices when the search itself
changes. A change that is meant to move the search records the files again in the same commit:

    tests/scripts/test_search_signature.py --build-dir build --record

(the release build; the 32-bit programs must then agree with them, which the test checks)."""
import argparse
import os
import re
import subprocess
import sys

from uci_session import Engine

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
SIGNATURE = os.path.join(DATA, "search_signature.txt")
NODE_PROGRAMS = ["qsearch_nodes", "shallow_nodes", "pv_qsearch_nodes", "deep_check_nodes", "cut_all_nodes"]

# (position, depth in plies): openings, middlegames, endgames, a root in check and a mate.
POSITIONS = [
    ("startpos", 13),
    ("r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4", 12),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 9),
    ("r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 11),
    ("3r2k1/pp3ppp/2n1b3/2bqp3/8/1BP1BN2/PP3PPP/3Q1RK1 b - - 3 18", 11),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 15),
    ("8/8/1p1k4/1P6/2PK4/8/8/8 w - - 0 1", 24),
    ("5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b - - 0 1", 14),
    ("rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3", 12),
    ("r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 12),
]

FINAL_LINE = re.compile(r"info depth (\d+) score (\S+ -?\d+) time \d+ nodes (\d+) nps \d+ pv (.*)$")


def signature_lines(path):
    """One line per search (position, depth, nodes, score, best move, line), then the total."""
    eng = Engine(path)
    out, total = [], 0
    for position, depth in POSITIONS:
        command = "position startpos" if position == "startpos" else "position fen " + position
        eng.send("ucinewgame\n%s\ngo depth %d\n" % (command, depth))
        lines = eng.read_until("bestmove", timeout=600)
        final = FINAL_LINE.match(lines[-2]) if len(lines) >= 2 else None
        if not final:
            raise AssertionError("%s: no final line before %r at %s" % (path, lines[-1], position))
        _, score, nodes, line = final.groups()
        out.append("%s | depth %d | nodes %s | score %s | %s | pv %s"
                   % (position, depth, nodes, score, lines[-1], line))
        total += int(nodes)
    eng.send("quit\n")
    if eng.proc.wait(10) != 0:
        raise AssertionError("%s: exit status %d" % (path, eng.proc.returncode))
    return out + ["total nodes %d" % total]


def program_lines(path):
    done = subprocess.run([path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    if done.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s" % (path, done.returncode, done.stdout.decode()[-2000:]))
    return done.stdout.decode().splitlines()


def recorded_file(name):
    return SIGNATURE if name == "engine" else os.path.join(DATA, "node_counts", name + ".txt")


def compare(what, lines, name):
    with open(recorded_file(name)) as f:
        recorded = f.read().splitlines()
    for number, (a, b) in enumerate(zip(lines, recorded), 1):
        if a != b:
            raise AssertionError("%s differs from %s at line %d:\n  now      %s\n  recorded %s"
                                 % (what, os.path.relpath(recorded_file(name)), number, a, b))
    if len(lines) != len(recorded):
        raise AssertionError("%s: %d lines, %d recorded" % (what, len(lines), len(recorded)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    parser.add_argument("--suffix", default="")
    parser.add_argument("--record", action="store_true", help="write the files from this build")
    args = parser.parse_args()
    runs = [("engine", signature_lines)] + [(name, program_lines) for name in NODE_PROGRAMS]
    failed = 0
    for name, run in runs:
        path = os.path.join(args.build_dir, name + args.suffix)
        lines = run(path)
        if args.record:
            os.makedirs(os.path.dirname(recorded_file(name)), exist_ok=True)
            with open(recorded_file(name), "w") as f:
                f.write("\n".join(lines) + "\n")
            print("recorded %s: %s" % (os.path.relpath(recorded_file(name)), lines[-1]))
            continue
        try:
            compare(os.path.basename(path), lines, name)
            print("ok   %s: %s" % (os.path.basename(path), lines[-1]))
        except AssertionError as error:
            failed += 1
            print("FAIL %s" % error)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
