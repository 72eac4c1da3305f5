// The page's first load on loopback: time and bytes, as the browser measured them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

// Bytes are as the browser counts them: compressed bodies plus its estimate of the headers.
export async function measureFirstLoad(page, base, reports) {
  await page.setCacheEnabled(false);
  await page.goto(base, { waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelectorAll('#opponent option').length > 200);
  const figures = await page.evaluate(() => {
    const entries = [performance.getEntriesByType('navigation')[0], ...performance.getEntriesByType('resource')];
    const sum = field => entries.reduce((total, entry) => total + entry[field], 0);
    const bots = entries.find(entry => entry.name.endsWith('/api/bots'));
    return {
      domContentLoadedMs: Math.round(entries[0].domContentLoadedEventEnd),
      loadEventMs: Math.round(entries[0].loadEventEnd),
      opponentsArrivedMs: Math.round(bots.responseEnd),
      requests: entries.length,
      transferBytes: sum('transferSize'),
      compressedBodyBytes: sum('encodedBodySize'),
      bodyBytes: sum('decodedBodySize'),
    };
  });
  fs.writeFileSync(path.join(reports, 'page-load.json'), `${JSON.stringify(figures, null, 2)}\n`);
  console.log(`first load: ${JSON.stringify(figures)}`);
  assert.ok(figures.requests >= 3 && figures.transferBytes > 0, 'the load was measured');
}
