#!/usr/bin/env python3
"""Long games: the engine against itself and against Debian's stockfish at a limited "Skill
Level", at fast clocks, driven the way a GUI drives it.

Every move is sent as the full line ("position startpos moves ..." and "go wtime W btime B winc I
binc I"); the script keeps the clocks: the wall time from writing "go" to reading "bestmove" is
taken off the mover's clock and then the increment is added; a move that takes longer than the
clock held loses on time. A separate stockfish process is the legality oracle: its "go perft 1"
lists the legal moves, and every "bestmove", "ponder" move and printed "info ... pv" line of the
engine under test is checked against it. Games end by mate or stalemate, the fifty-move rule,
threefold repetition, bare kings (or a lone minor piece) or the ply cap. Each game starts from a
few random legal moves so that the games differ.

Faults of the engine under test: losses on time, illegal moves (bestmove, ponder or pv), crashes
(the program exits, prints no "bestmove" within the clock plus a generous bound, or ends with a
non-zero status after "quit"), and a "bestmove" that no "go" asked for. The exit status is
non-zero on any fault. The sessions of games with a fault are written out so that they can be
replayed with `engine < file`."""
import argparse
import multiprocessing
import os
import random
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uci_pipe import EngineExited, NoReply, UciProcess, pv_moves  # noqa: E402

STOCKFISH = "/usr/games/stockfish"
START_BOUND = 30.0  # seconds for "uciok" and "readyok" at start-up (sanitizer builds start slowly)
REPLY_GRACE = 10.0  # seconds past the clock before a missing "bestmove" counts as a hang
ORACLE_BOUND = 60.0


def parse_time_control(text):
    """"1+0.01" (seconds + seconds) -> (base ms, increment ms)."""
    base, _, inc = text.partition("+")
    return float(base) * 1000.0, float(inc or 0) * 1000.0


def parse_skills(text):
    if "-" in text:
        low, high = text.split("-", 1)
        return list(range(int(low), int(high) + 1))
    return [int(s) for s in text.split(",") if s]


def position_line(moves):
    return "position startpos moves " + " ".join(moves) if moves else "position startpos"


class Oracle:
    """Debian's stockfish as the judge of legal moves and game ends."""

    def __init__(self, path):
        self.engine = UciProcess(path)
        self.engine.handshake(START_BOUND)

    def state(self, moves):
        """(legal moves, side to move in check, FEN) of the position after the moves."""
        self.engine.send("%s\nd\ngo perft 1\n" % position_line(moves))
        lines = self.engine.read_until("Nodes", ORACLE_BOUND)
        legal, fen, in_check = set(), None, False
        for line, _ in lines:
            if line.startswith("Fen: "):
                fen = line[5:].strip()
            elif line.startswith("Checkers:"):
                in_check = bool(line[len("Checkers:"):].strip())
            elif ": " in line:
                move, count = line.split(": ", 1)
                if 4 <= len(move) <= 5 and count.strip().isdigit():
                    legal.add(move)
        if fen is None or applied_plies(fen) != len(moves):
            raise RuntimeError("oracle did not take the game line: %s" % position_line(moves))
        return legal, in_check, fen

    def all_legal(self, moves, line):
        """True when every move of line is legal in turn after the game moves. Stockfish stops
        reading a move list at the first move that is not legal, so the FEN's move number tells
        how many of them it played."""
        self.engine.send("%s\nd\n" % position_line(moves + line))
        for text, _ in self.engine.read_until("Checkers:", ORACLE_BOUND):
            if text.startswith("Fen: "):
                return applied_plies(text[5:]) == len(moves) + len(line)
        raise RuntimeError("oracle printed no FEN")

    def close(self):
        self.engine.quit()


def applied_plies(fen):
    fields = fen.split()
    return 2 * (int(fields[5]) - 1) + (1 if fields[1] == "b" else 0)


def bare_material(fen):
    """Kings only, or kings and one knight or bishop: no mate can follow."""
    pieces = [c for c in fen.split()[0] if c.isalpha() and c not in "kK"]
    return not pieces or (len(pieces) == 1 and pieces[0] in "nNbB")


class Player:
    def __init__(self, name, argv, under_test, options, base_ms):
        self.name = name
        self.under_test = under_test
        self.clock = base_ms
        self.session = []  # every line sent, to replay a fault
        self.stderr_file = tempfile.TemporaryFile()
        self.engine_gone_reported = False
        self.engine = UciProcess(argv, stderr=self.stderr_file)
        try:
            self.send("uci\n")
            self.engine.read_until("uciok", START_BOUND)
            for option, value in options:
                self.send("setoption name %s value %s\n" % (option, value))
            self.send("ucinewgame\nisready\n")
            self.engine.read_until("readyok", START_BOUND)
        except (EngineExited, NoReply) as error:
            self.engine.kill()
            raise type(error)("%s; stderr %r" % (error, self.stderr_tail()))

    def send(self, text):
        self.session.append(text)
        return self.engine.send(text)

    def stderr_tail(self):
        self.stderr_file.flush()
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode(errors="replace")[-2000:]


