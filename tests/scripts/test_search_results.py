"""What "go" answers, over real pipes: mates in one to four moves for both colours (each position
also as its colour mirror) with the right "score mate N" and a move that keeps the mate, checked
with Debian's stockfish, at a fixed depth and at a fixed time; material-winning moves at a fixed
depth and time; mated and stalemated roots; a single legal move under a clock; depth
limits; and the same node counts from two runs of the same commands."""
import os
import re

from stockfish_oracle import Stockfish, have_stockfish
from uci_session import Engine, mirror_fen, run

# (FEN, moves to mate for the side to move)
MATES = [
    ("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1),
    ("1k6/ppp5/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1),
    ("k7/8/2K5/8/8/8/8/1R6 w - - 0 1", 2),
    ("6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2),
    ("r1b2k1r/ppp1bppp/8/1B1Q4/5q2/2P5/PPP2PPP/R3R1K1 w - - 1 1", 2),
    ("r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3),
    ("2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3),
    ("2R5/8/8/5K2/8/7N/8/5k2 w - - 0 1", 4),
]

# Positions where one move wins material and every other falls far short (stockfish's verdict,
# multipv 2 at depth 14: the best move at least 250 ahead of the second).
TACTICS = [
    ("r3kbnr/p1pnpp2/qp1p3p/3b2p1/3N2P1/2NPP2B/PPP2P1P/R1BQK2R w KQkq - 3 12", "c3d5"),
    ("r1bq1rk1/1pppnp2/2n1p1pp/p5b1/7P/P1P1PP2/1P1PQ2R/RNB1KBN1 w Q - 2 11", "h4g5"),
    ("rnbq1b2/pp2p2r/2p1k1pn/Q6p/2PP1p2/4pN1P/PP1N1PP1/R1B1KBR1 w Q - 2 13", "a5d8"),
    ("1r1qkbnr/4p1pp/p2Q1p2/1p1P1b2/3nP2P/3B1NP1/PP1P1P2/RNB1K2R b KQk - 2 12", "d4f3"),
    ("1Bb1kbnr/rpqpp1pp/8/p4p2/4P3/NpPP4/PP1K1PPP/R4BNR w k - 0 9", "b8c7"),
    ("rn2kb1r/1p2ppp1/p1pp3n/4q1Np/P4Pb1/1P4PB/2PPP2P/RNBQK2R w KQkq - 1 10", "f4e5"),
    ("rnbqk1n1/pppp2r1/1b2p2p/1P3B2/3P2Qp/P3P3/2P2PPR/RNB1K1N1 w Qq - 0 11", "g4g7"),
    ("r1bqk1nr/1pp2p2/p1n5/3pppP1/2P1P2Q/N5P1/PP1P2BP/R1B1K2R b KQkq - 1 14", "h8h4"),
    ("r1bqk1nr/p1pp1p2/4p1pb/1p2n2p/3QP3/N7/PPPP1PPP/R1B1KBNR w KQkq - 2 8", "d4e5"),
    ("rnbk2nr/p1pp1p1p/8/4pqp1/1bp1PP1P/2PP4/PP2B1P1/RNB1K1NR w KQ - 1 10", "e4f5"),
    ("r1bn2nr/pp2k3/7p/2Pppp2/2P2p1q/6PP/PB2PKB1/RN2Q1NR w - - 2 15", "g3h4"),
    ("rn1q1bnr/1bpkp1pp/pp1p4/5p2/4PPQP/P4N2/RPPP2P1/1NB1KB1R b K - 4 7", "f5g4"),
    ("rnbqkb1r/p2p1ppp/1p2p3/2p5/Q5nP/2PP3N/PP1NPPPR/R1B1KB2 w Qkq - 2 9", "a4g4"),
    ("rnb1k1n1/p2p1pp1/1pp4r/q3p2p/2P5/b5PP/NP1PPP2/1RBQKBNR w Kq - 2 8", "b2a3"),
]

# Roots without a legal move answer "bestmove a1a1" and nothing else.
NO_MOVE_ROOTS = [
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",      # stalemate
    "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1",   # mated
]

# One legal move: with a clock a single iteration, its final line at depth 1.
SINGLE_MOVE = "k7/8/2K5/8/8/8/8/1R6 b - - 0 1"


def mirror_move(move):
    return move[0] + str(9 - int(move[1])) + move[2] + str(9 - int(move[3])) + move[4:]


def search(eng, fen, go):
    eng.send("ucinewgame\nposition fen %s\n%s\n" % (fen, go))
    return eng.read_until("bestmove", timeout=120)


def final_info(lines):
    infos = [line for line in lines if " pv " in line]
    return infos[-1] if infos else None


def test_mates_for_both_colours(path):
    if not have_stockfish():
        print("stockfish not installed: mate checks skipped")
        return
    sf = Stockfish()
    eng = Engine(path)
    for fen, n in MATES:
        for position in (fen, mirror_fen(fen)):
            # Deep enough that no longer mate hides the shortest.
            lines = search(eng, position, "go depth %d" % (2 * n + 4))
            info = final_info(lines)
            assert info and " score mate %d " % n in info, (position, info)
            best = lines[-1].split()[1]
            assert best in sf.legal_moves(position), (position, lines[-1])
            assert info.split(" pv ")[1].split()[0] == best, (position, info, lines[-1])
            # After the move the other side is mated in n - 1.
            assert sf.score(position, [best]) == ("mate", -(n - 1)), (position, best)
    eng.send("quit\n")
    sf.close()


def test_mates_at_a_fixed_time(path):
    eng = Engine(path)
    for fen, n in MATES:
        for position in (fen, mirror_fen(fen)):
            lines = search(eng, position, "go movetime 3000 wtime 30000 btime 30000")
            info = final_info(lines)
            assert info and " score mate %d " % n in info, (position, info)
    eng.send("quit\n")


def test_tactics_at_a_fixed_depth_and_time(path):
    eng = Engine(path)
    for fen, best in TACTICS:
        for position, move in ((fen, best), (mirror_fen(fen), mirror_move(best))):
            for go in ("go depth 10", "go movetime 500 wtime 5000 btime 5000"):
                answer = search(eng, position, go)[-1]
                assert answer.split()[1] == move, (position, go, answer)
    eng.send("quit\n")


def test_roots_without_a_move(path):
    eng = Engine(path)
    for fen in NO_MOVE_ROOTS:
        for position in (fen, mirror_fen(fen)):
            for go in ("go depth 6", "go wtime 1000 btime 1000"):
                assert search(eng, position, go) == ["bestmove a1a1"], (position, go)
    eng.send("quit\n")


def test_single_legal_move_with_a_clock(path):
    eng = Engine(path)
    for position in (SINGLE_MOVE, mirror_fen(SINGLE_MOVE)):
        lines = search(eng, position, "go wtime 60000 btime 60000")
        assert final_info(lines).startswith("info depth 1 "), lines
        assert lines[-1].split()[1] in ("a8a7", "a1a2"), lines
    eng.send("quit\n")


def test_depth_limit_shows_in_the_final_line(path):
    eng = Engine(path)
    for depth in (1, 5, 7):
        lines = search(eng, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                       "go depth %d" % depth)
        assert final_info(lines).startswith("info depth %d " % depth), lines[-2:]
    eng.send("quit\n")


def node_lines(path, searches):
    """Each search's lines, times left out; every "go" waits for the "bestmove" before it."""
    eng = Engine(path)
    out = []
    for position, go in searches:
        eng.send("%s\n%s\n" % (position, go))
        out += [re.sub(r" (time|nps) \d+", "", line) for line in eng.read_until("bestmove", timeout=120)]
    eng.send("quit\n")
    return out


def test_node_counts_repeat_and_match_the_other_word_size(path):
    searches = [("position startpos", "go depth 8"),
                ("position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", "go depth 6"),
                ("position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "go depth 10")]
    first = node_lines(path, searches)
    assert first == node_lines(path, searches), "a second run printed other lines"
    other = path[:-2] if path.endswith("32") else path + "32"
    if os.path.exists(other):
        assert first == node_lines(other, searches), "64-bit and 32-bit programs differ"


if __name__ == "__main__":
    run([test_mates_for_both_colours, test_mates_at_a_fixed_time, test_tactics_at_a_fixed_depth_and_time,
         test_roots_without_a_move, test_single_legal_move_with_a_clock,
         test_depth_limit_shows_in_the_final_line, test_node_counts_repeat_and_match_the_other_word_size])
