"""UCI conformance over real pipes, as GUIs and match managers drive an engine: one table of
sessions, every reply checked for order and content while it arrives.

Checked in every session, whatever it does:
- each "go" gets exactly one "bestmove", and no "bestmove", "info" or "readyok" comes unasked;
- every "info" line has one of the engine's three forms, and node counts never fall;
- every printed line of best play is legal move after move, "currmove" moves are legal root
  moves (Debian's stockfish lists the legal moves, "go perft 1"), "bestmove" is the first move
  of the last printed line and "ponder" its second ("a1a1" for a line of one move);
- a position without a legal move (or no position at all) answers "bestmove a1a1" alone;
- a "go depth N" without a clock or a stop shows depth N on its last line;
- "go infinite" and "go ponder" never answer before "stop" or "ponderhit", even when the search
  has nothing left to do.
Apart from liveness bounds of a few seconds, time is measured only where a GUI's clock runs: a
few searches ("within MS go ...", "within MS stop", "within MS ponderhit") must answer within MS
milliseconds of that command by the wall clock, and "within MS isready" its "readyok", though the
table is large and its housekeeping is due (a new game's reset, the depth cut near the fifty-move
limit); timed from "go", the time the engine counts on its last line must be all but the whole of
it: nothing of note runs before its clock starts. The sanitizer build runs them untimed: its
engine is many times slower.
Sessions that share a "result NAME" step must end their last search with the same bestmove and
node count."""
import os
import random
import re
import select
import sys
import time

from stockfish_oracle import Stockfish, have_stockfish
from uci_session import Engine, engine_path, sanitizer_build

BOUND = 5.0  # seconds within which an awaited reply must come (four times as long under ASan)
UNCOUNTED_MS = 20  # of a timed search's wall time, at most this much may lie outside the engine's count
GAME_PLIES = 600

RESULTS = {}  # (bestmove, final node count) by name, from the first session with a "result" step

UCI_REPLY = [
    "id name Quarvel 5",
    "id author Tavrenholm",
    "option name Hash type spin default 128 min 4 max 2048",
    "uciok",
]

MOVE = r"[a-h][1-8][a-h][1-8][nbrq]?"
PV_LINE = re.compile(r"info depth (\d+) score (?:cp|mate) -?\d+ time \d+ nodes (\d+) nps \d+ pv((?: %s)+)$"
                     % MOVE)
DEPTH_LINE = re.compile(r"info depth \d+$")
CURRMOVE_LINE = re.compile(r"info currmove (%s) currmovenumber (\d+)$" % MOVE)
BESTMOVE_LINE = re.compile(r"bestmove (%s)(?: ponder (%s))?$" % (MOVE, MOVE))
MOVE_TOKEN = re.compile(MOVE + "$")

START = "startpos"
MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"        # a1a8
MATE_IN_ONE_BLACK = "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1"  # a8a1
SINGLE_MOVE = "7k/8/8/8/8/8/6q1/7K w - - 0 1"           # h1g2
SINGLE_MOVE_BLACK = "7k/6Q1/8/8/8/8/8/7K b - - 0 1"     # h8g7
BARE_KINGS = "8/8/4k3/8/8/3K4/8/8 w - - 0 1"
MATED = "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1"
MATED_WHITE = "8/8/8/8/8/1k6/1q6/K7 w - - 0 1"
STALEMATED = "k7/8/1Q6/8/8/8/8/7K b - - 0 1"
STALEMATED_WHITE = "7k/8/8/8/8/1q6/8/K7 w - - 0 1"
ENDED_BY_ITSELF = [
    (MATE_IN_ONE, "a1a8"), (MATE_IN_ONE_BLACK, "a8a1"), (SINGLE_MOVE, "h1g2"),
    (SINGLE_MOVE_BLACK, "h8g7"), (BARE_KINGS, None), (MATED, "a1a1"), (MATED_WHITE, "a1a1"),
    (STALEMATED, "a1a1"), (STALEMATED_WHITE, "a1a1"),
]
CASTLING_FEN = "r3k2r/pppq1ppp/2n2n2/2bpp3/2BPP3/2N2N2/PPPQ1PPP/R3K2R w KQkq - 4 8"
EN_PASSANT_FEN = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"
PROMOTION_FEN = "8/P1k5/K7/8/8/8/6p1/8 w - - 0 1"


START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


def fen_position(fen):
    return "position fen " + fen


