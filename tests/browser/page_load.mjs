// The page's first load on loopback: time and bytes, as the browser measured them.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

export async function measureFirstLoad(page, base, reports) {
  await page.setCacheEnabled(false);
  const started = Date.now();
  await page.goto(base, { waitUntil: 'load' });
  await page.waitForFunction(() => document.querySelectorAll('#opponent option').length > 200);
  const readyMs = Date.now() - started;
  const timing = await page.evaluate(() => {
    const navigation = performance.getEntriesByType('navigation')[0];
    const resources = performance.getEntriesByType('resource');
    return {
      loadEventMs: Math.round(navigation.loadEventEnd),
      domContentLoadedMs: Math.round(navigation.domContentLoadedEventEnd),
      requests: resources.length + 1,
      transferBytes: navigation.transferSize + resources.reduce((sum, entry) => sum + entry.transferSize, 0),
      bodyBytes: navigation.encodedBodySize + resources.reduce((sum, entry) => sum + entry.encodedBodySize, 0),
    };
  });
  const figures = { ...timing, readyWithOpponentsMs: readyMs };
  fs.writeFileSync(path.join(reports, 'page-load.json'), `${JSON.stringify(figures, null, 2)}\n`);
  console.log(`first load: ${JSON.stringify(figures)}`);
  assert.ok(timing.requests >= 3 && timing.transferBytes > 0, 'the load was measured');
}
