"""A UCI program driven over pipes, with the arrival time of every line it prints.

Shared by the bench and the long-games script. Standard library only."""
import os
import select
import subprocess
import time


class EngineExited(Exception):
    """The program closed its output or its input (it crashed or quit)."""


class NoReply(Exception):
    """The program printed no awaited line within the liveness bound."""


class UciProcess:
    def __init__(self, argv, stderr=subprocess.DEVNULL):
        if isinstance(argv, str):
            argv = [argv]
        self.argv = argv
        self.proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=stderr, bufsize=0)
        self.pending = b""
        self.queue = []  # (line, arrival time) read but not yet handed out
        self.options = []  # option names from the "uci" reply

    def send(self, text):
        """Writes the text at once and returns the monotonic time just before the write."""
        data = text.encode() if isinstance(text, str) else text
        start = time.monotonic()
        try:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError) as error:
            raise EngineExited("write failed: %s" % error)
        return start

    def _fill(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0:
            return False
        ready, _, _ = select.select([self.proc.stdout], [], [], left)
        if not ready:
            return False
        chunk = os.read(self.proc.stdout.fileno(), 1 << 16)
        arrived = time.monotonic()
        if not chunk:
            raise EngineExited("output closed; pending %r" % self.pending[:200])
        self.pending += chunk
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            self.queue.append((line.decode(errors="replace").rstrip("\r"), arrived))
        return True

    def take_waiting(self):
        """Every line printed so far and not yet read, without waiting."""
        while self._fill(time.monotonic() + 0.0001):
            pass
        lines, self.queue = self.queue, []
        return lines

    def read_line(self, timeout):
        """The next line and its arrival time; NoReply after timeout seconds."""
        deadline = time.monotonic() + timeout
        while not self.queue:
            if not self._fill(deadline):
                raise NoReply("no line within %.1f s; pending %r" % (timeout, self.pending[:200]))
        return self.queue.pop(0)

    def read_until(self, prefix, timeout):
        """All lines up to and including the first that begins with prefix (a word), as
        (line, arrival time) pairs; timeout bounds the whole wait."""
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            while not self.queue:
                if not self._fill(deadline):
                    raise NoReply("no \"%s\" within %.1f s; last lines %r, pending %r"
                                  % (prefix, timeout, [l for l, _ in lines[-3:]], self.pending[:200]))
            line, arrived = self.queue.pop(0)
            lines.append((line, arrived))
            if line == prefix or line.startswith(prefix + " "):
                return lines

    def handshake(self, timeout=10.0):
        self.send("uci\n")
        for line, _ in self.read_until("uciok", timeout):
            if line.startswith("option name "):
                self.options.append(line[len("option name "):].split(" type ")[0])
        self.sync(timeout)

    def has_option(self, name):
        return name in self.options

    def set_option(self, name, value):
        self.send("setoption name %s value %s\n" % (name, value))

    def sync(self, timeout=10.0):
        self.send("isready\n")
        return self.read_until("readyok", timeout)

    def quit(self, timeout=10.0):
        """Sends "quit" and returns the exit status (None when the program had to be killed)."""
        try:
            self.send("quit\n")
        except EngineExited:
            pass
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            return None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout):
            try:
                stream.close()
            except OSError:
                pass


def last_nodes(lines):
    """The nodes field of the last "info" line that has one, or None."""
    for line, _ in reversed(lines):
        if line.startswith("info "):
            words = line.split()
            if "nodes" in words:
                index = words.index("nodes")
                if index + 1 < len(words) and words[index + 1].isdigit():
                    return int(words[index + 1])
    return None


def pv_moves(line):
    """The moves after "pv" in an "info" line, or None when it has no line of play."""
    words = line.split()
    if not words or words[0] != "info" or "pv" not in words:
        return None
    return words[words.index("pv") + 1:]
