import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './harness.mjs';

test('the challenge shows the best score against the 82 % goal', () => {
  const page = loadPage();
  const cases = [
    [0, '0%', 'Još nema rezultata.'],
    [0.82, '82%', 'Najbolji rezultat: 82.0% — izazov uspešno završen ✓'],
    [0.8196, '81.96%', 'Najbolji rezultat: 82.0%'],
    [0.8125, '81.25%', 'Najbolji rezultat: 81.3%'],
    [1, '100%', 'Najbolji rezultat: 100.0% — izazov uspešno završen ✓'],
    [24 / 28, '85.71428571428571%', 'Najbolji rezultat: 85.7% — izazov uspešno završen ✓'],
  ];
  for (const [best, width, text] of cases) {
    page.E(`S.best = ${best}; renderChallenge();`);
    assert.equal(page.$('challengeBar').style.width, width, `best ${best}`);
    assert.equal(page.$('challengeText').textContent, text, `best ${best}`);
  }
  assert.equal(page.$('challengeText').querySelector('b').textContent, '85.7%');
});

test('the lesson quiz marks only the latest answer', () => {
  const page = loadPage();
  const buttons = [...page.document.querySelectorAll('#learn .quiz button')];
  assert.deepEqual(buttons.map((b) => b.textContent), ['plata', 'sektor', 'napustio_firmu']);
  page.click(buttons[0]);
  assert.equal(page.$('learnFeedback').textContent, 'Ne — to je ulazna promenljiva koju model može koristiti.');
  assert.equal(buttons[0].className, 'no');
  page.click(buttons[2]);
  assert.deepEqual(buttons.map((b) => b.className), ['', '', 'ok']);
  assert.equal(page.$('learnFeedback').textContent, 'Tačno. napustio_firmu je vrednost koju želimo da predvidimo.');
});
