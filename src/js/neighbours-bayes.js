// neighbours-bayes
