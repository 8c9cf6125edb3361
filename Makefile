# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing.
BUILD       ?= build
BUILD_TYPE  ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS        ?= $(shell nproc)

.PHONY: all deps configure build test test-sanitize run bench demo format clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	@$(MAKE) --no-print-directory test BUILD=build-sanitize BUILD_TYPE=Debug \
	  CMAKE_FLAGS="$(CMAKE_FLAGS) -DDUNMARROW_SANITIZE=ON -DDUNMARROW_BENCHMARKS=OFF"

run: build
	@bash scripts/run-editor.sh $(BUILD)/bin/TILEWRIGHT

bench:
	@$(MAKE) --no-print-directory build BUILD=build-bench BUILD_TYPE=Release
	@bash scripts/run-benchmarks.sh build-bench

demo: build
	@bash scripts/demo.sh $(BUILD)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf $(BUILD) build-bench build-sanitize
