#!/usr/bin/env python3
"""How far the moves of each opponent of Adaptive fall short of the tracker's best move.

Reads a replay of logged games (`talvek --tracker-replay`, one `<game> <mover> <side> <ply>
<best> <played> <value>` line per move) and prints, per mover other than Adaptive's side and
for moves up to a few game plies, the quartiles over game sides of the mean centipawn loss
(best minus played, 0 to 300) and of the mean move value, counting only moves whose best score
lay within 300 cp of equality.

    tools/tracker/loss_by_opponent.py reports/tracker/adaptive27-moves.txt [--plies 20 30 40]

Python 3 standard library only.
"""

import argparse
import collections
import statistics

from fit_tracker import read_moves

DECIDED_CP = 300
LOSS_CAP_CP = 300
MIN_MOVES = 4


def quartiles(values, digits):
    return '/'.join(f'{q:.{digits}f}' for q in statistics.quantiles(values, n=4))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('moves')
    parser.add_argument('--plies', type=int, nargs='+', default=[20, 30, 40])
    args = parser.parse_args()
    sides = [entry for entry in read_moves(args.moves).values()
             if not entry["mover"].startswith('adaptive')]
    for last in args.plies:
        per_mover = collections.defaultdict(list)
        for entry in sides:
            counted = [(b, p, v) for (ply, b, v, p) in entry["moves"]
                       if ply <= last and abs(b) <= DECIDED_CP]
            if len(counted) < MIN_MOVES:
                continue
            loss = statistics.mean(min(LOSS_CAP_CP, max(0, b - p)) for b, p, _v in counted)
            value = statistics.mean(v for _b, _p, v in counted)
            per_mover[entry["mover"]].append((loss, value))
        print(f'moves up to ply {last} (quartiles over game sides)')
        for mover in sorted(per_mover):
            rows = per_mover[mover]
            print(f'  {mover:<8} sides {len(rows):3}  cp loss {quartiles([r[0] for r in rows], 0)}'
                  f'  move value {quartiles([r[1] for r in rows], 1)}')


if __name__ == '__main__':
    main()
