// lesson-challenge
function renderChallenge() {}
