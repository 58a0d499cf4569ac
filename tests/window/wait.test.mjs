// The node side's and the page's `until` take the same options, and refuse
// any other: a deadline given in another form would be dropped for the
// default one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runInNewContext } from 'node:vm';
import { UNTIL, until } from './wait.mjs';

const SIDES = {
  node: until,
  page: runInNewContext(UNTIL + 'until', { setTimeout, Date, JSON, Error, TypeError, Object }),
};

for (const [side, wait] of Object.entries(SIDES)) {
  test(`the ${side}'s until keeps to the deadline it is given, and refuses one it cannot read`, async () => {
    const never = () => false;
    await assert.rejects(wait(never, 'nothing', { ms: 50, every: 10 }), { message: 'not within 50 ms: nothing; last seen: false' });
    assert.equal(await wait(() => 'ja', 'something'), 'ja');
    for (const options of [50, '50', null, { ms: 50, timeout: 10 }]) {
      assert.throws(() => wait(never, 'nothing', options), { name: 'TypeError', message: /takes \{ ms, every \}/ }, JSON.stringify(options));
    }
  });
}
