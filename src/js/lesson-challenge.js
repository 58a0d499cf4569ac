// Lesson quiz and the challenge bar.

const CHALLENGE_GOAL = 0.82;

function learnAns(btn, ok) {
  btn.parentElement.querySelectorAll('button').forEach((b) => b.classList.remove('ok', 'no'));
  btn.classList.add(ok ? 'ok' : 'no');
  setStatus($('learnFeedback'), ok
    ? 'Tačno. napustio_firmu je vrednost koju želimo da predvidimo.'
    : 'Ne — to je ulazna promenljiva koju model može koristiti.');
}

function renderChallenge() {
  $('challengeBar').style.width = Math.min(100, S.best * 100) + '%';
  const text = $('challengeText');
  if (S.best === 0) {
    text.textContent = 'Još nema rezultata.';
    return;
  }
  const parts = [document.createTextNode('Najbolji rezultat: '), bold(pct1(S.best))];
  if (S.best >= CHALLENGE_GOAL) parts.push(document.createTextNode(' — izazov uspešno završen ✓'));
  text.replaceChildren(...parts);
}
