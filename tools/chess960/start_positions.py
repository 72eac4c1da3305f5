"""The 960 start positions of Chess960 in the usual numbering (518 is the standard position),
written here on their own so that the check does not take them from the engine under test.
"""

KNIGHT_PAIRS = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]


def back_rank(number):
    rank = [None] * 8
    rank[2 * (number % 4) + 1] = "B"
    number //= 4
    rank[2 * (number % 4)] = "B"
    number //= 4
    empty = [file for file in range(8) if rank[file] is None]
    rank[empty[number % 6]] = "Q"
    number //= 6
    empty = [file for file in range(8) if rank[file] is None]
    for index in KNIGHT_PAIRS[number]:
        rank[empty[index]] = "N"
    for file, piece in zip([file for file in range(8) if rank[file] is None], "RKR"):
        rank[file] = piece
    return "".join(rank)


def start_fen(number):
    white = back_rank(number)
    return f"{white.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{white} w KQkq - 0 1"
