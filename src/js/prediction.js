// Prediction of a new case with every trained model.

function renderPredictionForm() {}
