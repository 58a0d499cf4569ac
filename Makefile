# make run   builds everything and opens the laboratory
# make test  builds everything, runs the linters and every test
# make lint  runs ESLint and clang-format over the sources
# make page  builds only build/index.html
# make bench prints the benchmark figures

CMAKE_DIR := build
JOBS := $(shell nproc)

.PHONY: deps page build run lint test bench clean

deps:
	@bash tools/install-deps.sh

page:
	@node tools/build-page.mjs

build: deps
	@cmake -S . -B $(CMAKE_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(CMAKE_DIR) -j $(JOBS)

run: build
	@bash tools/run.sh

lint: deps
	@node tools/lint.mjs

test: lint build
	cd $(CMAKE_DIR) && ctest --output-on-failure -j $(JOBS)
	node --test tests/page/
	node --test --test-concurrency=1 tests/browser/
	node --test --test-concurrency=1 tests/window/

bench: build
	@bash bench/run-all.sh

clean:
	rm -rf build
