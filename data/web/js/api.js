// The server's JSON API. A failed request becomes an Error carrying the server's one-line message.
async function request(method, path, body) {
  const init = { method, headers: {} };
  if (body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const response = await fetch(path, init);
  const data = await response.json().catch(() => null);
  if (!response.ok) {
    const error = new Error(data?.error ?? `${response.status} ${response.statusText}`);
    error.status = response.status;
    throw error;
  }
  return data;
}

const gamePath = id => `/api/games/${encodeURIComponent(id)}`;

export const fetchBots = () => request('GET', '/api/bots');
export const createGame = settings => request('POST', '/api/games', settings);
export const fetchGame = id => request('GET', gamePath(id));
export const sendMove = (id, move) => request('POST', `${gamePath(id)}/move`, { move });
export const resignGame = id => request('POST', `${gamePath(id)}/resign`);
export const pgnUrl = id => `${gamePath(id)}/pgn`;

const reviewPath = id => `/api/reviews/${encodeURIComponent(id)}`;

// body: { pgn: '<text of one game>' } or { game: '<id of an ended game>' }
export const createReview = body => request('POST', '/api/reviews', body);
export const fetchReview = id => request('GET', reviewPath(id));
export const cancelReview = id => request('POST', `${reviewPath(id)}/cancel`);
export const reviewCancelUrl = id => `${reviewPath(id)}/cancel`;
