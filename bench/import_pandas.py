# The pandas peer of the page's import and preparation: read_csv, one-hot
# encoding, median fill and standardisation of every input column, timed
# in this process once the modules are imported.
#
#   /usr/bin/python3 bench/import_pandas.py FILE TARGET
import json
import sys
import time

import pandas as pd
from sklearn.preprocessing import StandardScaler

path, target = sys.argv[1], sys.argv[2]
t0 = time.perf_counter()
df = pd.read_csv(path)
t1 = time.perf_counter()
X = pd.get_dummies(df.drop(columns=[target]))
X = X.fillna(X.median(numeric_only=True))
scaled = StandardScaler().fit_transform(X)
t2 = time.perf_counter()
print(json.dumps({"readMs": (t1 - t0) * 1000, "prepMs": (t2 - t1) * 1000, "rows": len(df), "width": scaled.shape[1]}))
