# Quorvane — top-level commands.
#   make run    installs what is missing, builds, launches the program
#   make test   installs what is missing, builds, runs every test, then the
#               sanitizer build of the tests
#   make lint   checks the house format (clang-format) and clang-tidy's
#               findings in src/
#   make install  builds and installs the program with its menu entry, icon
#               and description (PREFIX=/usr/local, DESTDIR= honoured)

BUILD_DIR      ?= build
ASAN_BUILD_DIR ?= build-asan
JOBS           ?= $(shell nproc)
CMAKE_FLAGS    ?=
PREFIX         ?= /usr/local
DESTDIR        ?=

# Let ccache share results between checkouts in different folders.
export CCACHE_BASEDIR  := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run install lint test test-fast test-asan bench fuzz clang test-clang clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@./$(BUILD_DIR)/src/app/quorvane

install: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvane quorvane_desktop_icons
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

lint: deps
	@JOBS=$(JOBS) bash scripts/lint.sh

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan

test-fast: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DQUORVANE_SANITIZE=ON -DQUORVANE_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	@cd $(ASAN_BUILD_DIR) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

bench: build
	@bash scripts/run-benches.sh $(BUILD_DIR)/bench

# Real libFuzzer programs (clang, with the libraries instrumented and
# sanitized too); only they are built there. Run one by hand, e.g.
#   build-fuzz/tests/fuzz/type1_extraction_fuzz_libfuzzer tests/fuzz/corpus/type1_extraction_fuzz
fuzz: deps
	@CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUORVANE_FUZZ=ON \
	  -DQUORVANE_BUILD_APP=OFF -DQUORVANE_BUILD_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target quorvane_fuzzers

# The same build with clang, in its own folder (the compiler of a build
# folder is fixed when it is first configured).
clang: deps
	@CXX=clang++ cmake -S . -B build-clang -G Ninja $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-clang -j $(JOBS)

test-clang: clang
	@cd build-clang && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_BUILD_DIR) build-fuzz build-clang