def play_game(spec, oracle):
    """One game; returns its record (result, reason, faults, clock figures)."""
    rng = random.Random(spec["seed"])
    base_ms, inc_ms = spec["tc"]
    record = {"index": spec["index"], "opponent": spec["opponent_name"], "tc": spec["tc_text"],
              "faults": [], "opponent_faults": [], "min_left": None, "moves_timed": 0,
              "max_over": None, "max_move": 0.0}
    ours = (spec["engine"],)
    options = [("Hash", spec["hash"])] if spec["hash"] else []
    players = []
    try:
        for colour in ("white", "black"):
            under_test = spec["opponent"] == "self" or colour == spec["engine_colour"]
            try:
                if under_test:
                    player = Player("engine", ours, True, options, base_ms)
                else:
                    player = Player("stockfish", (spec["stockfish"],), False,
                                    [("Skill Level", spec["skill"])], base_ms)
            except (EngineExited, NoReply) as error:
                target = record["faults"] if under_test else record["opponent_faults"]
                target.append({"kind": "crash", "detail": "start-up: %s" % error})
                record["white"] = record["black"] = "?"
                record["result"], record["reason"] = "*", "start-up failure"
                return record
            players.append(player)
        record["white"], record["black"] = players[0].name, players[1].name
        result, reason = play_moves(spec, oracle, players, rng, record, inc_ms)
    finally:
        for index, player in enumerate(players):
            status = player.engine.quit(10.0)
            if player.under_test and player.engine_gone_reported:
                record["faults"][-1]["detail"] += "; exit status %s" % status
            elif player.under_test and status != 0:
                record["faults"].append({"kind": "crash", "side": index,
                                         "detail": "exit status %s after quit; stderr %r"
                                         % (status, player.stderr_tail())})
            player.stderr_file.close()
    record["result"], record["reason"] = result, reason
    if record["faults"]:
        record["sessions"] = [(p.name, "".join(p.session)) for p in players]
    return record


def fault(record, player, side, kind, detail, sent):
    target = record["faults"] if player.under_test else record["opponent_faults"]
    target.append({"kind": kind, "side": side, "detail": detail, "commands": sent})


def play_moves(spec, oracle, players, rng, record, inc_ms):
    # A few random opening moves, so that no two games are alike.
    moves = []
    for _ in range(spec["opening_plies"]):
        legal, _, _ = oracle.state(moves)
        if not legal:
            break
        moves.append(rng.choice(sorted(legal)))
    seen = {}
    while True:
        legal, in_check, fen = oracle.state(moves)
        side = len(moves) % 2
        winner = "0-1" if side == 0 else "1-0"
        if not legal:
            return (winner, "mate") if in_check else ("1/2-1/2", "stalemate")
        key = " ".join(fen.split()[:4])
        seen[key] = seen.get(key, 0) + 1
        if seen[key] >= 3:
            return "1/2-1/2", "repetition"
        if int(fen.split()[4]) >= 100:
            return "1/2-1/2", "fifty moves"
        if bare_material(fen):
            return "1/2-1/2", "bare material"
        if len(moves) >= spec["max_plies"]:
            return "1/2-1/2", "ply cap"

        player = players[side]
        white, black = players
        go = "go wtime %d btime %d winc %d binc %d" % (max(0, int(white.clock)), max(0, int(black.clock)),
                                                        int(inc_ms), int(inc_ms))
        sent = "%s\n%s\n" % (position_line(moves), go)
        bound = player.clock / 1000.0 + REPLY_GRACE
        try:
            stray = [text for text, _ in player.engine.take_waiting() if text.startswith("bestmove")]
            if stray and player.under_test:
                fault(record, player, side, "unasked bestmove", "printed after the last answer: %r" % stray, sent)
            start = player.send(sent)
            lines = player.engine.read_until("bestmove", bound)
        except EngineExited as error:
            player.engine_gone_reported = True
            fault(record, player, side, "crash", "engine exited: %s; stderr %r" % (error, player.stderr_tail()), sent)
            return winner, "crash"
        except NoReply as error:
            player.engine_gone_reported = True
            fault(record, player, side, "crash", "hang: %s" % error, sent)
            return winner, "no reply"
        elapsed = (lines[-1][1] - start) * 1000.0
        left = player.clock - elapsed
        if player.under_test:
            record["moves_timed"] += 1
            if record["min_left"] is None or left < record["min_left"]:
                record["min_left"] = left
            over = elapsed - hard_limit_ms(player.clock, inc_ms)
            if record["max_over"] is None or over > record["max_over"]:
                record["max_over"] = over
            record["max_move"] = max(record["max_move"], elapsed)
        if left < 0:
            fault(record, player, side, "time", "took %.1f ms with %.1f ms on the clock (its own last time field: %s ms)"
                  % (elapsed, player.clock, last_time_field(lines)), sent)
            return winner, "time"
        player.clock = left + inc_ms

        words = lines[-1][0].split()
        best = words[1] if len(words) > 1 else ""
        if best not in legal:
            fault(record, player, side, "illegal bestmove", "bestmove %r" % best, sent)
            return winner, "illegal move"
        if player.under_test:
            check_lines(record, oracle, player, side, moves, best, words, lines, sent)
        moves.append(best)


