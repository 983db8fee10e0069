# make run  - install what is missing, build, build the demo disc, run the game headless on it
# make test - install what is missing, build with sanitizers, check the sources with clang,
#             run the pipe's tests under clang's bounds checks, run every test (what CI runs)
# make bench - build optimised and run the benchmarks
# make tsan  - build and run the tests under ThreadSanitizer (the game's demo runs: tsan-demo)
# make tsan-demo - the game's demo run under ThreadSanitizer
# make arena - the enemy arena's pictures: the tests named "Picture" write their
#              frames as PNG into build/arena-shots
# make fuzz  - build the libFuzzer targets with clang
# make fuzz-smoke - run every fuzz target briefly on its seeds (FUZZ_SECONDS each, default 20),
#              then the demo run of the clang-sanitized game
# make coverage - build with clang's coverage counters, run the tests, write the
#              report per source line (build/coverage/html) and per folder
#              (build/coverage/summary.txt)

JOBS ?= $(shell nproc)
# The demo's runs in the order they play, one a line: the input script in
# data/demo/input/ (without .txt), its frames, and the flash under
# build/release it plays on. A run on a flash no earlier run used starts
# from a fresh copy of demo_flash (the options only, subtitles on); a run on
# a flash an earlier run used plays on what that run left.
DEMO_RUNS  = boot:3330:flash               # level 1's play-through
DEMO_RUNS += restart:600:flash             # the game again on what it left: "Continue" in its slot
DEMO_RUNS += flight:720:flash              # then the level seen from the air: its camera flight
DEMO_RUNS += death:1620:flash-death        # the farmer's blows kill him; the death screen loads the last save
DEMO_RUNS += level2:2340:flash-level2      # level 2 through the level select
DEMO_RUNS += level5:1350:flash-level5      # level 5's mini-games
DEMO_RUNS += level6:1200:flash-level6      # level 6's mini-games
DEMO_RUNS += boss-pass:2500:flash-boss-pass     # level 3's pass boss fought to its death
DEMO_RUNS += boss-wall:2500:flash-boss-wall     # level 3's wall boss fought to its death
DEMO_RUNS += boss-lost:2300:flash-boss-lost     # the pass boss fight lost: the death screen loads the save before it
DEMO_RUNS += boss-camp:3300:flash-boss-camp     # level 4's camp boss, its rising shown, with its two climbers
DEMO_RUNS += level7:1650:flash-level7      # level 7, the monk and the climber
DEMO_RUNS += boss-summit:2310:flash-boss-summit # level 9's summit boss through its stages
DEMO_RUNS += level5b:1160:flash-level5b    # level 5 again, the ghost hands behind its start
DEMO_RUNS += boss-shadow:3150:flash-boss-shadow # level 8's shadow boss
DEMO_RUNS += level6b:810:flash-level6b     # level 6's ambience: sky, prayer flags, wind, birds
DEMO_RUNS += level2b:1050:flash-level2b    # level 2's ghost world and the inventory's items page
DEMO_RUNS += death-unsaved:2760:flash-death-unsaved # level 4: a death before any save plays the level again
# Every run's clock: one frame a thirtieth of a second.
DEMO_DT ?= 0.0333333

.PHONY: run test bench tsan tsan-demo arena fuzz fuzz-smoke coverage deps clean

deps:
	@scripts/install-deps

run: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@set -e; used=" "; for entry in $(DEMO_RUNS); do \
	  script=$${entry%%:*}; rest=$${entry#*:}; frames=$${rest%%:*}; flash=build/release/$${rest#*:}; \
	  case "$$used" in *" $$flash "*) ;; *) \
	    echo "rm -rf $$flash && cp -R build/release/demo_flash $$flash"; \
	    rm -rf $$flash; cp -R build/release/demo_flash $$flash; used="$$used$$flash ";; esac; \
	  set -- build/release/bin/game --disc build/release/demo_disc --flash $$flash \
	    --shots build/release/shots --start-level 1 --frames $$frames --fixed-dt $(DEMO_DT) \
	    --input data/demo/input/$$script.txt; \
	  echo "$$*"; "$$@"; \
	done

# Between the build and the tests, clang checks that every source compiles
# (syntax only), so that what only g++ takes is seen here and not first in
# the fuzz build. Then the graphics pipe's tests run once more, built by
# clang with its array bounds checks (the bounds preset), which see an index
# past a small array that g++'s checks let through; a report there fails
# the target after the suite has run.
test: deps
	@start=$$(date +%s); \
	cmake --preset ci >/dev/null && cmake --build --preset ci -j $(JOBS) || exit 1; \
	built=$$(date +%s); \
	cmake -DBUILD=build/ci -DJOBS=$(JOBS) -P cmake/ClangCheck.cmake || exit 1; \
	checked=$$(date +%s); \
	cmake --preset bounds >/dev/null && cmake --build --preset bounds -j $(JOBS) --target test_gx_bounds || exit 1; \
	ctest --test-dir build/bounds -j $(JOBS) --output-on-failure >build/bounds/tests.log 2>&1; bounds=$$?; \
	if [ $$bounds -eq 0 ]; then verdict=passed; else verdict="FAILED, build/bounds/tests.log:"; fi; \
	echo "bounds: the pipe's tests under clang's array bounds checks $$verdict"; \
	[ $$bounds -eq 0 ] || grep -E "runtime error|FAILED|Failure" build/bounds/tests.log | head -20; \
	bounded=$$(date +%s); \
	ctest --preset ci -j $(JOBS); status=$$?; \
	done=$$(date +%s); \
	echo "build: $$((built - start)) s, clang check: $$((checked - built)) s, bounds: $$((bounded - checked)) s, tests: $$((done - bounded)) s"; \
	[ $$bounds -eq 0 ] || { echo "bounds: FAILED (build/bounds/tests.log)"; status=1; }; \
	exit $$status

