// Starts the real `talvek --serve` on a free loopback port and talks to its JSON API.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function parentOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return null; // the process ended meanwhile
  }
}

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

export async function startServer(binary) {
  const port = await freePort();
  const child = spawn(binary, ['--serve', '--port', String(port)], { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', chunk => { output += chunk; });
  child.stderr.on('data', chunk => { output += chunk; });
  const base = `http://127.0.0.1:${port}`;
  const server = {
    base, child,
    output: () => output,
    async state(id) {
      const response = await fetch(`${base}/api/games/${id}`);
      if (!response.ok) throw new Error(`GET game ${id}: ${response.status} ${await response.text()}`);
      return response.json();
    },
    // Polls the game until `test` holds; fails with `what` after `ms`.
    async waitFor(id, test, what, ms = 60000) {
      const deadline = Date.now() + ms;
      for (;;) {
        const state = await server.state(id);
        if (test(state)) return state;
        if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(state)}`);
        await sleep(100);
      }
    },
    // The engine processes the server started: its children, found by parent id.
    engineProcessIds() {
      return fs.readdirSync('/proc').filter(name => /^\d+$/.test(name) && parentOf(name) === child.pid).map(Number);
    },
    stop() { child.kill('SIGINT'); },
  };
  const deadline = Date.now() + 20000;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`talvek --serve exited early:\n${output}`);
    const ready = await fetch(`${base}/api/bots`).then(r => r.ok, () => false);
    if (ready) return server;
    if (Date.now() > deadline) throw new Error(`talvek --serve did not answer on ${base}:\n${output}`);
    await sleep(100);
  }
}
