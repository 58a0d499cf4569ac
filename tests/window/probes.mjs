// What several window tests look for: that the laboratory still trains, and
// whether anything reached a server on this machine.
import { createServer } from 'node:net';

// Page script defining `sleep` and `labWorks()`, a training run through the
// train button that answers whether that run ended with results of its own:
// results left by an earlier run in the page do not count. A click that
// starts no run, or a run still going after a minute, is an error.
export const LAB_WORKS = `
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const labWorks = async () => {
    const earlier = S.results;
    $('train').click();
    if (!trainRunning) throw new Error('the train button started no training run');
    for (const end = Date.now() + 60000; trainRunning; await sleep(20)) {
      if (Date.now() > end) throw new Error('the training run did not end within a minute');
    }
    return S.trained && S.results !== earlier && S.results.length > 0;
  };
`;

// A loopback server that counts every connection made to it; `body` is given
// its address as host:port.
export async function withServer(body) {
  let connections = 0;
  const server = createServer((socket) => {
    connections++;
    socket.end('HTTP/1.1 200 OK\r\ncontent-type: text/html\r\ncontent-length: 2\r\n\r\nok');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const value = await body(`127.0.0.1:${server.address().port}`);
    return { value, connections };
  } finally {
    await new Promise((resolve) => server.close(resolve));
  }
}
