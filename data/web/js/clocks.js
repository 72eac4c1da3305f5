// Both clocks. The server's times are the truth; between polls the running clock counts down
// locally from the moment the last state arrived.
const TICK_MS = 100;

const sync = { whiteMs: 0, blackMs: 0, running: null, timed: false, receivedAt: 0 };

export function syncClocks(clock, gameOver) {
  sync.timed = clock.white_ms != null;
  sync.whiteMs = clock.white_ms ?? 0;
  sync.blackMs = clock.black_ms ?? 0;
  sync.running = gameOver ? null : clock.running;
  sync.receivedAt = performance.now();
}

function remainingMs(colour) {
  const base = colour === 'white' ? sync.whiteMs : sync.blackMs;
  const elapsed = sync.running === colour ? performance.now() - sync.receivedAt : 0;
  return Math.max(0, base - elapsed);
}

export function clockText(ms) {
  if (ms < 10000) {
    // Tenths round down, so the display never claims more time than is left.
    const tenths = Math.floor(ms / 100);
    return `0:${String(Math.floor(tenths / 10)).padStart(2, '0')}.${tenths % 10}`;
  }
  const seconds = Math.ceil(ms / 1000);
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

let elementsFor = () => ({});

// Shows both clocks now; the page calls it after each state and after a flip.
export function paintClocks() {
  for (const [colour, element] of Object.entries(elementsFor())) {
    element.textContent = sync.timed ? clockText(remainingMs(colour)) : '';
    element.classList.toggle('running', sync.running === colour);
    element.classList.toggle('low', sync.timed && remainingMs(colour) < 10000);
  }
}

// lookup() answers { white: Element, black: Element } and is asked on each tick, so a flip is followed.
export function startClockDisplay(lookup) {
  elementsFor = lookup;
  paintClocks();
  setInterval(paintClocks, TICK_MS);
}
