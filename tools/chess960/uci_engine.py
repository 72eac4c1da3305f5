"""A UCI engine as a child process (in Chess960 mode unless told otherwise) for the Chess960
checking scripts: perft counts, legal moves, a best move and the FEN of a position. Talvek answers "perft N"
with "Nodes: N", Stockfish answers "go perft N" with "Nodes searched: N"; both print one
"move: count" line per legal move first. Python 3 standard library only.
"""

import subprocess


class UciEngine:
    def __init__(self, command, chess960=True):
        self.command = command
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        handshake = self.until(lambda line: line == "uciok")
        self.talvek = any(line.startswith("id name Talvek") for line in handshake)
        if chess960:
            self.send("setoption name UCI_Chess960 value true")
        self.ready()

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def until(self, done):
        """The lines read up to and including the first one `done` accepts."""
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError(f"{self.command[0]} ended its output")
            line = line.rstrip("\r\n")
            lines.append(line)
            if done(line):
                return lines

    def ready(self):
        self.send("isready")
        self.until(lambda line: line == "readyok")

    def position(self, fen, moves=()):
        self.send(f"position fen {fen}" + (" moves " + " ".join(moves) if moves else ""))

    def divide(self, fen, depth, moves=()):
        """(total, {move: count}) of perft at `depth`; an illegal move or a rejected FEN shows
        as an "info string" line before the count, which is returned as an error."""
        self.position(fen, moves)
        self.send(f"perft {depth}" if self.talvek else f"go perft {depth}")
        lines = self.until(lambda line: line.startswith("Nodes"))
        counts, problems = {}, []
        for line in lines:
            if line.startswith("info string"):
                problems.append(line)
            name, colon, count = line.partition(": ")
            if colon and count.isdigit() and " " not in name:
                counts[name] = int(count)
        if problems:
            raise ValueError("; ".join(problems))
        return int(lines[-1].split(":")[1].split()[0]), counts

    def legal_moves(self, fen, moves=()):
        return sorted(self.divide(fen, 1, moves)[1])

    def best_move(self, fen, moves, limits):
        self.position(fen, moves)
        self.send(f"go {limits}")
        return self.until(lambda line: line.startswith("bestmove"))[-1].split()[1]

    def fen(self, fen, moves=()):
        """The FEN the engine's board display shows ("Fen: ..." of the "d" command)."""
        self.position(fen, moves)
        self.send("d")
        return self.until(lambda line: line.startswith("Fen: "))[-1][5:]

    def close(self):
        try:
            self.send("quit")
            self.process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
