// The promotion chooser: four pieces over the board; resolves to 'q', 'r', 'b', 'n' or null.
import { svgElement, show } from './dom.js';
import { pieceId } from './pieces.js';

export function choosePromotion(dialog, colour) {
  return new Promise(resolve => {
    const finish = choice => {
      show(dialog, false);
      dialog.replaceChildren();
      document.removeEventListener('keydown', onKey);
      resolve(choice);
    };
    const onKey = event => { if (event.key === 'Escape') finish(null); };
    const buttons = ['q', 'r', 'b', 'n'].map(letter => {
      const button = document.createElement('button');
      button.type = 'button';
      button.dataset.promotion = letter;
      button.title = { q: 'Queen', r: 'Rook', b: 'Bishop', n: 'Knight' }[letter];
      button.append(svgElement('svg', { viewBox: '0 0 100 100' },
        [svgElement('use', { href: `#${pieceId(colour + letter.toUpperCase())}` })]));
      button.addEventListener('click', () => finish(letter));
      return button;
    });
    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.className = 'cancel';
    cancel.textContent = 'Cancel';
    cancel.addEventListener('click', () => finish(null));
    dialog.replaceChildren(...buttons, cancel);
    document.addEventListener('keydown', onKey);
    show(dialog, true);
  });
}