# The benchmarks' yardsticks (Mesa's off-screen renderer) come only with them.
bench:
	@scripts/install-deps --bench
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target zav_bench
	@# A benchmark that reports an error still lets the program end with 0:
	@# the output is kept and searched, so that the target fails on one.
	@{ build/release/bin/zav_bench; echo $$? > build/release/bench.status; } 2>&1 | tee build/release/bench.txt
	@# llvmpipe reads its thread count once per process: the comparison again on one thread.
	@if pkg-config --exists osmesa; then \
	  { LP_NUM_THREADS=1 build/release/bin/zav_bench --benchmark_filter=GXMesa; echo $$? >> build/release/bench.status; } \
	    2>&1 | tee -a build/release/bench.txt; fi
	@if grep -v -x 0 build/release/bench.status >/dev/null || grep -q "ERROR OCCURRED" build/release/bench.txt; then \
	  echo "bench: a benchmark failed (build/release/bench.txt)"; exit 1; fi

# Every test but the game's runs on the demo disc (label demo): under the
# thread checks each pixel the software pipe draws costs tens of times its
# plain time, and those tests run the game some thirty times (runs in pairs
# compared for sameness, a boot per damaged file). tsan-demo runs it once,
# through the whole boot script.
tsan: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS) --label-exclude demo

# The loader, sound and drawing threads and the flash writes of a whole demo run.
tsan-demo: deps
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS) --target game demo_disc
	scripts/demo-run build/tsan

ARENA_FILTER ?= *Picture*

arena: deps
	cmake --preset ci >/dev/null
	cmake --build --preset ci -j $(JOBS) --target test_game
	mkdir -p build/arena-shots
	cd build/ci && ZAV_ARENA_SHOTS=$(CURDIR)/build/arena-shots bin/test_game --gtest_brief=1 \
	  --gtest_filter='$(ARENA_FILTER)'
	@echo "pictures in build/arena-shots"

fuzz: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

fuzz-smoke: deps
	JOBS=$(JOBS) scripts/fuzz-smoke $(FUZZ_SECONDS)

# Every process a test starts (the game, the tools) writes its own profile
# (LLVM_PROFILE_FILE, set by the test preset); the programs the build runs
# (the demo disc's builders) write theirs apart and are dropped. The report
# takes the engine's, the game's, the console's, the editor's and the tools'
# sources, not the tests' nor the system's. The tools are those of the LLVM
# the clang comes from. A failing test still leaves the report, then fails
# the target. COVERAGE_TESTS: more ctest options (--label-exclude demo).
# llvm-cov warns of "functions with mismatched data": the inline functions an
# executable holds unused, whose counts come from the others; harmless.
COVERAGE_TESTS ?=
coverage:
	@scripts/install-deps --coverage
	@set -e; start=$$(date +%s); \
	major=$$(clang -dumpversion | cut -d. -f1); \
	profdata=llvm-profdata-$$major; command -v $$profdata >/dev/null || profdata=llvm-profdata; \
	cov=llvm-cov-$$major; command -v $$cov >/dev/null || cov=llvm-cov; \
	cmake --preset coverage >/dev/null; \
	cmake --build --preset coverage -j $(JOBS); \
	rm -rf build/coverage/build-profiles build/coverage/profiles build/coverage/html; \
	built=$$(date +%s); \
	status=0; ctest --preset coverage -j $(JOBS) $(COVERAGE_TESTS) || status=$$?; \
	tested=$$(date +%s); \
	find build/coverage/profiles -name '*.profraw' >build/coverage/profiles.txt; \
	$$profdata merge -sparse -num-threads=$(JOBS) -f build/coverage/profiles.txt -o build/coverage/tests.profdata; \
	set -- ; for exe in build/coverage/bin/*; do set -- "$$@" -object "$$exe"; done; \
	set -- -instr-profile=build/coverage/tests.profdata "$$@" \
	  -ignore-filename-regex='^(/usr/|$(CURDIR)/(tests|build|bench|fuzz)/)'; \
	$$cov show "$$@" -format=html -output-dir=build/coverage/html -show-branches=count \
	  -show-line-counts-or-regions -Xdemangler=c++filt -num-threads=$(JOBS); \
	$$cov export "$$@" -summary-only >build/coverage/summary.json; \
	scripts/coverage-summary build/coverage/summary.json . >build/coverage/summary.txt; \
	cat build/coverage/summary.txt; \
	echo "build: $$((built - start)) s, tests: $$((tested - built)) s, report: $$(($$(date +%s) - tested)) s"; \
	echo "coverage per line: build/coverage/html/index.html; per folder: build/coverage/summary.txt"; \
	[ $$status -eq 0 ] || { echo "coverage: a test failed (the report covers the run as it went)"; exit 1; }

clean:
	rm -rf build