class LegalMoves:
    """Stockfish's legal-move lists, each position asked once."""

    def __init__(self):
        self.stockfish = Stockfish()
        self.cache = {}

    def legal(self, start, moves=()):
        key = (start, tuple(moves))
        if key not in self.cache:
            self.cache[key] = frozenset(self.stockfish.legal_moves(START_FEN if start == START else start, moves))
        return self.cache[key]

    def first_illegal(self, start, moves, line):
        """The index of the first move of `line` that is not legal where it stands, or None."""
        for i, move in enumerate(line):
            if move not in self.legal(start, list(moves) + list(line[:i])):
                return i
        return None

    def random_line(self, plies, seed):
        """A line of `plies` random legal moves from the start position that never runs out of
        moves: the first seed from `seed` on that gives one."""
        while True:
            rng = random.Random(seed)
            line = []
            while len(line) < plies:
                legal = self.legal(START, line)
                if not legal:
                    break
                line.append(rng.choice(sorted(legal)))
            if len(line) == plies:
                return line
            seed += 1

    def close(self):
        self.stockfish.close()


# ---------------------------------------------------------------------------------------------
# What the engine is expected to make of its input


def position_of(line, oracle):
    """The position the engine sets up from a "position" line, as its reader takes the text: the
    FEN after "fen " up to " moves", or the start position; then the moves after "moves ",
    separated by blanks, each played while it is well-formed and legal."""
    fen_at, moves_at = line.find("fen "), line.find("moves ")
    if fen_at >= 0:
        start = line[fen_at + 4:moves_at - 1] if moves_at > fen_at else line[fen_at + 4:]
    else:
        start = START
    played = []
    if moves_at >= 0:
        for token in line[moves_at + 6:].rstrip("\r").split(" "):
            if not token:
                continue
            if not MOVE_TOKEN.match(token) or token not in oracle.legal(start, played):
                break
            played.append(token)
    return start, played


def white_to_move(start, moves):
    white = start == START or start.split(" ")[1] == "w"
    return white if len(moves) % 2 == 0 else not white


def go_limits(line, white):
    """The tokens of a "go" line as the engine splits them (at blanks, runs of them as one)."""
    tokens = [t for t in line.split(" ") if t][1:]
    limits = {"ponder": "ponder" in tokens, "infinite": "infinite" in tokens, "depth": None,
              "clock": False, "movetime": False}
    own_clock = "wtime" if white else "btime"
    for i, token in enumerate(tokens[:-1]):
        if token == "depth":
            digits = re.match(r"[+-]?\d*", tokens[i + 1].strip()).group()
            limits["depth"] = max(1, int(digits) if digits.lstrip("+-") else 0)
        elif token == own_clock:
            limits["clock"] = True
        elif token == "movetime":
            limits["movetime"] = True
    return limits


def table_megabytes(value_text, current):
    """The table size after "setoption name Hash value V": the largest power of two of
    megabytes not above V, for V from 4 to 2048; any other value changes nothing."""
    digits = re.match(r"\s*[+-]?\d+", value_text)
    value = int(digits.group()) if digits else 0
    if not 4 <= value <= 2048:
        return current
    mb = 1
    while mb * 2 <= value:
        mb *= 2
    return mb


# ---------------------------------------------------------------------------------------------
# One session against one engine process


class Search:
    def __init__(self, line, start, moves, legal):
        self.line = line
        self.start, self.moves, self.legal = start, moves, legal
        self.limits = go_limits(line, white_to_move(start, moves))
        self.holds = self.limits["ponder"] or self.limits["infinite"]
        self.released = False  # "stop" or "ponderhit" was sent
        self.stopped = False   # "stop" was sent, or the input ended
        self.info = []         # every "info" line, in order
        self.nodes = 0         # the largest node count printed so far
        self.nodes_at_ready = None
        self.last_line = None  # the line before "bestmove"
        self.best = None
        self.final = None      # (depth, nodes, moves) of the last line of best play


