// The chess pieces: simple original drawings made for Talvek, shipped under the project's own
// licence. Each piece is drawn in a 100 x 100 box, the size of one board square.
import { svgElement } from './dom.js';

const OUTLINES = {
  P: [['circle', { cx: 50, cy: 32, r: 13 }],
      ['path', { d: 'M38 48 Q50 42 62 48 L58 56 Q66 68 70 80 L30 80 Q34 68 42 56 Z' }],
      ['rect', { x: 24, y: 79, width: 52, height: 10, rx: 3 }]],
  R: [['path', { d: 'M28 18 h10 v8 h7 v-8 h10 v8 h7 v-8 h10 v18 l-6 6 v28 l6 6 h6 v10 H22 v-10 h6 l6 -6 v-28 l-6 -6 Z' }]],
  N: [['path', { d: 'M32 88 L72 88 L70 72 Q76 46 64 28 Q58 18 48 15 L45 7 L39 17 Q29 23 23 39 L17 53 Q17 61 25 63 L31 60 Q37 54 46 52 Q42 66 31 77 Z' }]],
  B: [['circle', { cx: 50, cy: 12, r: 5 }],
      ['path', { d: 'M50 17 Q67 32 62 52 Q58 60 50 62 Q42 60 38 52 Q33 32 50 17 Z' }],
      ['path', { d: 'M38 62 H62 L67 78 H33 Z' }],
      ['rect', { x: 24, y: 78, width: 52, height: 10, rx: 3 }]],
  Q: [['path', { d: 'M22 34 L32 64 L38 28 L46 60 L50 24 L54 60 L62 28 L68 64 L78 34 L70 74 H30 Z' }],
      ['circle', { cx: 22, cy: 31, r: 5 }], ['circle', { cx: 38, cy: 25, r: 5 }],
      ['circle', { cx: 50, cy: 20, r: 5 }], ['circle', { cx: 62, cy: 25, r: 5 }],
      ['circle', { cx: 78, cy: 31, r: 5 }],
      ['path', { d: 'M30 74 H70 L74 88 H26 Z' }]],
  K: [['path', { d: 'M47 6 h6 v8 h8 v6 h-8 v10 h-6 v-10 h-8 v-6 h8 Z' }],
      ['path', { d: 'M50 33 Q70 26 78 42 Q81 57 68 72 H32 Q19 57 22 42 Q30 26 50 33 Z' }],
      ['path', { d: 'M32 72 H68 L72 88 H28 Z' }]],
};

// Inner lines that give the shapes some depth; drawn in the contrasting colour.
const DETAILS = {
  P: [], R: ['M34 44 H66', 'M34 72 H66'], N: ['M36 30 h0.1', 'M46 52 Q52 44 50 36'],
  B: ['M54 30 L46 42', 'M38 62 H62'], Q: ['M32 74 H68'], K: ['M50 33 V72', 'M32 72 H68'],
};

const COLOURS = {
  w: { fill: '#fbfaf6', line: '#1c1c1c' },
  b: { fill: '#2a2a2a', line: '#0c0c0c', detail: '#e9e6dc' },
};

const PIECE_TYPES = ['K', 'Q', 'R', 'B', 'N', 'P'];

export function pieceId(code) {
  return `piece-${code}`;
}

// One <g> per piece code ('wK', 'bN', …) inside a <defs>, used by reference from the board.
export function pieceDefinitions() {
  const defs = svgElement('defs');
  for (const colour of ['w', 'b']) {
    const { fill, line, detail = line } = COLOURS[colour];
    for (const type of PIECE_TYPES) {
      const shapes = OUTLINES[type].map(([name, attributes]) => svgElement(name, attributes));
      const details = DETAILS[type].map(d => svgElement('path', { d, fill: 'none', stroke: detail }));
      defs.append(svgElement('g', {
        id: pieceId(colour + type), fill, stroke: line, 'stroke-width': 3,
        'stroke-linejoin': 'round', 'stroke-linecap': 'round',
      }, [...shapes, ...details]));
    }
  }
  return defs;
}
