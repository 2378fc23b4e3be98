# make run | make test | make bench | make fuzz   (a wrapper over CMake and Ninja)
BUILD ?= build
JOBS  ?= $(shell nproc)
# Options for `make run`, read by the shell: ARGS='-log "my logs" -w'.
ARGS  ?=
# The game `make run` plays: the demo game the build writes, unless named
# (one path; spaces are fine).
GAME  ?= $(RELEASE)/demo/demo.rpg
# Seconds each fuzz target runs in `make fuzz`; `make test` gives each a few.
FUZZ_SECONDS ?= 60
# The fuzz targets `make fuzz` runs (names from fuzz/CMakeLists.txt); all when empty.
FUZZ_TARGETS ?=

RELEASE := $(BUILD)/release
ASAN    := $(BUILD)/asan
BENCH   := $(BUILD)/bench

.PHONY: all deps configure build run test test-release test-asan test-fuzz bench bench-compare fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B "$(RELEASE)" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build "$(RELEASE)" -j $(JOBS)

# Only what the run needs: the player and the demo game it plays.
run: configure
	@cmake --build "$(RELEASE)" -j $(JOBS) --target tarnwick demo_game
	"$(RELEASE)/tarnwick" "$(GAME)" $(ARGS)

test:
	@$(MAKE) --no-print-directory test-release test-asan test-fuzz

# The tests' builds treat compiler warnings as errors (TW_WERROR).
test-release: deps
	@bash scripts/check-tree.sh
	@cmake -S . -B "$(RELEASE)" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_WERROR=ON >/dev/null
	@cmake --build "$(RELEASE)" -j $(JOBS)
	@d=$$(mktemp -d) && (cd $$d && "$(abspath $(RELEASE))/tarnwick" -version >/dev/null); rc=$$?; rm -rf $$d; exit $$rc
	ctest --test-dir "$(RELEASE)" -L 'whole|e2e' --output-on-failure -j $(JOBS)

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
# Both runs start each unit-test program once as a whole process (label
# whole); `ctest -L unit` runs every case in a process of its own instead.
test-asan: deps
	@cmake -S . -B "$(ASAN)" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTW_SANITIZE=ON -DTW_BUILD_E2E=OFF \
	  -DTW_WERROR=ON >/dev/null
	@cmake --build "$(ASAN)" -j $(JOBS) --target unit_tests
	ctest --test-dir "$(ASAN)" -L whole --output-on-failure -j $(JOBS)

# The fuzz targets built with clang in $(BUILD)/fuzz, each run briefly from its
# seeds after replaying the saved reproducers (fuzz/run.sh).
test-fuzz: deps
	@TW_WERROR=ON bash fuzz/run.sh --smoke 3 $(JOBS)

# Every fuzz target (or those of FUZZ_TARGETS) for FUZZ_SECONDS, keeping its corpus in $(BUILD)/fuzz/corpus.
fuzz: deps
	@bash fuzz/run.sh $(FUZZ_SECONDS) $(JOBS) $(FUZZ_TARGETS)

bench: deps
	@cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=ON >/dev/null
	@cmake --build $(BENCH) -j $(JOBS)
	@missed=""; for b in $(BENCH)/bench/bench_*; do [ -x "$$b" ] || continue; \
	  echo "== $$b"; "$$b" || missed="$$missed $$(basename $$b)"; done; \
	  if [ -n "$$missed" ]; then echo "targets missed by:$$missed"; exit 1; fi

# The benchmark programs of BASE (a commit) and of the working tree built side by
# side and run in alternation: make bench-compare BASE=<commit> [PROGRAMS='interp
# loadscript'] [ROUNDS=3] [CORES=12-14] [ARGS='--filter=Fib']
# (scripts/bench-compare.sh).
PROGRAMS ?= interp
bench-compare: deps
	@bash scripts/bench-compare.sh "$(BASE)" $(PROGRAMS)

clean:
	rm -rf $(BUILD)