class Session:
    def __init__(self, path, oracle, bound, check_memory, timed):
        self.path = path
        self.oracle = oracle
        self.bound = bound
        self.check_memory = check_memory
        self.timed = timed
        self.is_32 = path.endswith("32")
        self.eng = Engine(path)
        self.position = (START, [])  # the start position stands from the start
        self.search = None
        self.finished = None         # the last search that answered
        self.ready_pending = 0
        self.uci_pending = []
        self.table_mb = 128
        self.memory_mark = None
        self.exited = False
        self.transcript = []
        self.command_at = None  # time.perf_counter() when the last "go", "stop" or "ponderhit" was sent
        self.last_command = None
        self.timings = []       # (milliseconds taken, bound) of every timed answer

    # -- reading and judging every line ------------------------------------------------------

    def fail(self, message):
        tail = "\n".join("    %s %s" % pair for pair in self.transcript[-25:])
        if self.eng.proc.poll() is not None:
            # Ended: what it said on standard error (a sanitizer report, say) explains why.
            err = self.eng.proc.stderr.read().decode(errors="replace")
            tail += "\n  exit status %d; standard error:\n%s" % (self.eng.proc.returncode, err[-3000:])
        raise AssertionError("%s\n  last lines:\n%s" % (message, tail))

    def next_line(self, deadline):
        eng = self.eng
        while b"\n" not in eng.pending:
            left = deadline - time.time()
            if left <= 0:
                return None
            ready, _, _ = select.select([eng.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(eng.proc.stdout.fileno(), 65536)
                if not chunk:
                    if eng.pending:
                        self.fail("output ends inside a line: %r" % eng.pending[:200])
                    return ""
                eng.pending += chunk
        line, eng.pending = eng.pending.split(b"\n", 1)
        line = line.decode(errors="replace")
        self.transcript.append(("<", line))
        if not line:
            self.fail("an empty output line")
        return line

    def pump(self, seconds=None, until=None, what="a reply"):
        """Reads and judges lines for `seconds`, or until `until()` holds (within the bound)."""
        limit = self.bound if seconds is None else seconds
        deadline = time.time() + limit
        while not (until and until()):
            line = self.next_line(deadline)
            if line is None:
                if until:
                    self.fail("no %s within %.1f s" % (what, limit))
                return
            if line == "":
                if until:
                    self.fail("the engine closed its output while waiting for %s" % what)
                return
            self.judge(line)

    def judge(self, line):
        if self.uci_pending:
            if line != self.uci_pending[0]:
                self.fail("%r where %r answers \"uci\"" % (line, self.uci_pending[0]))
            self.uci_pending.pop(0)
            return
        if line == "readyok":
            if not self.ready_pending:
                self.fail("\"readyok\" unasked")
            self.ready_pending -= 1
            if self.search:
                self.search.nodes_at_ready = self.search.nodes
            return
        search = self.search
        if search is None:
            self.fail("%r while no search runs" % line)
        if line.startswith("info "):
            self.judge_info(search, line)
        elif line.startswith("bestmove"):
            self.judge_bestmove(search, line)
        else:
            self.fail("%r is no reply the engine gives" % line)

    def judge_info(self, search, line):
        search.info.append(line)
        search.last_line = line
        pv = PV_LINE.match(line)
        if pv:
            depth, nodes, moves = int(pv.group(1)), int(pv.group(2)), pv.group(3).split()
            if nodes < search.nodes:
                self.fail("the node count fell from %d: %r" % (search.nodes, line))
            search.nodes = nodes
            bad = self.oracle.first_illegal(search.start, search.moves, moves)
            if bad is not None:
                self.fail("move %d (%s) of the printed line is not legal: %r" % (bad + 1, moves[bad], line))
            search.final = (depth, nodes, moves)
            return
        currmove = CURRMOVE_LINE.match(line)
        if currmove:
            if currmove.group(1) not in search.legal:
                self.fail("currmove %s is no legal root move" % currmove.group(1))
            if not 1 <= int(currmove.group(2)) <= len(search.legal):
                self.fail("currmovenumber out of range: %r" % line)
            return
        if not DEPTH_LINE.match(line):
            self.fail("%r is no info line the engine prints" % line)

    def judge_bestmove(self, search, line):
        if search.holds and not search.released:
            self.fail("%r before \"stop\" or \"ponderhit\" in %r" % (line, search.line))
        answer = BESTMOVE_LINE.match(line)
        if not answer:
            self.fail("malformed %r" % line)
        best, ponder = answer.group(1), answer.group(2)
        if not search.legal:
            if line != "bestmove a1a1" or any(PV_LINE.match(info) for info in search.info):
                self.fail("%r (or a line of play) where no legal move exists" % line)
        else:
            if best not in search.legal:
                self.fail("%r: not a legal move of the position" % line)
            if ponder is None:
                self.fail("%r has no ponder move" % line)
            pv = PV_LINE.match(search.last_line or "")
            if not pv:
                self.fail("%r without a line of play just before it" % line)
            moves = search.final[2]
            if moves[0] != best:
                self.fail("%r is not the first move of the last line %r" % (line, search.last_line))
            if ponder != (moves[1] if len(moves) > 1 else "a1a1"):
                self.fail("%r: the ponder move is not the second move of %r" % (line, search.last_line))
            limits = search.limits
            runs_to_depth = (limits["depth"] is not None and limits["depth"] <= 98 and not limits["clock"]
                             and not limits["movetime"] and not search.holds and not search.stopped)
            if runs_to_depth and search.final[0] != limits["depth"]:
                self.fail("%r ended at depth %d" % (search.line, search.final[0]))
        search.best = best
        self.finished = search
        self.search = None

    # -- what the table's steps do -----------------------------------------------------------

    def send(self, line):
        self.transcript.append((">", line))
        if line.split(" ", 1)[0] in ("go", "stop", "ponderhit"):
            self.command_at = time.perf_counter()
            self.last_command = line
        try:
            self.eng.send(line + "\n")
        except BrokenPipeError:
            self.fail("the engine is gone before %r" % line)

    def idle(self):
        """Waits for the answer of a search that ends by itself; a held search is a table error."""
        if self.search:
            if self.search.holds and not self.search.released:
                raise AssertionError("table error: the held search %r needs \"stop\"" % self.search.line)
            self.pump(until=lambda: self.search is None, what="bestmove for %r" % self.search.line)

    def step(self, step):
        word = step.split(" ", 1)[0]
        if word == "hold":
            # Nothing but progress for a while: the search waits for its command.
            self.pump(float(step.split()[1]))
            if self.search is None:
                self.fail("the held search answered")
        elif step == "idle":
            self.idle()
        elif word == "sleep":
            time.sleep(float(step.split()[1]))
        elif step == "isready":
            self.ready_pending += 1
            self.send(step)
            self.pump(until=lambda: self.ready_pending == 0, what="readyok")
        elif step == "uci":
            self.idle()
            self.uci_pending = list(UCI_REPLY)
            self.send(step)
            self.pump(until=lambda: not self.uci_pending, what="uciok")
        elif step in ("stop", "ponderhit"):
            search = self.release(step)
            if search:
                if step == "stop" or search.limits["clock"] or search.limits["depth"]:
                    self.pump(until=lambda: self.search is None, what="bestmove after %s" % step)
            else:
                self.pump(0.2)  # ignored when idle: nothing comes
        elif step.startswith("best "):
            self.idle()
            expected = step.split()[1]
            if self.finished.best != expected:
                self.fail("bestmove %s where %s was due" % (self.finished.best, expected))
        elif word == "result":
            # The same session steps, told apart only by something meant to change nothing,
            # give the same answer and node count.
            self.idle()
            name = step.split(" ", 1)[1]
            got = (self.finished.best, self.finished.final[1] if self.finished.final else None)
            due = RESULTS.setdefault(name, got)
            if got != due:
                self.fail("bestmove %s after %s nodes where %r gave bestmove %s after %s nodes"
                          % (got + (name,) + due))
        elif step == "nodes rose":
            search = self.finished
            if search.nodes_at_ready is None or search.final is None or search.final[1] <= search.nodes_at_ready:
                self.fail("the node count did not rise after \"readyok\"")
        elif step == "memory":
            self.idle()
            self.memory()
        elif step == "quit":
            self.send(step)
            # A held search cannot answer before its command; any other may have ended already.
            held = self.search if self.search and self.search.holds and not self.search.released else None
            self.expect_exit(0, running=held)
        elif step == "eof":
            self.end_of_input()
        elif step.startswith("refused "):
            self.idle()
            self.send(step[len("refused "):])
            self.position = None
        elif word.startswith("position"):
            self.idle()
            self.send(step)
            self.position = position_of(step, self.oracle)
        elif word.startswith("go"):
            self.idle()
            if self.position is None:
                search = Search(step, START, [], frozenset())
            else:
                start, moves = self.position
                search = Search(step, start, moves, self.oracle.legal(start, moves))
            self.search = search
            self.send(step)
        elif word == "within":
            _, ms, command = step.split(" ", 2)
            if command == "isready":
                self.ready_within(float(ms))
                return
            if command in ("stop", "ponderhit"):
                if not self.release(command):
                    raise AssertionError("table error: %r while no search runs" % step)
            else:
                self.step(command)  # a "go", sent and not awaited
            self.answer_within(float(ms), timed_from_go=command.startswith("go"))
        elif word == "setoption":
            self.idle()
            self.send(step)
            value = step.split("value ", 1)[1] if "value " in step else ""
            mb = table_megabytes(value, self.table_mb) if "name Hash" in step else self.table_mb
            if mb == 2048 and self.is_32:
                # A 32-bit process cannot hold the table: the message, then status 1.
                line = self.next_line(time.time() + self.bound)
                if line != "Cannot allocate memory for hash: 2048 Mbytes":
                    self.fail("%r where engine32 reports the failed 2048 MB table" % line)
                self.expect_exit(1)
            self.table_mb = mb
        else:
            self.idle()
            self.send(step)

    def release(self, command):
        """Sends "stop" or "ponderhit"; returns the search it releases, if one runs."""
        self.send(command)
        search = self.search
        if search:
            search.released = True
            search.stopped = search.stopped or command == "stop"
        return search

    def answer_within(self, ms, timed_from_go):
        """Reads the running search's lines up to "bestmove" as they come, judging them only
        afterwards (the oracle's look-ups must not delay the reading), and checks that the
        answer came within `ms` milliseconds of the last command."""
        search = self.search
        deadline = time.time() + max(self.bound, ms / 1000 + 1)
        lines = []
        while not lines or not lines[-1].startswith("bestmove"):
            line = self.next_line(deadline)
            if not line:
                self.fail("no bestmove for %r" % search.line)
            lines.append(line)
        took = (time.perf_counter() - self.command_at) * 1000
        for line in lines:
            self.judge(line)
        if not self.timed:
            return
        self.timings.append((took, ms))
        if not timed_from_go:
            if took > ms:
                self.fail("%r answered %.1f ms after %r, not within %g ms"
                          % (search.line, took, self.last_command, ms))
            return
        counted = int(re.search(r" time (\d+) ", search.last_line).group(1))  # its last line, judged above
        if took > ms:
            self.fail("%r answered %.1f ms after it was sent, not within %g ms (the engine counted %d ms)"
                      % (search.line, took, ms, counted))
        if took - counted > UNCOUNTED_MS:
            self.fail("%r answered %.1f ms after it was sent, but the engine counted only %d ms of them"
                      % (search.line, took, counted))

    def ready_within(self, ms):
        """Sends "isready" and checks that "readyok" comes within `ms` milliseconds, whatever
        runs."""
        self.ready_pending += 1
        self.send("isready")
        sent = time.perf_counter()
        self.pump(until=lambda: self.ready_pending == 0, what="readyok")
        took = (time.perf_counter() - sent) * 1000
        if not self.timed:
            return
        self.timings.append((took, ms))
        if took > ms:
            self.fail("\"readyok\" came %.1f ms after \"isready\", not within %g ms" % (took, ms))

    def memory(self):
        """The process's address space follows the table: it grows or shrinks by the change in
        the table's size, and a refused value leaves it as it was."""
        if not self.check_memory:
            return
        with open("/proc/%d/status" % self.eng.proc.pid) as status:
            size_mb = next(int(l.split()[1]) for l in status if l.startswith("VmSize:")) / 1024
        if self.memory_mark is not None:
            grown = size_mb - self.memory_mark[0]
            due = self.table_mb - self.memory_mark[1]
            if abs(grown - due) > 16:
                self.fail("the address space changed by %.0f MB where the table changed by %d MB" % (grown, due))
        self.memory_mark = (size_mb, self.table_mb)

    def expect_exit(self, status, running=None):
        try:
            rc = self.eng.proc.wait(self.bound)
        except Exception:
            self.fail("the process did not end within %.1f s" % self.bound)
        self.exited = True
        if rc != status:
            self.fail("exit status %d, not %d" % (rc, status))
        while not self.next_is_end():
            pass
        if running is not None and self.search is None:
            self.fail("\"quit\" during a held search printed bestmove")

    def next_is_end(self):
        line = self.next_line(time.time() + self.bound)
        if line is None:
            self.fail("the output did not end")
        if line == "":
            return True
        self.judge(line)
        return False

    def end_of_input(self):
        """The input ends: a search runs on to its own limits (or stops at once when only a
        command could end it), answers, and the process ends with status 0."""
        if self.search:
            self.search.released = True
            self.search.stopped = self.search.holds
        self.transcript.append((">", "(end of input)"))
        self.eng.proc.stdin.close()
        self.pump(until=lambda: self.search is None, what="bestmove after the end of input")
        self.expect_exit(0)

    def run(self, steps):
        try:
            for step in steps:
                if self.exited:
                    break
                self.step(step)
            if not self.exited:
                self.idle()
                self.step("isready")
                self.step("quit")
        finally:
            if self.eng.proc.poll() is None:
                self.eng.proc.kill()
                self.eng.proc.wait()


# ---------------------------------------------------------------------------------------------
# The table of sessions

def held_searches():
    """Searches that end by themselves (mate on the board in one, a single legal move, bare
    kings, a mated or stalemated root) but must wait for their command."""
    sessions = []
    for fen, best in ENDED_BY_ITSELF:
        expect = ["best " + best] if best else []
        for go, release in [("go infinite", "stop"), ("go infinite depth 1", "stop"),
                            ("go ponder wtime 1000 btime 1000", "ponderhit"),
                            ("go ponder depth 1", "stop"), ("go ponder depth 1", "ponderhit")]:
            sessions.append(("%s %s until %s" % (fen, go, release),
                             [fen_position(fen), go, "hold 0.25", "isready", "hold 0.05", release] + expect))
    return sessions


def stops():
    sessions = []
    for delay in ("0", "0.001", "0.005", "0.05"):
        for go in ("go infinite", "go", "go wtime 100000 btime 100000", "go ponder wtime 100000 btime 100000",
                   "go depth 30"):
            steps = ["position startpos moves e2e4", go] + (["sleep " + delay] if delay != "0" else []) + ["stop"]
            sessions.append(("stop %s s after %s" % (delay, go), steps))
    sessions.append(("stop when idle is ignored",
                     ["stop", "isready", "position startpos", "go depth 2", "isready", "stop", "stop", "isready",
                      "go depth 1"]))
    sessions.append(("isready during a search, nodes rising",
                     ["position startpos", "go infinite", "hold 0.2", "isready", "hold 0.2", "isready",
                      "hold 0.2", "stop", "nodes rose"]))
    sessions.append(("isready during a clocked search",
                     ["position startpos moves d2d4", "go wtime 2000 btime 2000", "isready", "isready"]))
    return sessions


def pondering():
    return [
        ("ponderhit goes on under the ponder clock",
         ["position startpos moves e2e4", "go ponder wtime 3000 btime 3000", "hold 0.3", "isready", "ponderhit"]),
        ("ponderhit with increments and moves to go",
         ["position startpos moves e2e4 c7c5", "go ponder wtime 2000 btime 2000 winc 100 binc 100 movestogo 10",
          "hold 0.2", "ponderhit"]),
        ("ponderhit after a depth-limited ponder search",
         ["position startpos moves g1f3", "go ponder depth 3", "hold 0.3", "ponderhit"]),
        ("ponderhit on a mate in one",
         [fen_position(MATE_IN_ONE), "go ponder wtime 500 btime 500", "hold 0.2", "ponderhit", "best a1a8"]),
        ("ponder miss: stop, then the move played",
         ["position startpos moves e2e4 e7e5", "go ponder wtime 5000 btime 5000", "hold 0.2", "stop",
          "position startpos moves e2e4 c7c5", "go wtime 5000 btime 5000"]),
        ("ponder miss at once",
         ["position startpos moves d2d4 d7d5", "go ponder wtime 200 btime 200 winc 10 binc 10", "stop",
          "position startpos moves d2d4 g8f6", "go wtime 190 btime 200 winc 10 binc 10"]),
        ("ponder hits and misses through a game",
         ["ucinewgame", "isready", "position startpos", "go wtime 1000 btime 1000",
          "position startpos moves e2e4 e7e5", "go ponder wtime 990 btime 1000", "ponderhit",
          "position startpos moves e2e4 e7e5 g1f3 b8c6", "go ponder wtime 980 btime 990", "stop",
          "position startpos moves e2e4 e7e5 g1f3 g8f6", "go wtime 980 btime 990"]),
    ]


def input_forms():
    fen4 = " ".join(CASTLING_FEN.split()[:4])
    return [
        ("position startpos moves with nothing after it",
         ["position startpos moves", "go depth 2", "position startpos moves ", "go depth 2"]),
        ("double spaces",
         ["position  startpos  moves  e2e4  e7e5", "go  depth  2", "position startpos moves e2e4   e7e5   g1f3",
          "go   wtime  100  btime  100"]),
        ("tabs",
         ["position startpos moves e2e4\te7e5", "go depth 2\t", "position\tstartpos\tmoves e2e4 e7e5",
          "go\tdepth 2", "sleep 0.1", "stop", "position startpos moves d2d4 d7d5\t", "go depth 1"]),
        ("CR LF line ends",
         ["uci\r", "isready\r", "position startpos moves e2e4 e7e5\r", "go depth 2\r", "isready"]),
        ("FENs with and without the two counters",
         [fen_position(CASTLING_FEN), "go depth 3", fen_position(fen4), "go depth 3",
          fen_position(fen4) + " moves e1g1 e8c8", "go depth 3",
          fen_position(EN_PASSANT_FEN) + " moves e5f6", "go depth 3",
          fen_position(" ".join(EN_PASSANT_FEN.split()[:4])), "go depth 3",
          fen_position(PROMOTION_FEN) + " moves a7a8q g2g1n", "go depth 3",
          fen_position(PROMOTION_FEN) + " moves a7a8n", "go depth 3"]),
        ("identification between searches",
         ["uci", "isready", "ucinewgame", "position startpos", "go depth 2", "uci", "go depth 1"]),
        ("a refused FEN, then a good one",
         ["refused position fen 8/8/8/8/8/8/8/8 w - - 0 1", "go depth 3", "isready",
          fen_position(MATE_IN_ONE), "go depth 2", "best a1a8"]),
        ("tokens of the protocol that the engine does not take",
         ["position startpos moves e2e4", "go searchmoves d7d5 g8f6 depth 2", "go mate 2 depth 3",
          "go nodes 1000 wtime 100 btime 100", "go depth 2 infinitely"]),
        ("ucinewgame between searches",
         ["position startpos", "go depth 3", "ucinewgame", "go depth 3", "ucinewgame",
          "position startpos moves e2e4", "go depth 3"]),
    ]


CLOCK_GOS = ["go wtime 1 btime 1", "go wtime 2 btime 2 winc 1 binc 1", "go wtime 10 btime 10",
             "go wtime 50 btime 50 winc 100 binc 100", "go wtime 100 btime 100", "go wtime 100 btime 100 winc 5 binc 5",
             "go wtime 100 btime 100 movestogo 1", "go wtime 5 btime 5 movestogo 1",
             "go wtime 30 btime 30 winc 1 binc 1 movestogo 1", "go wtime 1000 btime 1000 movestogo 1",
             "go wtime 70", "go btime 70", "go depth 3 movetime 50 wtime 1000", "go depth 3 movetime 50 btime 1000",
             "go movetime 50", "go wtime 0 btime 0", "go wtime -1 btime -1 winc -1 binc -1"]


def clocks():
    sessions = []
    for position in ["position startpos", "position startpos moves e2e4", fen_position(CASTLING_FEN),
                     fen_position(PROMOTION_FEN)]:
        steps = []
        white = position_of_text_side(position)
        for go in CLOCK_GOS:
            steps += ["isready", position, go]
            if not go_limits(go, white)["clock"] and not go_limits(go, white)["movetime"]:
                steps += ["sleep 0.05", "stop"]  # only the other side's clock: no limit
        sessions.append(("tiny clocks from %s" % position, steps))
    return sessions


def carried_lines():
    """Searches that may end before their first iteration has a line of its own (a clock of a
    millisecond, a stop at once, an easy move): the line printed must still be this search's."""
    kiwipete = fen_position("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1")
    other = fen_position("r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1")
    steps = []
    for _ in range(10):
        steps += [kiwipete, "go depth 4", other, "go wtime 1 btime 1", other, "go depth 4", kiwipete,
                  "go infinite", "stop", kiwipete, "go wtime 1 btime 1 movestogo 1"]
    queen = fen_position("4k3/8/8/3q4/8/8/3Q4/4K3 w - - 0 1")
    return [("alternating positions under a clock of a millisecond", steps),
            ("an easy move after a deep search", [queen, "go depth 10", queen, "go wtime 10000 btime 10000",
                                                  "best d2d5"])]


def position_of_text_side(position):
    if "fen " not in position:
        return len(position.split("moves ")[1].split()) % 2 == 0 if "moves " in position else True
    return position.split("fen ")[1].split()[1] == "w"


def mapped_table():
    """A search that comes before the table is mapped stores its entries on the pages it
    touches; mapping the rest at "isready" or "uci" keeps them, so the next search is the same
    with or without either."""
    line = "position startpos moves d2d4 g8f6 c2c4 e7e6"
    return [("the table keeps its entries when %s maps it" % how,
             [line, "go depth 11"] + between + [line, "go depth 12", "result search after a mapped table"])
            for how, between in [("no command", []), ("isready", ["idle", "isready"]), ("uci", ["uci"])]]


def hash_sizes():
    steps = ["isready", "memory"]
    for value in ["1", "4", "64", "1024", "4096", "-1", "text", "64x", "4294969344", "16", "2048", "4"]:
        steps += ["setoption name Hash value " + value, "isready", "memory", "position startpos moves e2e4",
                  "go depth 3"]
    return [("Hash values", steps)]


def endings():
    return [
        ("quit during go infinite", ["position startpos", "go infinite", "hold 0.2", "quit"]),
        ("quit during a clocked search", ["position startpos", "go wtime 100000 btime 100000", "sleep 0.1", "quit"]),
        ("quit during go ponder", ["position startpos moves e2e4", "go ponder wtime 1000 btime 1000", "hold 0.1",
                                   "quit"]),
        ("quit at once after go", ["position startpos", "go infinite", "quit"]),
        ("end of input during go infinite", ["position startpos", "go infinite", "hold 0.2", "eof"]),
        ("end of input during go ponder", ["position startpos moves e2e4", "go ponder wtime 10000 btime 10000",
                                           "hold 0.1", "eof"]),
        ("end of input during a held search", [fen_position(MATED), "go infinite", "hold 0.1", "eof"]),
        ("end of input during go depth", ["position startpos", "go depth 8", "eof"]),
        ("end of input during a clocked search", ["position startpos", "go wtime 1000 btime 1000", "eof"]),
        ("end of input during go movetime", ["position startpos moves e2e4", "go movetime 200", "eof"]),
        ("end of input when idle", ["position startpos", "go depth 2", "isready", "eof"]),
    ]


def long_game(oracle):
    """A 600-move game line, sent in full before every search as a GUI does."""
    line = oracle.random_line(GAME_PLIES, 1)
    gos = ["go wtime 200 btime 200", "go wtime 20 btime 20 winc 2 binc 2", "go wtime 1 btime 1",
           "go depth 1", "go wtime 100 btime 100 movestogo 1"]
    steps = ["ucinewgame"]
    for ply in range(0, GAME_PLIES + 1):
        steps += ["isready", "position startpos moves " + " ".join(line[:ply]) if ply else "position startpos",
                  gos[ply % len(gos)]]
    return [("a %d-move game line resent in full" % GAME_PLIES, steps)]


def answer_times(is_32):
    """Searches that a GUI times from "go": the table's housekeeping must not fall between the
    "go" and the search's own start. A new game's reset of a large table runs before "readyok";
    near the fifty-move limit neither a short move time nor a short clock waits for the depth
    cut of the whole table, and no command waits for it either."""
    large = 1024 if is_32 else 2048  # the 32-bit program cannot hold 2048 MB
    shuffled = "position startpos moves " + " ".join(["g1f3 g8f6 f3g1 f6g8"] * 13)  # fifty-move counter 52
    return [
        ("a new game at Hash %d answers within its 1 s clock" % large,
         ["setoption name Hash value %d" % large, "isready", "position startpos moves e2e4 e7e5", "go depth 9",
          "ucinewgame", "isready", "position startpos", "within 1000 go wtime 1000 btime 1000",
          "position startpos moves e2e4 e7e5", "within 1000 go wtime 990 btime 1000"]),
        ("go movetime 5 near the fifty-move limit at Hash 1024",
         ["setoption name Hash value 1024", "isready", shuffled, "within 25 go movetime 5",
          "position startpos moves d2d4", "go depth 8", shuffled, "within 25 go movetime 5",
          "ucinewgame", "isready", shuffled, "within 25 go movetime 5"]),
    ] + [
        # Near the fifty-move limit the depth cut walks the whole table, filled by a first
        # search: never on a short clock, however large its increment, and commands are
        # answered while it walks.
        ("near the fifty-move limit at Hash %d, %s" % (large, what),
         ["setoption name Hash value %d" % large, "isready", shuffled, "go depth 6", shuffled] + steps)
        for what, steps in [
            ("a 60 ms clock with a 2 s increment", ["within 60 go wtime 60 btime 60 winc 2000 binc 2000"]),
            ("stop 2 ms into go infinite", ["go infinite", "sleep 0.002", "within 20 stop"]),
            ("isready 2 ms into go infinite", ["go infinite", "sleep 0.002", "within 20 isready", "stop"]),
            ("ponderhit 2 ms into go ponder on a 60 ms clock",
             ["go ponder wtime 60 btime 60 winc 2000 binc 2000", "sleep 0.002", "within 60 ponderhit"]),
        ]
    ] + [
        ("go movetime 100 in a new game, at Hash 128 and %d" % large,
         ["position startpos moves d2d4", "go depth 8", "ucinewgame", "isready", "position startpos",
          "within 120 go movetime 100",
          "setoption name Hash value %d" % large, "isready", "position startpos moves d2d4", "go depth 8",
          "ucinewgame", "isready", "position startpos", "within 120 go movetime 100"]),
    ]


def main():
    path = engine_path()
    if not have_stockfish():
        print("stockfish not installed: skipped")
        return 0
    build_dir = os.path.dirname(path)
    sanitized = sanitizer_build(build_dir)
    bound = BOUND * (4 if sanitized else 1)
    oracle = LegalMoves()
    table = (held_searches() + stops() + pondering() + input_forms() + clocks() + carried_lines() + mapped_table() + hash_sizes() + endings()
             + answer_times(path.endswith("32")) + long_game(oracle))
    failed = 0
    for name, steps in table:
        session = Session(path, oracle, bound, check_memory=not sanitized, timed=not sanitized)
        try:
            session.run(steps)
            print("ok   %s" % name)
        except Exception as error:  # report every failing session, then fail
            failed += 1
            print("FAIL %s: %s" % (name, error))
    oracle.close()
    print("%d passed, %d failed" % (len(table) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
