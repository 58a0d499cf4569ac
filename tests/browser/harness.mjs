// Opens build/index.html in Debian's Chromium, headless, with a fresh profile.
import { mkdtempSync, rmSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

export const BUILD_DIR = fileURLToPath(new URL('../../build/', import.meta.url));
export const PAGE_URL = pathToFileURL(join(BUILD_DIR, 'index.html')).href;

export async function openBrowser({ width = 1440, height = 900, locale } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'virelka-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width, height },
    ...(locale ? { locale } : {}),
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--disable-quic'],
  });
  const page = context.pages()[0] || (await context.newPage());
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  // Alert boxes are closed at once; their messages are kept.
  const dialogs = [];
  page.on('dialog', (d) => {
    dialogs.push(d.message());
    d.dismiss();
  });
  await page.goto(PAGE_URL);
  return {
    page,
    errors,
    dialogs,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export function screenshotPath(name) {
  const dir = join(BUILD_DIR, 'screenshots');
  mkdirSync(dir, { recursive: true });
  return join(dir, name);
}

// A student's own exam file: semicolon-separated with decimal commas, an
// accented column name, one blank number and one blank category. The last
// column (points, many distinct values) is what the page suggests as the
// target; the pass mark "položio" (Da/Ne) stands before it.
export function examCsv(rows = 80) {
  let a = 2026;
  const rnd = () => (a = (Math.imul(a, 1103515245) + 12345) >>> 0) / 4294967296;
  const tracks = ['Informatika', 'Matematika', 'Fizika'];
  const lines = ['sati_učenja;prisustvo_%;smer;položio;bodovi'];
  for (let i = 0; i < rows; i++) {
    const hours = Math.round(rnd() * 40) / 2;
    const presence = Math.round(40 + rnd() * 60);
    const track = tracks[Math.floor(rnd() * 3)];
    const points = Math.round(hours * 2 + presence * 0.4 + rnd() * 25);
    const passed = points + rnd() * 20 > 58 ? 'Da' : 'Ne';
    lines.push([i === 17 ? '' : String(hours).replace('.', ','), presence, i === 29 ? '' : track, passed, points].join(';'));
  }
  return lines.join('\n') + '\n';
}