def hard_limit_ms(clock_ms, inc_ms):
    """The longest a move may take by the engine's own rule for a clock without moves to go
    (its hard limit): a sixth of the usable time, down to a third as the increment grows, at
    least 2 ms and at most the clock less its 30 ms reserve. A move's time over it is its
    overrun: the time the engine takes to notice its limit and answer."""
    usable = max(0.0, max(clock_ms * 0.9, clock_ms - 500.0))
    if usable > 0 and inc_ms < usable / 20:
        divisor = 6 - int(inc_ms * 60 / usable)
    else:
        divisor = 3
    hard = max(usable / divisor, 2.0)
    return min(hard, clock_ms - 30.0)


def last_time_field(lines):
    """The engine's own count of milliseconds in its last "info" line with a time field."""
    for text, _ in reversed(lines):
        words = text.split()
        if words[:1] == ["info"] and "time" in words:
            index = words.index("time")
            if index + 1 < len(words):
                return words[index + 1]
    return "none"


def check_lines(record, oracle, player, side, moves, best, words, lines, sent):
    """The ponder move and every printed line of play must be legal."""
    if len(words) >= 4 and words[2] == "ponder" and words[3] != "a1a1":
        if not oracle.all_legal(moves, [best, words[3]]):
            fault(record, player, side, "illegal ponder", lines[-1][0], sent)
    checked = set()
    for text, _ in lines:
        line = pv_moves(text)
        if line and tuple(line) not in checked:
            checked.add(tuple(line))
            if not oracle.all_legal(moves, line):
                fault(record, player, side, "illegal pv", text, sent)


_oracle = None


def worker_init(stockfish):
    global _oracle
    _oracle = Oracle(stockfish)


def worker_play(spec):
    try:
        return play_game(spec, _oracle)
    except Exception:  # a fault of the harness or the oracle, not of the engine
        return {"index": spec["index"], "harness_error": traceback.format_exc()}


def build_specs(args):
    tcs = [(text, parse_time_control(text)) for text in args.tc.split(",") if text]
    opponents = [o for o in args.opponents.split(",") if o]
    skills = parse_skills(args.skill)
    specs = []
    for i in range(args.games):
        opponent = opponents[i % len(opponents)]
        round_ = i // len(opponents)
        tc_text, tc = tcs[round_ % len(tcs)]
        skill = skills[round_ % len(skills)]
        specs.append({
            "index": i + 1, "opponent": opponent, "skill": skill,
            "opponent_name": "self" if opponent == "self" else "stockfish skill %d" % skill,
            "tc_text": tc_text, "tc": tc,
            "engine_colour": "white" if (round_ // len(tcs)) % 2 == 0 else "black",
            "opening_plies": random.Random(args.seed * 7919 + i).randint(2, 8),
            "seed": args.seed * 104729 + i, "engine": args.engine, "stockfish": args.stockfish,
            "hash": args.hash, "max_plies": args.max_plies,
        })
    return specs


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default="build/engine", help="engine under test (default build/engine)")
    parser.add_argument("--stockfish", default=STOCKFISH, help="opponent and legality oracle (default %s)" % STOCKFISH)
    parser.add_argument("--games", type=int, default=100, help="games to play (default 100)")
    parser.add_argument("-j", "--jobs", type=int, default=4, help="games played at once (default 4)")
    parser.add_argument("--tc", default="1+0.01,0.1+0.001",
                        help="clocks, seconds+increment, comma-separated, used in turn (default 1+0.01,0.1+0.001)")
    parser.add_argument("--opponents", default="self,stockfish", help="self and/or stockfish, used in turn")
    parser.add_argument("--skill", default="0-5", help="stockfish Skill Levels, used in turn (default 0-5)")
    parser.add_argument("--max-plies", type=int, default=300, help="a game is drawn after this many plies")
    parser.add_argument("--hash", type=int, default=0, help="Hash option for the engine (default: its own)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the random opening moves")
    parser.add_argument("--fault-dir", default=None, help="where the sessions of faulty games go (default: a new temporary directory)")
    parser.add_argument("-v", "--verbose", action="store_true", help="one line per game")
    return parser.parse_args()


