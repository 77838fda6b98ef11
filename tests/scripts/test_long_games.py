"""A short run of scripts/long_games.py: twenty games at 1 s + 30 ms a move, the engine against
itself and against stockfish at low skill, every move, ponder move and printed line checked by
stockfish. Any loss on time, illegal move or crash fails. The increment leaves some tens of
milliseconds on the clock even on a loaded machine. Skipped when stockfish is not installed."""
import os
import subprocess
import sys

from uci_session import engine_path

STOCKFISH = "/usr/games/stockfish"
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "long_games.py")


def main():
    path = engine_path()
    if not os.path.exists(STOCKFISH):
        print("stockfish not installed: skipped")
        return 0
    return subprocess.call([sys.executable, SCRIPT, "--engine", path, "--stockfish", STOCKFISH,
                            "--games", "20", "-j", "4", "--tc", "1+0.03"])


if __name__ == "__main__":
    sys.exit(main())
