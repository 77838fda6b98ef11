"""Debian's stockfish as a test oracle: legal-move lists through "go perft", positions through
"d", and its own verdict on a position through a fixed-depth search."""
import os
import subprocess

STOCKFISH = "/usr/games/stockfish"


def have_stockfish():
    return os.path.exists(STOCKFISH)


class Stockfish:
    def __init__(self):
        self.proc = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def lines_until(self, prefix):
        out = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise AssertionError("stockfish closed its output")
            line = line.strip()
            out.append(line)
            if line.startswith(prefix):
                return out

    def divide(self, fen, depth):
        self.send("position fen " + fen)
        self.send("go perft %d" % depth)
        return parse_divide(self.lines_until("Nodes searched"))

    def fen_after(self, fen, moves):
        self.send("position fen %s moves %s" % (fen, " ".join(moves)) if moves else "position fen " + fen)
        self.send("d")
        for line in self.lines_until("Checkers"):
            if line.startswith("Fen: "):
                return line[5:]
        raise AssertionError("no Fen line")

    def close(self):
        self.send("quit")
        self.proc.wait(timeout=10)

    def legal_moves(self, fen, moves=()):
        """The legal moves, in coordinates, after `moves` from `fen`."""
        self.send("position fen %s moves %s" % (fen, " ".join(moves)) if moves else "position fen " + fen)
        self.send("go perft 1")
        return set(parse_divide(self.lines_until("Nodes searched"))[0])

    def score(self, fen, moves=(), depth=18):
        """("mate", n) or ("cp", n) for the side to move; ("mate", 0) when it has no move."""
        self.send("ucinewgame")
        self.send("position fen %s moves %s" % (fen, " ".join(moves)) if moves else "position fen " + fen)
        self.send("go depth %d" % depth)
        lines = self.lines_until("bestmove")
        scores = [line.split() for line in lines if " score " in line]
        if not scores:
            return ("mate", 0)
        words = scores[-1]
        i = words.index("score")
        return (words[i + 1], int(words[i + 2]))


def parse_divide(lines):
    moves, total = {}, None
    for line in lines:
        if line.startswith("Nodes searched"):
            total = int(line.split(":")[1])
        elif ": " in line:
            move, count = line.split(": ", 1)
            if count.strip().isdigit() and 4 <= len(move) <= 5:
                moves[move] = int(count)
    return moves, total
