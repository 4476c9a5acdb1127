# Wraps CMake. `make run` and `make test` install what they need first (scripts/deps.sh).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build test fuzz run clean format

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

# The libFuzzer targets of fuzz/, built with clang in build-fuzz, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps
	./scripts/fuzz.sh build-fuzz run $(FUZZ_SECONDS)

run: build
	@./scripts/run.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-test build-fuzz
