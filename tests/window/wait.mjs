// The one way the tests wait: on what they check, polled until it holds or
// a deadline passes, never for a fixed time. Each fails naming what it
// awaited and the last thing it saw.

// Calls `probe` (which may answer a promise) every `every` ms until it
// answers something truthy, and answers that. A probe that throws has not
// answered yet: the error is what it saw. It uses nothing but the engine's
// globals, so that the page runs this very function (see UNTIL).
async function poll(probe, what, ms, every) {
  const show = (seen) => {
    if (seen instanceof Error) return `an error: ${seen.message}`;
    let text;
    try {
      text = JSON.stringify(seen);
    } catch {
      return String(seen);
    }
    return text === undefined ? String(seen) : text.length > 500 ? `${text.slice(0, 500)}…` : text;
  };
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

// `ms` is the deadline, `every` the pause between calls. Anything else in
// their place (a bare number of ms, say) is refused before the first call,
// so that no wait runs on a deadline it was not given.
export function until(probe, what, options = {}) {
  if (options === null || typeof options !== 'object' || Object.keys(options).some((k) => k !== 'ms' && k !== 'every')) {
    throw new TypeError(`until(${JSON.stringify(what)}) takes { ms, every }, not ${JSON.stringify(options)}`);
  }
  const { ms = 60000, every = 20 } = options;
  return poll(probe, what, ms, every);
}

// The same in the page, in any engine: page script defining the very same
// `until(probe, what, { ms, every })` and `sleep(ms)`. It declares them with
// var, so that a body may take it in more than once.
export const UNTIL = `
  var sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  var poll = ${poll};
  var until = ${until};
`;
