// hyperparams
