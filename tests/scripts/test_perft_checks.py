"""Perft through the evasion path on positions full of checks and en-passant evasions, and on
generated positions whose side to move stands in double check (among them a pawn giving one of
the checks, and a king that can take a checker), divide by divide against Debian's stockfish
(skipped when it is not installed)."""
import os
import random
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


GENERATED = 60  # double-check positions
GENERATED_DEPTH = 3
KNIGHT_STEPS = [(1, 2), (2, 1), (2, -1), (1, -2), (-1, -2), (-2, -1), (-2, 1), (-1, 2)]
LINES = {"b": [(1, 1), (1, -1), (-1, 1), (-1, -1)], "r": [(1, 0), (-1, 0), (0, 1), (0, -1)]}
LINES["q"] = LINES["b"] + LINES["r"]


def attacks(board, s):
    """The squares the piece on s attacks; board maps squares (a1 = 0) to FEN letters."""
    piece = board[s]
    kind, up = piece.lower(), 1 if piece.isupper() else -1
    f, r = s % 8, s // 8
    out = set()

    def step(df, dr):
        if 0 <= f + df < 8 and 0 <= r + dr < 8:
            out.add(s + df + 8 * dr)
    if kind == "p":
        step(-1, up)
        step(1, up)
    elif kind == "n":
        for df, dr in KNIGHT_STEPS:
            step(df, dr)
    elif kind == "k":
        for df in (-1, 0, 1):
            for dr in (-1, 0, 1):
                if df or dr:
                    step(df, dr)
    else:
        for df, dr in LINES[kind]:
            ff, rr = f + df, r + dr
            while 0 <= ff < 8 and 0 <= rr < 8:
                out.add(ff + 8 * rr)
                if ff + 8 * rr in board:
                    break
                ff, rr = ff + df, rr + dr
    return out


def checkers(board, king):
    """The squares of the pieces that attack the king of that letter."""
    k = next(s for s, p in board.items() if p == king)
    return [s for s, p in board.items() if p.isupper() != king.isupper() and k in attacks(board, s)]


def fen_of(board, white):
    rows = []
    for r in range(7, -1, -1):
        row, gap = "", 0
        for f in range(8):
            p = board.get(8 * r + f)
            if p is None:
                gap += 1
                continue
            row += (str(gap) if gap else "") + p
            gap = 0
        rows.append(row + (str(gap) if gap else ""))
    return "/".join(rows) + (" w" if white else " b") + " - - 0 1"


def double_check_position(rng):
    """A position whose side to move is checked by exactly two pieces, one of them a pawn in
    every third position and one next to the king in every other, with a few more pieces around;
    None when the draw fails."""
    white = rng.random() < 0.5
    own, enemy = ("K", str.lower) if white else ("k", str.upper)
    board = {rng.randrange(64): own}
    k = next(iter(board))
    kinds = rng.sample("nbrq", 2)
    if rng.random() < 1 / 3:
        kinds[0] = "p"
    adjacent_first = rng.random() < 0.5
    for kind in kinds:
        squares = [s for s in range(64) if s not in board and (kind != "p" or 8 <= s < 56)]
        rng.shuffle(squares)
        if adjacent_first:
            squares.sort(key=lambda s: max(abs(s % 8 - k % 8), abs(s // 8 - k // 8)) > 1)
        for s in squares:
            board[s] = enemy(kind)
            if k in attacks(board, s):
                break
            del board[s]
        else:
            return None
    other_king = own.swapcase()
    free = [s for s in range(64) if s not in board and max(abs(s % 8 - k % 8), abs(s // 8 - k // 8)) > 1]
    board[rng.choice(free)] = other_king
    for _ in range(rng.randrange(7)):
        s = rng.randrange(64)
        if s not in board:
            piece = rng.choice("PNBRQpnbrq")
            if piece.lower() != "p" or 8 <= s < 56:
                board[s] = piece
    if len(checkers(board, own)) != 2 or checkers(board, other_king):
        return None
    return fen_of(board, white)


def generated_positions():
    rng = random.Random(20261231)
    positions = []
    while len(positions) < GENERATED:
        fen = double_check_position(rng)
        if fen:
            positions.append(fen)
    return positions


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
    positions = POSITIONS + [(fen, GENERATED_DEPTH) for fen in generated_positions()]
    pawn_checks = king_takes = 0
    for fen, depth in positions:
        ours = subprocess.run([program, fen, str(depth)], stdout=subprocess.PIPE, timeout=120, check=True)
        theirs = subprocess.run([STOCKFISH], input=("position fen %s\ngo perft %d\nquit\n" % (fen, depth)).encode(),
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
        a, a_total = divide(ours.stdout.decode().splitlines())
        b, b_total = divide(theirs.stdout.decode().splitlines())
        if depth == GENERATED_DEPTH and (fen, depth) not in POSITIONS:
            board = {}
            placement = fen.split()[0].split("/")
            for i, row in enumerate(placement):
                f = 0
                for ch in row:
                    if ch.isdigit():
                        f += int(ch)
                    else:
                        board[8 * (7 - i) + f] = ch
                        f += 1
            king = "K" if fen.split()[1] == "w" else "k"
            checks = checkers(board, king)
            pawn_checks += any(board[s].lower() == "p" for s in checks)
            names = ["abcdefgh"[s % 8] + str(s // 8 + 1) for s in checks]
            king_takes += any(move[2:4] in names for move in b)
        if a != b or a_total != b_total or a_total is None:
            failed += 1
            diff = sorted(m for m in set(a) | set(b) if a.get(m) != b.get(m))
            print("FAIL %s depth %d: %s vs %s; differing moves %s" % (fen, depth, a_total, b_total, diff[:10]))
        else:
            print("ok   %s depth %d: %d" % (fen, depth, a_total))
    print("double checks: %d with a pawn checking, %d where the king takes a checker" % (pawn_checks, king_takes))
    if pawn_checks < 5 or king_takes < 5:
        failed += 1
        print("FAIL too few generated positions of each kind")
    print("%d passed, %d failed" % (len(positions) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
