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

JOBS ?= $(shell nproc)
RUN_ARGS ?= --frames 3330 --fixed-dt 0.0333333 --input data/demo/input/boot.txt
FLIGHT_ARGS ?= --frames 720 --fixed-dt 0.0333333 --input data/demo/input/flight.txt
DEATH_ARGS ?= --frames 1620 --fixed-dt 0.0333333 --input data/demo/input/death.txt
RESTART_ARGS ?= --frames 600 --fixed-dt 0.0333333 --input data/demo/input/restart.txt
LEVEL2_ARGS ?= --frames 2340 --fixed-dt 0.0333333 --input data/demo/input/level2.txt
LEVEL5_ARGS ?= --frames 1350 --fixed-dt 0.0333333 --input data/demo/input/level5.txt
LEVEL6_ARGS ?= --frames 1200 --fixed-dt 0.0333333 --input data/demo/input/level6.txt
LEVEL6B_ARGS ?= --frames 810 --fixed-dt 0.0333333 --input data/demo/input/level6b.txt
BOSS_PASS_ARGS ?= --frames 2500 --fixed-dt 0.0333333 --input data/demo/input/boss-pass.txt
BOSS_WALL_ARGS ?= --frames 2500 --fixed-dt 0.0333333 --input data/demo/input/boss-wall.txt
BOSS_LOST_ARGS ?= --frames 2300 --fixed-dt 0.0333333 --input data/demo/input/boss-lost.txt
BOSS_CAMP_ARGS ?= --frames 3300 --fixed-dt 0.0333333 --input data/demo/input/boss-camp.txt
LEVEL7_ARGS ?= --frames 1650 --fixed-dt 0.0333333 --input data/demo/input/level7.txt
BOSS_SUMMIT_ARGS ?= --frames 2310 --fixed-dt 0.0333333 --input data/demo/input/boss-summit.txt
LEVEL5B_ARGS ?= --frames 1160 --fixed-dt 0.0333333 --input data/demo/input/level5b.txt
BOSS_SHADOW_ARGS ?= --frames 3150 --fixed-dt 0.0333333 --input data/demo/input/boss-shadow.txt
BOSS_CAMP_ARGS ?= --frames 1800 --fixed-dt 0.0333333 --input data/demo/input/boss-camp.txt
LEVEL7_ARGS ?= --frames 1650 --fixed-dt 0.0333333 --input data/demo/input/level7.txt
LEVEL2B_ARGS ?= --frames 1050 --fixed-dt 0.0333333 --input data/demo/input/level2b.txt

.PHONY: run test bench tsan tsan-demo arena fuzz fuzz-smoke deps clean

deps:
	@scripts/install-deps

run: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@# Each play starts from a flash holding only the options, subtitles on.
	rm -rf build/release/flash build/release/flash-death build/release/flash-level2
	cp -R build/release/demo_flash build/release/flash
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash \
	  --shots build/release/shots --start-level 1 $(RUN_ARGS)
	@# The game started again on the flash the play-through left: "Continue" in its slot.
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash \
	  --shots build/release/shots --start-level 1 $(RESTART_ARGS)
	@# Then the level seen from the air: its camera flight.
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash \
	  --shots build/release/shots --start-level 1 $(FLIGHT_ARGS)
	@# And the player's death by the farmer's blows, with the death screen's load of the last save, on a flash of its own.
	cp -R build/release/demo_flash build/release/flash-death
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-death \
	  --shots build/release/shots --start-level 1 $(DEATH_ARGS)
	@# Level 2, reached from the title through the level select, on a flash of its own.
	cp -R build/release/demo_flash build/release/flash-level2
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-level2 \
	  --shots build/release/shots --start-level 1 $(LEVEL2_ARGS)
	@# Level 5, its mini-games, reached through the level select, on a flash of its own.
	rm -rf build/release/flash-level5
	cp -R build/release/demo_flash build/release/flash-level5
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-level5 \
	  --shots build/release/shots --start-level 1 $(LEVEL5_ARGS)
	@# Level 6, the mini-games, reached through the level select, on a flash of its own.
	rm -rf build/release/flash-level6
	cp -R build/release/demo_flash build/release/flash-level6
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-level6 \
	  --shots build/release/shots --start-level 1 $(LEVEL6_ARGS)
	@# Level 3's pass boss and wall boss, each fought to its death, reached through the level select, each on a flash of its own.
	rm -rf build/release/flash-boss-pass build/release/flash-boss-wall
	cp -R build/release/demo_flash build/release/flash-boss-pass
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-boss-pass \
	  --shots build/release/shots --start-level 1 $(BOSS_PASS_ARGS)
	cp -R build/release/demo_flash build/release/flash-boss-wall
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-boss-wall \
	  --shots build/release/shots --start-level 1 $(BOSS_WALL_ARGS)
	@# Level 3's pass boss fight lost on purpose: the death screen's load of the save before it, on a flash of its own.
	rm -rf build/release/flash-boss-lost
	cp -R build/release/demo_flash build/release/flash-boss-lost
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-boss-lost \
	  --shots build/release/shots --start-level 1 $(BOSS_LOST_ARGS)
	@# Level 4's camp boss, its rising shown, fought with its two climbers to its death, on a flash of its own.
	rm -rf build/release/flash-boss-camp
	cp -R build/release/demo_flash build/release/flash-boss-camp
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-boss-camp \
	  --shots build/release/shots --start-level 1 $(BOSS_CAMP_ARGS)
	@# Level 7, the monk and the climber, reached through the level select, on a flash of its own.
	rm -rf build/release/flash-level7
	cp -R build/release/demo_flash build/release/flash-level7
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-level7 \
	  --shots build/release/shots --start-level 1 $(LEVEL7_ARGS)
	@# Level 9's summit boss fought through its stages to its death, on a flash of its own.
	rm -rf build/release/flash-boss-summit
	cp -R build/release/demo_flash build/release/flash-boss-summit
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-boss-summit \
	  --shots build/release/shots --start-level 1 $(BOSS_SUMMIT_ARGS)
	@# Level 5 again, the ghost hands behind its start, reached through the level select, on a flash of its own.
	rm -rf build/release/flash-level5b
	cp -R build/release/demo_flash build/release/flash-level5b
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-level5b \
	  --shots build/release/shots --start-level 1 $(LEVEL5B_ARGS)
	@# Level 8's shadow boss fought to its death, reached through the level select, on a flash of its own.
	rm -rf build/release/flash-boss-shadow
	cp -R build/release/demo_flash build/release/flash-boss-shadow
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-boss-shadow \
	  --shots build/release/shots --start-level 1 $(BOSS_SHADOW_ARGS)
	@# Level 6's ambience (the sky, prayer flags, a gust of wind, vultures that take off, ghost birds flying past), reached through the level select, on a flash of its own.
	rm -rf build/release/flash-level6b
	cp -R build/release/demo_flash build/release/flash-level6b
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-level6b \
	  --shots build/release/shots --start-level 1 $(LEVEL6B_ARGS)
	@# Level 2's ghost world sensed and ripped, and the inventory's items page, on a flash of its own.
	rm -rf build/release/flash-level2b
	cp -R build/release/demo_flash build/release/flash-level2b
	build/release/bin/game --disc build/release/demo_disc --flash build/release/flash-level2b \
	  --shots build/release/shots --start-level 1 $(LEVEL2B_ARGS)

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

clean:
	rm -rf build
