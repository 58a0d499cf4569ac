// What several window tests look for: that the laboratory still trains, and
// whether anything reached a server on this machine.
import { connect, createServer } from 'node:net';
import { UNTIL, until } from './wait.mjs';

// Page script defining `outcome(promise)`, the promise's outcome as data:
// { ok }, { error } or, for a call still unanswered after a minute,
// { pending: true }.
export const OUTCOME = `
  const outcome = async (p, ms = 60000) => {
    try {
      return await Promise.race([p.then((ok) => ({ ok })),
        new Promise((r) => setTimeout(() => r({ pending: true }), ms))]);
    } catch (e) { return { error: String((e && e.message) || e) }; }
  };
`;

// Page script defining `labWorks()` (with `until` and `sleep`), a training
// run through the train button that answers whether that run ended with
// results of its own: results left by an earlier run in the page do not
// count. A click that starts no run, or a run still going after a minute,
// is an error.
export const LAB_WORKS = UNTIL + `
  var labWorks = async () => {
    const earlier = S.results;
    $('train').click();
    if (!trainRunning) throw new Error('the train button started no training run');
    await until(() => !trainRunning, 'the training run ending');
    return S.trained && S.results !== earlier && S.results.length > 0;
  };
`;

// A loopback server that counts every connection made to it; `body` is given
// its address as host:port. The count is read once a connection of the
// test's own, made after the body has returned, has reached the server:
// every connection made before it has been taken in by then. A body that
// closes its window before it returns (as runInWindow does) has nothing of
// the window still running to connect later.
export async function withServer(body) {
  const seen = [];
  const open = new Set();
  const server = createServer((socket) => {
    seen.push(socket.remotePort);
    open.add(socket);
    socket.on('close', () => open.delete(socket));
    socket.on('error', () => {});  // a caller that has gone is no fault here
    socket.end('HTTP/1.1 200 OK\r\ncontent-type: text/html\r\ncontent-length: 2\r\n\r\nok');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const value = await body(`127.0.0.1:${server.address().port}`);
    await lastConnection(server, seen);
    return { value, connections: seen.length - 1 };
  } finally {
    // A caller that keeps its side open (as a download does) would keep the
    // server from closing.
    const closed = new Promise((resolve) => server.close(resolve));
    for (const socket of open) socket.destroy();
    await closed;
  }
}

// Connects to the loopback `server` once, and waits until its listener has
// seen that connection, whose local port it answers with; `seen` is the
// list of remote ports the listener writes down.
export async function lastConnection(server, seen) {
  const socket = connect(server.address().port, '127.0.0.1');
  let failed = null;
  // The server may close it at once: only a failure to connect counts.
  socket.on('error', (e) => { failed = e; });
  try {
    await new Promise((resolve, reject) => socket.once('connect', resolve).once('error', reject));
    if (failed) throw failed;
    const port = socket.localPort;
    await until(() => seen.includes(port), `a connection of the test's own (from port ${port}) reaching the server`, { every: 10 });
    return port;
  } finally {
    socket.destroy();
  }
}

// Page script for a document about to be replaced. Its timers stop once the
// view has moved on, but a chain of awaited calls goes on: it waits for the
// move by awaiting calls, then makes each call of `tries` in turn, round
// after round, until the shown document sets `stopTrying`. It reports
// through the window object it captured, which after the move is the shown
// document's: `replaced` holds the rounds, how many calls were answered and
// how many refused, each call's last outcome ('answered' or the refusal) and
// `heard`; `replacedDone` is set once it stops, and `movedFrom` marks the
// document until it is replaced. `tries` is the source of an object of named
// functions that answer promises; they and any script that follows can use
// `O`, `shown` and `heard`.
export const TRY_WHEN_REPLACED = (tries) => `
  const O = window.__ORVEN__;
  const shown = window;
  const heard = [];
  const tries = ${tries};
  (async () => {
    while (document.defaultView !== null) await O.path.join({ paths: [] }).catch(() => {});
    const report = { rounds: 0, answered: 0, refused: 0, outcomes: {}, heard };
    while (!shown.stopTrying) {
      for (const [name, call] of Object.entries(tries)) {
        try {
          await call();
          report.answered++;
          report.outcomes[name] = 'answered';
        } catch (e) {
          report.refused++;
          report.outcomes[name] = String(e.message);
        }
      }
      report.rounds++;
      shown.replaced = report;
    }
    shown.replacedDone = true;
  })();
  window.movedFrom = true;
`;
