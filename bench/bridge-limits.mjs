// What oversized page messages cost the host, in the shipped window.
//
// Unkeyed posts: the page posts 100 messages without the key, each with a
// 10 MiB text in one field (the key, the command, the arguments, or a field
// the host never reads, beside a message with no large text at all), then
// calls path.join. Printed per field: the time the page spent posting, the
// time from the end of posting until path.join answered, the processor time
// the host process took meanwhile (the engine's own reading of each message
// included: compare the unread field), the longest and the summed waits of
// the host's main loop over 50 ms (measured by the page driver inside the
// host), and what the posts were answered.
//
// Long event names: the page asks for 4096 listeners on one event whose name
// is long, then sends that event ten times. Printed: how many listeners were
// granted (and the first refusal), the host's resident memory before and
// after, and the main loop's waits during the ten sends.
//
//   node bench/bridge-limits.mjs [--posts 100] [--mib 10] [--name 1000000] [--only posts|names]
//
// Needs the built executable and the page driver (make build).
import { runInWindow } from '../tests/window/window.mjs';
import { hostUnder, processInfo } from '../tests/window/process-time.mjs';
import { POST_UNKEYED, mainLoopWaits } from './posts.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(name) ? Number(args[args.indexOf(name) + 1]) : fallback);
const posts = option('--posts', 100);
const mib = option('--mib', 10);
const nameLength = option('--name', 1000000);
const only = args.includes('--only') ? args[args.indexOf('--only') + 1] : null;

// Processor time of a process so far, in ms (user and system).
const processorMs = (pid) => Math.round(processInfo(pid).seconds * 1000);

// Samples a figure of the host every 50 ms, once it has started.
function sampleHost(read) {
  const samples = [];
  const sampler = { root: null, host: null, samples };
  sampler.timer = setInterval(() => {
    if (sampler.root === null) return;
    sampler.host = sampler.host || hostUnder(sampler.root);
    try {
      if (sampler.host) samples.push({ at: Date.now(), value: read(sampler.host) });
    } catch {
      // the host has ended
    }
  }, 50);
  sampler.before = (at) => samples.filter((s) => s.at <= at).pop();
  sampler.after = (at) => samples.find((s) => s.at >= at) || samples[samples.length - 1];
  return sampler;
}

const resident = (pid) => processInfo(pid).resident;
const mb = (bytes) => (bytes / 1e6).toFixed(0) + ' MB';

const postsBody = POST_UNKEYED + `
  const O = window.__ORVEN__;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const big = 'x'.repeat(${mib} * 1024 * 1024);
  const rows = [];
  for (const field of ['none', 'unread', 'key', 'cmd', 'args']) {
    await sleep(1000);
    const { startedAt, postMs, answers } = postUnkeyed(field, big, ${posts});
    const posted = performance.now();
    const joined = await O.path.join({ paths: ['a', 'b'] });
    const answered = performance.now();
    const texts = await answers;
    rows.push({ field, startedAt, endedAt: Date.now(), postMs, joinMs: answered - posted, joined, texts });
  }
  return rows;
`;

const namesBody = `
  const O = window.__ORVEN__;
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const name = 'n'.repeat(${nameLength});
  await sleep(1000);
  const listensAt = Date.now(), before = performance.now();
  let granted = 0, refusal = null;
  for (let i = 0; i < 4096; i++) {
    try {
      await O.signal.listen(name, () => {});
      granted++;
    } catch (e) {
      refusal = refusal || String(e.message);
    }
  }
  const listenMs = performance.now() - before;
  await sleep(3000);
  const sendsAt = Date.now(), start = performance.now();
  const sent = [];
  for (let i = 0; i < 10; i++) sent.push(await O.signal.send({ event: name, payload: i }).then(() => 'sent', (e) => String(e.message)));
  const sendMs = performance.now() - start;
  const sendsEndedAt = Date.now();
  await sleep(1000);
  return { granted, refusal, listensAt, listenMs, sendsAt, sendsEndedAt, sendMs, sent: [...new Set(sent)] };
`;

if (only !== 'names') {
  console.log(`${posts} unkeyed posts of ${mib} MiB in one field each, then path.join:`);
  const cpu = sampleHost(processorMs);
  try {
    const answer = await runInWindow(postsBody, { timeoutMs: 20 * 60000, onStart: (pid) => { cpu.root = pid; } });
    for (const r of answer.value) {
      const used = cpu.after(r.endedAt).value - cpu.before(r.startedAt).value;
      console.log(`  ${r.field.padEnd(6)} posting ${r.postMs.toFixed(0)} ms, path.join answered ${r.joinMs.toFixed(0)} ms `
        + `after (${JSON.stringify(r.joined)}); host processor time ${used} ms; ${mainLoopWaits(answer.mainLoopStalls, r.startedAt, r.endedAt)}; `
        + `answers: ${r.texts.join(' | ')}`);
    }
  } finally {
    clearInterval(cpu.timer);
  }
}

if (only !== 'posts') {
  console.log(`\n4096 listeners on one event named by ${nameLength} characters, then ten sends of it:`);
  const memory = sampleHost(resident);
  try {
    const answer = await runInWindow(namesBody, { timeoutMs: 20 * 60000, onStart: (pid) => { memory.root = pid; } });
    const v = answer.value;
    console.log(`  granted ${v.granted} listeners in ${v.listenMs.toFixed(0)} ms${v.refusal ? `, refused: ${v.refusal}` : ''}`);
    console.log(`  host resident memory: before the listeners ${mb(memory.before(v.listensAt).value)}, `
      + `after them ${mb(memory.before(v.sendsAt).value)}`);
    console.log(`  ten sends took ${v.sendMs.toFixed(0)} ms (${v.sent.join(' | ')}); `
      + `${mainLoopWaits(answer.mainLoopStalls, v.sendsAt, v.sendsEndedAt)}`);
  } finally {
    clearInterval(memory.timer);
  }
}
