// What a large value in a page message costs the host's main loop, in the
// shipped window, and how much of that is the host's own look at the message.
//
// The page posts messages without the key, each holding one large value (of
// a shape below) in one field: "extra", a field the host never reads, or
// "key" or "args", which the host's first look at a message reads (it
// refuses the message there: the value is not a text, or a text too long).
// Each shape is posted once, and 100 times in a row. Printed per shape,
// field and count: the time the page spent posting, the time until the last
// answer came back, the longest wait of the host's main loop and the waits
// over 50 ms summed (measured by the page driver inside the host), and the
// time the host's handler of the message channel took (summed, and the
// longest call).
//
// The handler's time is taken by a small library (bench/handler_timer.cpp,
// built with the project) that this benchmark preloads into the window: the
// layer connects its handler through GLib's g_signal_connect_data, which the
// library wraps with a clock around each call of a script message handler. Whatever else the main loop
// waited is the engine's own: serialising the value in the web process and
// making a JSCValue of it in the host's process before the handler is called
// (and collecting that copy again). The "extra" rows show the same from the
// other side: there the host reads only the three short texts.
//
//   node bench/large-values.mjs [--posts 1,100] [--shapes zeros,numbers,objects,text,deep] [--fields extra,key,args]
//
// Without --shapes and --fields, one post of each shape goes in each of the
// three fields, and 100 posts of the 4M zeros, the text and the nesting in
// "args" (about six minutes in all). One post of a shape takes seconds; 100
// posts of the large arrays take minutes per field (those of a million small
// objects a quarter of an hour per field here). Needs the built executable, the page
// driver and the timer (make build).
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { runInWindow } from '../tests/window/window.mjs';
import { POST_UNKEYED, mainLoopWaits } from './posts.mjs';

const TIMER = fileURLToPath(new URL('../build/libvirelka-handler-timer.so', import.meta.url));

const SHAPES = {
  zeros: ['an array of 4M zeros', 'new Array(1 << 22).fill(0)'],
  numbers: ['a list of a million numbers', 'Array.from({ length: 1e6 }, (_, i) => i + 0.5)'],
  objects: ['a list of a million small objects', 'Array.from({ length: 1e6 }, (_, i) => ({ i }))'],
  text: ['a text of 16M characters', "'x'.repeat(1 << 24)"],
  deep: ['lists nested 20000 deep', '(() => { let v = 0; for (let i = 0; i < 20000; i++) v = [v]; return v; })()'],
};

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? args[args.indexOf(name) + 1] : fallback).split(',');
const counts = option('--posts', '1,100').map(Number);
const shapesFor = (posts) => option('--shapes', posts === 1 ? Object.keys(SHAPES).join(',') : 'zeros,text,deep');
const fieldsFor = (posts) => option('--fields', posts === 1 ? 'extra,key,args' : 'args');
for (const s of [...shapesFor(1), ...shapesFor(100)]) if (!SHAPES[s]) throw new Error(`no shape ${s}: ${Object.keys(SHAPES).join(', ')}`);

// How long after a row's last answer its waits are still counted: the
// engine may collect the value's copy later, on a turn of its own.
const SETTLE_MS = 1500;

const body = (shape, posts, fields) => POST_UNKEYED + `
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  const value = ${SHAPES[shape][1]};
  const rows = [];
  for (const field of ${JSON.stringify(fields)}) {
    await pause(${SETTLE_MS});
    const { startedAt, postMs, answers } = postUnkeyed(field, value, ${posts});
    const posted = performance.now();
    const texts = await answers;
    rows.push({ field, startedAt, endedAt: Date.now(), postMs, answeredMs: performance.now() - posted, texts });
  }
  await pause(${SETTLE_MS});
  return rows;
`;

const ms = (n) => `${Math.round(n)} ms`;

function handlerTime(calls, from, to) {
  const during = calls.filter(([end]) => end >= from && end <= to).map(([, us]) => us / 1000);
  if (!during.length) return 'not called';
  return `${during.length} call${during.length === 1 ? '' : 's'}, ${during.reduce((a, b) => a + b, 0).toFixed(1)} ms in all, `
    + `longest ${Math.max(...during).toFixed(1)} ms`;
}

if (!existsSync(TIMER)) throw new Error(`build first: ${TIMER} is missing`);
const dir = mkdtempSync(join(tmpdir(), 'virelka-large-values-'));
try {
  for (const posts of counts) {
    console.log(`${posts === 1 ? 'One unkeyed post' : `${posts} unkeyed posts`} holding a large value in one field:`);
    for (const shape of shapesFor(posts)) {
      const times = join(dir, `times-${shape}-${posts}.txt`);
      writeFileSync(times, '');
      const fields = fieldsFor(posts);
      const answer = await runInWindow(body(shape, posts, fields), {
        timeoutMs: 60 * 60000,
        env: { LD_PRELOAD: TIMER, LARGE_VALUES_TIMES: times },
      });
      const calls = readFileSync(times, 'utf8').split('\n').filter(Boolean).map((l) => l.split(' ').map(Number));
      console.log(`  ${SHAPES[shape][0]} (the main loop's longest wait in this window: ${ms(answer.mainLoopLongestMs)}):`);
      for (const r of answer.value) {
        const to = r.endedAt + SETTLE_MS;
        console.log(`    ${r.field.padEnd(5)} posting ${ms(r.postMs)}, answered ${ms(r.answeredMs)} after; `
          + `main loop: ${mainLoopWaits(answer.mainLoopStalls, r.startedAt, to)}; handler: ${handlerTime(calls, r.startedAt, to)}; `
          + `answers: ${r.texts.join(' | ')}`);
      }
    }
  }
} finally {
  rmSync(dir, { recursive: true, force: true });
}
