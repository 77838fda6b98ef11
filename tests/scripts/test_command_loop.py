"""The command loop over real pipes: identification, readiness, options, odd input, end of input."""
import subprocess
import time

from uci_session import Engine, run

UCI_REPLY = [
    "id name Quarvel 5",
    "id author Tavrenholm",
    "option name Hash type spin default 128 min 4 max 2048",
    "uciok",
]


def test_identification_and_quit(path):
    out = subprocess.run([path], input=b"uci\nisready\nquit\n", stdout=subprocess.PIPE, timeout=10)
    assert out.returncode == 0, out.returncode
    assert out.stdout.decode().splitlines() == UCI_REPLY + ["readyok"], out.stdout


def test_crlf_whole_line_commands_get_no_reply(path):
    out = subprocess.run([path], input=b"uci\r\nisready\r\nquit\r\nisready\n",
                         stdout=subprocess.PIPE, timeout=10)
    assert out.returncode == 0
    assert out.stdout.decode().splitlines() == ["readyok"], out.stdout


def test_end_of_input_exits_zero_promptly(path):
    eng = Engine(path)
    eng.send("isready\n")
    assert eng.read_line() == "readyok"
    start = time.time()
    rc, rest, _ = eng.close_and_wait(timeout=5)
    assert rc == 0, rc
    assert time.time() - start < 1.0
    assert rest == b"", rest


def test_junk_is_survived(path):
    junk = (b"\n" + b"x" * 200000 + b"\n" + bytes(range(1, 256)) + b"\n" + b"\x00\xff\xfe\n"
            + b"setoption name Hash value 3\nsetoption value 64 name Hash\nsetoption name Hash\n"
            + b"setoption name Hashish value 4\nsetoption\nposition\nposition fen\nregister\ndebug on\n"
            + b"isready\n")
    out = subprocess.run([path], input=junk, stdout=subprocess.PIPE, timeout=20)
    assert out.returncode == 0, out.returncode
    assert out.stdout.decode(errors="replace").splitlines() == ["readyok"], out.stdout[:300]


def test_go_answers_and_stays_ready(path):
    eng = Engine(path)
    eng.send("position startpos\ngo depth 1\n")
    lines = eng.read_until("bestmove", timeout=30)
    assert lines[-1].startswith("bestmove "), lines
    eng.send("isready\n")
    assert eng.read_line() == "readyok"
    eng.send("quit\n")
    assert eng.proc.wait(5) == 0


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def test_table_is_mapped_before_any_search(path):
    """The table's pages are mapped between searches, not at their first touch inside one: once
    "uciok", a resize or "readyok" has been answered, the process holds the whole table."""
    eng = Engine(path)
    eng.send("uci\n")
    eng.read_until("uciok")
    eng.send("isready\n")
    assert eng.read_line() == "readyok"
    assert resident_kb(eng.proc.pid) >= 128 * 1024, resident_kb(eng.proc.pid)
    eng.send("setoption name Hash value 300\nisready\n")
    assert eng.read_line(timeout=30) == "readyok"
    assert resident_kb(eng.proc.pid) >= 256 * 1024, resident_kb(eng.proc.pid)
    # Without "uci" first: "isready" maps it before its answer.
    fresh = Engine(path)
    fresh.send("position startpos\nisready\n")
    assert fresh.read_line() == "readyok"
    assert resident_kb(fresh.proc.pid) >= 128 * 1024, resident_kb(fresh.proc.pid)
    for e in (eng, fresh):
        e.send("quit\n")
        assert e.proc.wait(5) == 0


def test_unknown_lines_are_silent(path):
    eng = Engine(path)
    eng.send("hello\nucix\n uci\nuci \n")
    eng.expect_silence()
    eng.send("uci\n")
    assert [eng.read_line() for _ in UCI_REPLY] == UCI_REPLY
    rc, rest, _ = eng.close_and_wait()
    assert rc == 0 and rest == b"", (rc, rest)


if __name__ == "__main__":
    run([test_identification_and_quit, test_crlf_whole_line_commands_get_no_reply,
         test_end_of_input_exits_zero_promptly, test_junk_is_survived, test_go_answers_and_stays_ready,
         test_table_is_mapped_before_any_search, test_unknown_lines_are_silent])
