"""Searches are deterministic: a fixed list of positions searched with "go depth N" over standard
input gives the same last lines (depth, score, nodes and line of play; time and speed aside) and
the same moves in a second process, in the other word size's program, in the program of the
same word size that leaves the processor's popcount and pext instructions unused
(portable_engine), and again after "ucinewgame" in the same process. One process runs
three passes over the list: a new game before each position, then one game through all of them
(the table carries over), then the first pass again. Prints the node totals."""
import os
import re
import sys

from uci_session import Engine, engine_path, sanitizer_build

# (position, depth): a few million nodes in all.
POSITIONS = [
    ("startpos", 14),
    ("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 10),
    ("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 14),
    ("r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8", 12),
    ("r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 10),
    ("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 14),
    ("8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1", 16),
    ("2r3k1/1q1nbppp/r3p3/3pP3/pPpP4/P1Q2N2/2RN1PPP/2R4K b - - 0 23", 12),
    ("8/5pk1/6p1/7p/1Q5P/6P1/5PK1/3q4 b - - 0 40", 14),
    ("rnbqkb1r/pp1ppppp/5n2/2pP4/8/8/PPP1PPPP/RNBQKBNR w KQkq c6 0 3", 12),
]
SANITIZER_DEPTH_CUT = 2  # the sanitizer build runs about ten times slower
PASSES = ["a new game before each position", "one game through the list", "the first pass again"]

FINAL_LINE = re.compile(r"info depth (\d+) score (\S+ -?\d+) time \d+ nodes (\d+) nps \d+ pv (.*)$")


def position_command(position):
    return "position startpos" if position == "startpos" else "position fen " + position


def run(path, positions):
    """Per pass, per position: (depth, score, nodes, line of play, bestmove line). Each search is
    sent once the one before has answered: lines sent during a search are read and dropped."""
    eng = Engine(path)
    passes = []
    for index, _ in enumerate(PASSES):
        if index == 1:
            eng.send("ucinewgame\n")
        results = []
        for position, depth in positions:
            if index != 1:
                eng.send("ucinewgame\n")
            eng.send("%s\ngo depth %d\n" % (position_command(position), depth))
            lines = eng.read_until("bestmove", timeout=300)
            finals = [FINAL_LINE.match(line) for line in lines[:-1]]
            if not finals or not finals[-1]:
                raise AssertionError("%s: %r without a line before it" % (path, lines[-1]))
            results.append(finals[-1].groups() + (lines[-1],))
        passes.append(results)
    eng.send("quit\n")
    if eng.proc.wait(10) != 0:
        raise AssertionError("%s: exit status %d" % (path, eng.proc.returncode))
    return passes


def total_nodes(results):
    return sum(int(nodes) for _, _, nodes, _, _ in results)


def compare(what, ours, theirs, positions):
    for (position, _), a, b in zip(positions, ours, theirs):
        if a != b:
            raise AssertionError("%s differ at %s:\n  %s\n  %s" % (what, position, a, b))


def main():
    path = engine_path()
    positions = POSITIONS
    if sanitizer_build(os.path.dirname(path)):
        positions = [(position, max(1, depth - SANITIZER_DEPTH_CUT)) for position, depth in POSITIONS]
    first = run(path, positions)
    for name, results in zip(PASSES, first):
        print("%s: %d nodes" % (name, total_nodes(results)))
    if total_nodes(first[0]) == 0:
        raise AssertionError("the searches counted no nodes")
    compare("the first pass and the pass after \"ucinewgame\"", first[0], first[2], positions)
    second = run(path, positions)
    for index, name in enumerate(PASSES):
        compare("two processes (%s)" % name, first[index], second[index], positions)
    def same_as(program):
        theirs = run(program, positions)
        for index, name in enumerate(PASSES):
            compare("%s and %s (%s)" % (os.path.basename(path), os.path.basename(program), name),
                    first[index], theirs[index], positions)

    other = path[:-2] if path.endswith("32") else path + "32"
    checked = "in a second process and after \"ucinewgame\""
    if os.path.exists(other):
        same_as(other)
        checked += " and in both word sizes"
    else:
        print("%s not built: no comparison of the word sizes" % other)
    suffix = "32" if path.endswith("32") else ""
    portable = os.path.join(os.path.dirname(path), "portable_engine" + suffix)
    if not os.path.exists(portable):
        raise AssertionError("%s not built" % portable)
    same_as(portable)
    checked += " and without the optional instructions"
    print("ok   the same searches %s" % checked)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as error:
        print("FAIL %s" % error)
        sys.exit(1)
