// The model registry: every learner the laboratory lists, in panel order.
// Entries whose `real` is false are shown but never selectable or trained.

const BOTH = ['classification', 'regression'];
const NOT_YET = 'Nije još implementiran u offline REAL engine-u';

const M = {
  dt: { name: 'DT — stablo odlučivanja', types: BOTH, group: 'Stabla', sub: 'Pravo CART-stablo u JavaScript-u', real: true },
  rf: { name: 'RF — Random Forest', types: BOTH, group: 'Ansambli', sub: 'Bootstrap + više stvarnih stabala', real: true },
  svr: { name: 'SVR — linearni Support Vector Regression', types: ['regression'], group: 'SVM', sub: 'Stvarna epsilon-insensitive linearna regresija', real: true },
  svc: { name: 'SVC — linearni Support Vector Classification', types: ['classification'], group: 'SVM', sub: 'Stvarni linearni SVM, one-vs-rest', real: true },
  xgb: { name: 'XGBoost', types: BOTH, group: 'Boosting', sub: NOT_YET, real: false },
  nb: { name: 'Naive Bayes', types: ['classification'], group: 'Verovatnosni', sub: 'Stvarni Gaussian Naive Bayes', real: true },
  knn: { name: 'KNN — k najbližih suseda', types: BOTH, group: 'Susjedstvo', sub: 'Stvarna udaljenost do trening uzoraka', real: true },
  logistic: { name: 'Logistička regresija', types: ['classification'], group: 'Linearni', sub: 'Stvarna softmax logistička regresija', real: true },
  linear: { name: 'Linearna regresija', types: ['regression'], group: 'Linearni', sub: 'Stvarna regresija metodom najmanjih kvadrata', real: true },
  gb: { name: 'Gradient Boosting', types: BOTH, group: 'Boosting', sub: NOT_YET, real: false },
  ada: { name: 'AdaBoost', types: BOTH, group: 'Boosting', sub: NOT_YET, real: false },
};
