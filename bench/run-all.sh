#!/usr/bin/env bash
# Runs every benchmark of the project and prints its figures.
set -euo pipefail
cd "$(dirname "$0")/.."

node tools/build-page.mjs
node bench/reload.mjs
node bench/learners.mjs
node bench/data-in.mjs
node bench/import-vs-pandas.mjs
node bench/window-run.mjs
node bench/long-names.mjs
node bench/events.mjs
node bench/commands.mjs
node bench/driver-answers.mjs
node bench/bridge-limits.mjs
node bench/large-values.mjs
bash bench/startup.sh
