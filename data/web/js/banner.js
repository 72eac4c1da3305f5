// The words of the end-of-game banner.
const TITLES = {
  checkmate: 'Checkmate',
  stalemate: 'Stalemate',
  threefold: 'Draw by threefold repetition',
  fifty: 'Draw by the fifty-move rule',
  insufficient: 'Draw: insufficient material',
  time: 'Time is up',
  resignation: 'Resignation',
  engine: 'The engine stopped',
};

export function bannerWords(state) {
  const { result, player, end } = state;
  const won = (result === '1-0' && player === 'white') || (result === '0-1' && player === 'black');
  const outcome = result === '1/2-1/2' ? 'Draw' : won ? 'You win' : result ? 'You lose' : 'Game over';
  return {
    title: `${TITLES[end.reason] ?? 'Game over'} · ${outcome}${result ? ` (${result})` : ''}`,
    detail: end.message,
  };
}