def describe(record):
    return "game %d: %s vs %s, %s, %s %s" % (record["index"], record["white"], record["black"],
                                            record["tc"], record["result"], record["reason"])


def write_sessions(record, directory):
    paths = []
    for side, (name, text) in zip(("white", "black"), record["sessions"]):
        path = os.path.join(directory, "game%d-%s-%s.uci" % (record["index"], side, name))
        with open(path, "w") as out:
            out.write(text)
        paths.append(path)
    return paths


def main():
    args = parse_args()
    for path in (args.engine, args.stockfish):
        if not os.access(path, os.X_OK):
            print("%s: not found" % path)
            return 2
    specs = build_specs(args)
    started = time.monotonic()
    records, harness_errors = [], []
    fault_dir = args.fault_dir
    with multiprocessing.Pool(args.jobs, initializer=worker_init, initargs=(args.stockfish,)) as pool:
        for record in pool.imap_unordered(worker_play, specs):
            if "harness_error" in record:
                harness_errors.append(record)
                print("game %d: harness error\n%s" % (record["index"], record["harness_error"]))
                continue
            records.append(record)
            if args.verbose:
                print(describe(record), flush=True)
            if record["faults"]:
                if fault_dir is None:
                    fault_dir = tempfile.mkdtemp(prefix="long-games-")
                os.makedirs(fault_dir, exist_ok=True)
                paths = write_sessions(record, fault_dir)
                for f in record["faults"]:
                    print("FAULT (%s) %s: %s" % (f["kind"], describe(record), f["detail"]))
                    if f.get("commands"):
                        print("  last commands: %r" % f["commands"])
                print("  sessions: %s" % " ".join(paths), flush=True)
    report(args, records, harness_errors, time.monotonic() - started)
    faults = sum(len(r["faults"]) for r in records)
    return 1 if faults or harness_errors else 0


def report(args, records, harness_errors, seconds):
    def count(kind_prefix):
        return sum(1 for r in records for f in r["faults"] if f["kind"].startswith(kind_prefix))

    print("engine %s: %d games in %.0f s (-j %d)" % (args.engine, len(records), seconds, args.jobs))
    by_opponent = {}
    for r in records:
        if r["opponent"] == "self":
            key, score = "self", {"1-0": "white", "0-1": "black"}.get(r["result"], "draw")
        else:
            engine_white = r["white"] == "engine"
            key = r["opponent"]
            if r["result"] == "1/2-1/2" or r["result"] == "*":
                score = "draw"
            else:
                score = "win" if (r["result"] == "1-0") == engine_white else "loss"
        tally = by_opponent.setdefault(key, {})
        tally[score] = tally.get(score, 0) + 1
    for key in sorted(by_opponent):
        print("  %s: %s" % (key, ", ".join("%s %d" % kv for kv in sorted(by_opponent[key].items()))))
    reasons = {}
    for r in records:
        reasons[r["reason"]] = reasons.get(r["reason"], 0) + 1
    print("  endings: %s" % ", ".join("%s %d" % kv for kv in sorted(reasons.items())))
    print("losses on time: %d" % count("time"))
    print("illegal moves: %d (bestmove %d, ponder %d, pv %d)"
          % (count("illegal"), count("illegal bestmove"), count("illegal ponder"), count("illegal pv")))
    print("crashes: %d" % count("crash"))
    if count("unasked"):
        print("unasked bestmove lines: %d" % count("unasked"))
    for tc in [t for t in args.tc.split(",") if t]:
        lefts = [r["min_left"] for r in records if r["tc"] == tc and r["min_left"] is not None]
        moves = sum(r["moves_timed"] for r in records if r["tc"] == tc)
        if lefts:
            print("smallest time left at %s: %.1f ms (%d moves)" % (tc, min(lefts), moves))
            overs = [r["max_over"] for r in records if r["tc"] == tc and r["max_over"] is not None]
            print("largest time over a move's hard limit at %s: %.1f ms; longest move: %.1f ms"
                  % (tc, max(overs), max(r["max_move"] for r in records if r["tc"] == tc)))
    opponent_faults = [f for r in records for f in r["opponent_faults"]]
    if opponent_faults:
        kinds = {}
        for f in opponent_faults:
            kinds[f["kind"]] = kinds.get(f["kind"], 0) + 1
        print("opponent faults (not counted): %s" % ", ".join("%s %d" % kv for kv in sorted(kinds.items())))
    if harness_errors:
        print("harness errors: %d" % len(harness_errors))


if __name__ == "__main__":
    sys.exit(main())
