"""The "position" command over real pipes with refused FEN texts and move lists: each leaves an
engine that answers "isready", answers "go" at once, and takes the next good position."""
from uci_session import Engine, run

REFUSED_FENS = [
    "",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1",
    "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/ppppp",
    "8/8/8/8/8/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K2P w - - 0 1",
    "4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1",
    "QQQQQQQQ/QQQQQQQQ/8/8/8/8/8/k3K3 b - - 0 1",
    "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",
    "8/8/8/8/8/3k4/3K4/8 b - - 0 1",
]

# Each stops at its last token, which is no legal move of the position reached.
REFUSED_MOVE_LISTS = [
    "e2e4 e7e5 e4e5",
    "e2e4 e7e5 e1e3",
    "e7e5",
    "e2e4 e7e5 d1h5 f7f6",
    "e2e4 E7E5",
    "e2e4 e7",
    "e2e4 e7e5x",
    "e2e4q",
    "e2e4 a1a1",
    "e2e4 i7i5",
]


def ask_ready(eng):
    eng.send("isready\n")
    assert eng.read_line() == "readyok"


def go(eng, command="go depth 2"):
    eng.send(command + "\n")
    return eng.read_until("bestmove", timeout=30)[-1]


def search_is_real(eng):
    """The search's stand-in answers every "go" with a1a1; the real one finds moves."""
    eng.send("position startpos\n")
    return go(eng, "go depth 1") != "bestmove a1a1"


def test_refused_fens_answer_go_at_once(path):
    eng = Engine(path)
    for fen in REFUSED_FENS:
        eng.send("position fen %s\n" % fen)
        ask_ready(eng)
        eng.send("go depth 5\n")
        assert eng.read_line(timeout=5) == "bestmove a1a1", fen
        # Moves after a refused FEN are not played onto anything.
        eng.send("position fen %s moves e2e4 e7e5\n" % fen)
        eng.send("go wtime 1000 btime 1000\n")
        assert eng.read_line(timeout=5) == "bestmove a1a1", fen
        ask_ready(eng)
    real = search_is_real(eng)
    # The next good position works: a mate in one for Black.
    eng.send("position fen %s\n" % REFUSED_FENS[1])
    eng.send("position startpos moves f2f3 e7e5 g2g4\n")
    best = go(eng)
    assert not real or best.startswith("bestmove d8h4 "), best
    # "ucinewgame" after a refused FEN also gives a position again.
    eng.send("position fen 8/8/8/8/8/8/8/8 w - - 0 1\nucinewgame\n")
    assert go(eng, "go depth 1").startswith("bestmove")
    eng.send("quit\n")
    assert eng.proc.wait(5) == 0


def test_refused_move_lists_keep_the_position_reached(path):
    eng = Engine(path)
    real = search_is_real(eng)
    for moves in REFUSED_MOVE_LISTS:
        eng.send("position startpos moves %s\n" % moves)
        ask_ready(eng)
        assert go(eng, "go depth 1").startswith("bestmove"), moves
    # The replay stops at the bad token and keeps what came before it: mate in one for Black.
    for tail in ["", " xx", " e1e3", " d8h4q", " e7e5", " g8g8", "\r", " \x01\x02\x7f"]:
        eng.send("position startpos moves f2f3 e7e5 g2g4%s\n" % tail)
        ask_ready(eng)
        best = go(eng)
        assert not real or best.startswith("bestmove d8h4 "), (tail, best)
    # The same for White, after a CR LF line.
    eng.send("position startpos moves e2e4 f7f6 d2d4 g7g5\r\n")
    best = go(eng)
    assert not real or best.startswith("bestmove d1h5 "), best
    eng.send("quit\n")
    assert eng.proc.wait(5) == 0


def test_long_and_repeated_lines(path):
    eng = Engine(path)
    shuffle = " g1f3 g8f6 f3g1 f6g8"
    # Longer than the record stack, then many times in a row.
    eng.send("position startpos moves" + shuffle * 300 + "\n")
    ask_ready(eng)
    for _ in range(20):
        eng.send("position startpos moves" + shuffle * 250 + " e2e3 e7e6" + shuffle * 10 + "\n")
    ask_ready(eng)
    assert go(eng, "go depth 1").startswith("bestmove")
    eng.send("position fen 8/4P3/8/8/8/8/8/k3K3 w - - 0 1 moves e7e8q" + " a1b1 e8e7 b1a1 e7e8" * 300 + "\n")
    ask_ready(eng)
    assert go(eng, "go depth 1").startswith("bestmove")
    rc, _, err = eng.close_and_wait()
    assert rc == 0, (rc, err[-500:])


def test_binary_junk_in_position_lines(path):
    eng = Engine(path)
    eng.send(b"position fen \xff\xfe\x80/\x01\n")
    eng.send(b"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq \xe4\xe3\n")
    eng.send(b"position startpos moves \xe2\xe4\n")
    eng.send(b"position fen moves\nposition fen \nposition moves \nposition fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1 moves\n")
    ask_ready(eng)
    assert go(eng, "go depth 1").startswith("bestmove")
    rc, _, err = eng.close_and_wait()
    assert rc == 0, (rc, err[-500:])


if __name__ == "__main__":
    run([test_refused_fens_answer_go_at_once, test_refused_move_lists_keep_the_position_reached,
         test_long_and_repeated_lines, test_binary_junk_in_position_lines])
