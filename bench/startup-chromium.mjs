// Waits for the page that Chromium opened in app mode to finish loading and
// prints the wall-clock time (ms since the epoch) at the end of its load
// event. Usage: node bench/startup-chromium.mjs <chromium user-data-dir>
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { chromium } from 'playwright-core';

const profile = process.argv[2];
let port;
for (let i = 0; i < 300 && !port; i++) {
  try {
    port = readFileSync(join(profile, 'DevToolsActivePort'), 'utf8').split('\n')[0];
  } catch {
    await sleep(50);
  }
}
if (!port) throw new Error('Chromium opened no debugging port');

const browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
let page;
for (let i = 0; i < 300 && !page; i++) {
  page = browser.contexts().flatMap((c) => c.pages()).find((p) => p.url().startsWith('file:'));
  if (!page) await sleep(50);
}
if (!page) throw new Error('Chromium opened no page');
await page.waitForFunction(() => performance.timing.loadEventEnd > 0);
console.log(await page.evaluate(() => performance.timing.loadEventEnd));
await browser.close(); // disconnects; Chromium keeps running
