# Wraps CMake. `make run` and `make test` install what they need first (scripts/deps.sh).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test soak run clean format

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

# Many copies on one directory, long: 8 processes with 200 operations each, then 60 rounds in
# which one copy is killed with SIGKILL in the middle of an operation (tests/soak/soak.py).
SOAK_PY = /usr/bin/python3 tests/soak/soak.py --driver build-test/tests/soak_driver --setup build-test/tavemail-setup
soak: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTAVEMAIL_WERROR=ON -DTAVEMAIL_SANITIZE=ON
	cmake --build build-test -j $(JOBS) --target soak_driver tavemail-setup
	$(SOAK_PY) --copies 8 --ops 200 --seed 7
	$(SOAK_PY) --copies 8 --ops 10 --seed 9 --kills 60

run: build
	@./scripts/run.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-test
