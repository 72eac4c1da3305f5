// The new-game form: the opponent picker grouped by style, colour, clock, estimate, start FEN.
const SPECIAL_DESCRIPTIONS = {
  full: 'The engine at full strength, no holding back.',
  adaptive: 'Adjusts its play to keep the game close; your live estimate is always shown, and it starts from your past games\' estimate when there is one.',
};
const DEFAULT_OPPONENT = 'v1200-normal';

export function fillSetup(form, catalog) {
  const select = form.elements.opponent;
  const descriptions = new Map();
  const special = document.createElement('optgroup');
  special.label = 'Special';
  for (const entry of catalog.special) {
    special.append(new Option(entry.name, entry.id));
    descriptions.set(entry.id, SPECIAL_DESCRIPTIONS[entry.id] ?? '');
  }
  select.replaceChildren(special);
  for (const style of catalog.styles) {
    const group = document.createElement('optgroup');
    group.label = style.name;
    const bots = catalog.bots.filter(bot => bot.style === style.name).sort((a, b) => a.elo - b.elo);
    for (const bot of bots) {
      // A label beyond the strongest measured level says what it really plays.
      const reach = bot.reach ? ` (${bot.reach})` : '';
      group.append(new Option(`${bot.name} · Elo ${bot.elo}${reach}`, bot.id));
      descriptions.set(bot.id, `${style.name}, Elo ${bot.elo}${reach}: ${style.description}`);
    }
    select.append(group);
  }
  if (descriptions.has(DEFAULT_OPPONENT)) select.value = DEFAULT_OPPONENT;
  const describe = () => {
    form.querySelector('#opponent-description').textContent = descriptions.get(select.value) ?? '';
    const adaptive = select.value === 'adaptive';
    form.elements.estimate.disabled = adaptive;
    if (adaptive) form.elements.estimate.checked = true;
  };
  select.addEventListener('change', describe);
  describe();
}

// A start position may come in the address (?fen=…), for study or for a prepared test game.
export function presetStartFen(form, search) {
  const fen = new URLSearchParams(search).get('fen');
  if (!fen) return;
  form.elements.fen.value = fen;
  form.querySelector('#fen-details').open = true;
}

export function readSetup(form) {
  const settings = {
    opponent: form.elements.opponent.value,
    color: form.elements.color.value,
    clock: form.elements.clock.value,
    estimate: form.elements.estimate.checked,
  };
  const fen = form.elements.fen.value.trim();
  if (fen) settings.fen = fen;
  return settings;
}
