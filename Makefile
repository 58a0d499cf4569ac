# make run   builds everything and opens the laboratory
# make test  builds everything and runs every test
# make page  builds only build/index.html
# make bench prints the benchmark figures

CMAKE_DIR := build
JOBS := $(shell nproc)

.PHONY: deps page build run test bench clean

deps:
	@bash tools/install-deps.sh

page:
	@node tools/build-page.mjs

build: deps
	@cmake -S . -B $(CMAKE_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(CMAKE_DIR) -j $(JOBS)

run: build
	@bash tools/run.sh

test: build
	cd $(CMAKE_DIR) && ctest --output-on-failure -j $(JOBS)
	node --test tests/page/
	node --test --test-concurrency=1 tests/browser/
	node --test --test-concurrency=1 tests/window/

bench: build
	@bash bench/run-all.sh

clean:
	rm -rf build
