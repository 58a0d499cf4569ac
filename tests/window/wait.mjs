// The one way the tests wait: on what they check, polled until it holds or
// a deadline passes, never for a fixed time. Each fails naming what it
// awaited and the last thing it saw.

const show = (seen) => {
  if (seen instanceof Error) return `an error: ${seen.message}`;
  const text = JSON.stringify(seen);
  return text === undefined ? String(seen) : text.length > 500 ? `${text.slice(0, 500)}…` : text;
};

// Calls `probe` (which may answer a promise) until it answers something
// truthy, and answers that. A probe that throws has not answered yet: the
// error is what it saw. `ms` is the deadline, `every` the pause between
// calls.
export async function until(probe, what, { ms = 60000, every = 20 } = {}) {
  const end = Date.now() + ms;
  let seen;
  for (;;) {
    try {
      seen = await probe();
      if (seen) return seen;
    } catch (e) {
      seen = e;
    }
    if (Date.now() > end) throw new Error(`not within ${ms} ms: ${what}; last seen: ${show(seen)}`);
    await new Promise((r) => setTimeout(r, every));
  }
}

// The same in the page, in any engine: page script defining
// `until(probe, what, ms = 60000)`, which polls every 10 ms, and `sleep(ms)`.
// It declares them with var, so that a body may take it in more than once.
export const UNTIL = `
  var sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  var until = async (probe, what, ms = 60000) => {
    const show = (v) => { try { return v instanceof Error ? 'an error: ' + v.message : JSON.stringify(v); } catch (e) { return String(v); } };
    const end = Date.now() + ms;
    let seen;
    for (;;) {
      try {
        seen = await probe();
        if (seen) return seen;
      } catch (e) {
        seen = e;
      }
      if (Date.now() > end) throw new Error('not within ' + ms + ' ms: ' + what + '; last seen: ' + show(seen));
      await sleep(10);
    }
  };
`;
