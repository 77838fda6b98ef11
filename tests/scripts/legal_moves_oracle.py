"""Debian's stockfish as the oracle of legal moves: "go perft 1" lists every legal move of a
position given as a start ("startpos" or a FEN) and the moves played from it."""
import os
import random
import subprocess

STOCKFISH = "/usr/games/stockfish"


def available():
    return os.path.exists(STOCKFISH)


class LegalMoves:
    def __init__(self):
        self.proc = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.cache = {}

    def _send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def legal(self, start, moves=()):
        """The set of legal moves (coordinate text, promotions with their letter)."""
        key = (start, tuple(moves))
        if key not in self.cache:
            command = "position startpos" if start == "startpos" else "position fen " + start
            if moves:
                command += " moves " + " ".join(moves)
            self._send(command)
            self._send("go perft 1")
            found = set()
            while True:
                line = self.proc.stdout.readline()
                if not line:
                    raise AssertionError("stockfish closed its output")
                line = line.strip()
                if line.startswith("Nodes searched"):
                    break
                move, sep, count = line.partition(": ")
                if sep and count == "1":
                    found.add(move)
            self.cache[key] = frozenset(found)
        return self.cache[key]

    def first_illegal(self, start, moves, line):
        """The index of the first move of `line` that is not legal where it stands, or None."""
        for i, move in enumerate(line):
            if move not in self.legal(start, list(moves) + list(line[:i])):
                return i
        return None

    def random_line(self, plies, seed):
        """A game line from the start position of `plies` random legal moves that never runs
        out of moves; the first seed from `seed` on that gives one."""
        while True:
            rng = random.Random(seed)
            line = []
            while len(line) < plies:
                legal = self.legal("startpos", line)
                if not legal:
                    break
                line.append(rng.choice(sorted(legal)))
            if len(line) == plies:
                return line
            seed += 1

    def close(self):
        self._send("quit")
        self.proc.wait(timeout=10)
