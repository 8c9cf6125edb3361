# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing.
BUILD       ?= build
BUILD_TYPE  ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS        ?= $(shell nproc)

FUZZ_SECONDS ?= 60

.PHONY: all deps configure build test test-sanitize fuzz run bench demo package format clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer. Leaks inside
# system libraries are suppressed by the list in tests/hardening/lsan.supp.
test-sanitize:
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tests/hardening/lsan.supp:print_suppressions=0 \
	  $(MAKE) --no-print-directory test BUILD=build-sanitize BUILD_TYPE=Debug \
	  CMAKE_FLAGS="$(CMAKE_FLAGS) -DDUNMARROW_SANITIZE=ON -DDUNMARROW_BENCHMARKS=OFF"

# Each fuzz target for FUZZ_SECONDS seconds, in a clang build of its own (build-fuzz).
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) bash scripts/fuzz.sh

run: build
	@bash scripts/run-editor.sh $(BUILD)/bin/TILEWRIGHT

bench:
	@$(MAKE) --no-print-directory build BUILD=build-bench BUILD_TYPE=Release
	@bash scripts/run-benchmarks.sh build-bench

# The Debian package, checked: unpacked into a fresh folder root and run from PATH.
package: build
	@cd $(BUILD) && cpack -G DEB >/dev/null
	@bash scripts/package-check.sh $(BUILD)

demo: build
	@bash scripts/demo.sh $(BUILD)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf $(BUILD) build-bench build-sanitize build-fuzz
