"""The scikit-learn models nearest to the laboratory's learners, timed on the
rows that bench/learners.mjs wrote: fit plus prediction of the training and
the test rows, the mean of `repeat` runs timed together. Prints one JSON object keyed
"<type>/<model>" with the milliseconds and the test score.

    python3 bench/learners_sklearn.py table.csv [repeat]
"""
import json
import sys
import time
import warnings

import numpy as np
from sklearn.exceptions import ConvergenceWarning
from sklearn.linear_model import LinearRegression, LogisticRegression
from sklearn.naive_bayes import GaussianNB
from sklearn.neighbors import KNeighborsClassifier, KNeighborsRegressor
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import StandardScaler
from sklearn.svm import LinearSVC, LinearSVR
from sklearn.tree import DecisionTreeClassifier, DecisionTreeRegressor
from sklearn.ensemble import RandomForestClassifier, RandomForestRegressor
from sklearn.compose import TransformedTargetRegressor
from sklearn.metrics import r2_score

warnings.filterwarnings("ignore", category=ConvergenceWarning)


def read(path):
    with open(path, encoding="utf-8") as f:
        header = f.readline().strip().split(",")
        rows = [line.strip().split(",") for line in f if line.strip()]
    part = header.index("part")
    X = np.array([[float(v) for v in r[:part]] for r in rows])
    is_train = np.array([r[part] == "train" for r in rows])
    klasa = np.array([int(r[part + 1]) for r in rows])
    vrednost = np.array([float(r[part + 2]) for r in rows])
    return X[is_train], X[~is_train], klasa[is_train], klasa[~is_train], vrednost[is_train], vrednost[~is_train]


MODELS = {
    "classification": {
        "dt": lambda: DecisionTreeClassifier(max_depth=4, random_state=42),
        "rf": lambda: RandomForestClassifier(n_estimators=40, max_depth=8, random_state=42),
        "knn": lambda: KNeighborsClassifier(5),
        "nb": lambda: GaussianNB(),
        "logistic": lambda: make_pipeline(StandardScaler(), LogisticRegression(max_iter=900)),
        "svc": lambda: make_pipeline(StandardScaler(), LinearSVC(random_state=42)),
    },
    "regression": {
        "dt": lambda: DecisionTreeRegressor(max_depth=4, random_state=42),
        "rf": lambda: RandomForestRegressor(n_estimators=40, max_depth=8, random_state=42),
        "knn": lambda: KNeighborsRegressor(5),
        "linear": lambda: LinearRegression(),
        # Like the page's SVR: standardised inputs and targets, a tube of 0.1.
        "svr": lambda: TransformedTargetRegressor(
            regressor=make_pipeline(StandardScaler(), LinearSVR(epsilon=0.1, random_state=42)),
            transformer=StandardScaler()),
    },
}


def main():
    path = sys.argv[1]
    repeat = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    Xtr, Xte, ctr, cte, rtr, rte = read(path)
    out = {}
    for kind, models in MODELS.items():
        ytr, yte = (ctr, cte) if kind == "classification" else (rtr, rte)
        for name, make in models.items():
            t0 = time.perf_counter()
            for _ in range(repeat):
                model = make().fit(Xtr, ytr)
                model.predict(Xtr)
                pred = model.predict(Xte)
            ms = (time.perf_counter() - t0) * 1000 / repeat
            score = float(np.mean(pred == yte)) if kind == "classification" else float(r2_score(yte, pred))
            out[f"{kind}/{name}"] = {"ms": ms, "score": score}
    print(json.dumps(out))


if __name__ == "__main__":
    main()
