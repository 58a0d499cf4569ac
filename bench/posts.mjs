// What the bridge benchmarks share: unkeyed posts from the page, and the
// host's main-loop waits while they were handled.

// Page script defining `postUnkeyed(field, value, posts)`: posts `posts`
// messages without the key on the bridge's channel, each holding `value` in
// `field` (in none for 'none'). Answers { startedAt (wall-clock ms), postMs
// (the time spent posting), answers }, `answers` being a promise of the
// distinct answers: 'answered', the refusal's message or 'posting threw …'.
export const POST_UNKEYED = `
  var postUnkeyed = (field, value, posts) => {
    const h = window.webkit.messageHandlers.orven;
    const startedAt = Date.now(), start = performance.now();
    const answers = [];
    for (let i = 0; i < posts; i++) {
      const m = { key: '0'.repeat(32), cmd: 'window.readTitle', args: '{}' };
      if (field !== 'none') m[field] = value;
      try {
        answers.push(h.postMessage(m).then(() => 'answered', (e) => String(e.message)));
      } catch (e) {
        answers.push('posting threw ' + String(e));
      }
    }
    const postMs = performance.now() - start;
    return { startedAt, postMs, answers: Promise.all(answers).then((texts) => [...new Set(texts)]) };
  };
`;

// The main loop's waits over 50 ms, of the driver's `stalls` ([wall-clock
// ms it ended at, its ms]), that overlap [from, to] (wall-clock ms).
export function mainLoopWaits(stalls, from, to) {
  const during = stalls.filter(([end, length]) => end >= from && end - length <= to).map(([, length]) => length);
  if (!during.length) return 'no wait over 50 ms';
  return `longest wait ${Math.max(...during)} ms, ${during.length} over 50 ms summing to `
    + `${during.reduce((a, b) => a + b, 0)} ms`;
}
