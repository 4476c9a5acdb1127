# Wraps CMake. `make run` and `make test` install what they need first (scripts/deps.sh).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test run bench fuzz soak powercut clean format install deb deb-test

all: build

deps:
	@./scripts/deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build -j $(JOBS)

# Debug build with warnings as errors and AddressSanitizer + UndefinedBehaviorSanitizer.
test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTAVEMAIL_WERROR=ON -DTAVEMAIL_SANITIZE=ON
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

# The engine against SQLite on a synthetic office (Release build), one process and many copies
# at once, the durable sends against SQLite synchronous=FULL, and the targets missed.
# BENCH_ARGS passes options, e.g. make bench BENCH_ARGS="--messages 1000000",
# BENCH_ARGS=--scaling, BENCH_ARGS="--processes 8 --concurrent-sends 1000", BENCH_ARGS="--dir
# /mnt/disk" (the file system to measure on) or BENCH_ARGS="--baseline
# /tmp/base/build/tavemail-bench" (an earlier commit's bench, see README).
bench: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build build -j $(JOBS) --target tavemail-bench
	./build/tavemail-bench $(BENCH_ARGS)

# The libFuzzer targets of fuzz/, built with clang in build-fuzz, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps
	./scripts/fuzz.sh build-fuzz run $(FUZZ_SECONDS)

# Many copies on one directory, long: 8 processes with 200 operations each, then 60 rounds in
# which one copy is killed with SIGKILL in the middle of an operation (tests/soak/soak.py).
SOAK_PY = /usr/bin/python3 tests/soak/soak.py --driver build-test/tests/soak_driver --setup build-test/tavemail-setup
soak: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTAVEMAIL_WERROR=ON -DTAVEMAIL_SANITIZE=ON
	cmake --build build-test -j $(JOBS) --target soak_driver tavemail-setup
	$(SOAK_PY) --copies 8 --ops 200 --seed 7
	$(SOAK_PY) --copies 8 --ops 10 --seed 9 --kills 60

# Power cuts, as root: 8 copies on an ext4 file system of a loop device, stopped at a random
# instant, the device copied as far as it had been written, checked against what the users were
# told and put right by the next copies; 20 cuts in three writeback settings
# (tests/powercut/powercut.py). POWERCUT_ARGS passes options, e.g. "--cuts 6 --writeback harsh".
POWERCUT_ARGS ?=
powercut: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTAVEMAIL_WERROR=ON -DTAVEMAIL_SANITIZE=ON
	cmake --build build-test -j $(JOBS) --target soak_driver tavemail-setup
	/usr/bin/python3 tests/powercut/powercut.py --driver build-test/tests/soak_driver \
		--setup build-test/tavemail-setup --cuts 20 --writeback all --seed 7 $(POWERCUT_ARGS)

run: build
	@./scripts/run.sh

# Installs the programs and manual pages under PREFIX (default /usr/local).
PREFIX ?= /usr/local
install: build
	cmake --install build --prefix $(PREFIX)

# The Debian package, build/tavemail_<version>_<arch>.deb.
deb: build
	cd build && cpack -G DEB

# Installs the package with apt-get, runs two Unix users of one group on a shared directory,
# and removes the package again. Needs root (it adds and removes users and a group).
deb-test: deb
	./tests/package/deb_test.sh build

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-test build-fuzz
