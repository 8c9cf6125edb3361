# The two commands a newcomer needs: `make run` and `make test`. Each installs what it is missing.
BUILD       ?= build
BUILD_TYPE  ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS        ?= $(shell nproc)

FUZZ_SECONDS ?= 60
# The emscripten build: the pure libraries, their tests under node, the browser page.
WEB_BUILD ?= build-web
# 0 leaves the wasm suites and the page's browser tests out of `make test`.
WEB_TESTS ?= 1

# The Windows build: cross-built with mingw-w64, its tests run under Wine. `make test` runs them
# after the native tests (WINDOWS_TESTS=0 leaves them out); warnings are errors there always.
WINDOWS_BUILD ?= build-windows
WINDOWS_TESTS ?= 1
WINDOWS_CMAKE = cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DDUNMARROW_WERROR=ON

.PHONY: all deps configure build test test-sanitize fuzz run bench demo package format clean \
        web test-wasm test-web windows windows-configure windows-test windows-pure windows-bench

all: build

deps:
	@bash scripts/install-deps.sh test

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DDUNMARROW_TESTS=ON -DDUNMARROW_BENCHMARKS=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@[ "$(WEB_TESTS)" = 0 ] || $(MAKE) --no-print-directory test-wasm test-web
	@[ "$(WINDOWS_TESTS)" = 0 ] || $(MAKE) --no-print-directory windows-test

# The browser page, one self-contained file: $(WEB_BUILD)/dunmarrow-<version>.html.
web:
	@bash scripts/install-deps.sh web
	@JOBS=$(JOBS) bash scripts/web-build.sh $(WEB_BUILD) $(CMAKE_FLAGS)

# The pure libraries' GoogleTest suites, built with em++ and run under node.
test-wasm: web
	@ctest --test-dir $(WEB_BUILD) --output-on-failure -j $(JOBS)

# The page in headless Chromium, its downloads compared with the native programs' files.
test-web: web build
	@bash scripts/web-test.sh $(WEB_BUILD) $(BUILD)

# The four console programs for 64-bit Windows, each one statically linked .exe, zipped with
# the browser page (the editors on Windows), the sample set, a README.txt and the licence into
# $(WINDOWS_BUILD)/dunmarrow-<version>-windows-x64.zip.
windows: windows-configure
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target windows_zip

windows-configure: web
	@bash scripts/install-deps.sh windows
	@$(WINDOWS_CMAKE) -S . -B $(WINDOWS_BUILD) -DDUNMARROW_TESTS=ON \
	  -DDUNMARROW_NATIVE_BIN=$(abspath $(BUILD))/bin \
	  -DDUNMARROW_PAGE=$(abspath $(WEB_BUILD))/dunmarrow-$(shell bash scripts/project-version.sh).html \
	  >/dev/null

# The Windows build's tests under Wine, in a fresh prefix; some compare the programs' outputs
# with the native build's, so that is built first.
windows-test: build windows-configure
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	@bash scripts/windows-prefix.sh $(WINDOWS_BUILD)/wine
	@ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS)

# CHIP_MAKE and CHIP_CHECK pack under Wine against the native build, and each .exe's size.
windows-bench: build windows
	@bash scripts/windows-bench.sh $(BUILD) $(WINDOWS_BUILD)

# The pure libraries alone, cross-built for Windows with warnings as errors: a call to the
# operating system in one of them fails this build, or the check of what they call.
windows-pure:
	@bash scripts/install-deps.sh windows
	@$(WINDOWS_CMAKE) -S . -B $(WINDOWS_BUILD)/pure -DDUNMARROW_PURE_ONLY=ON >/dev/null
	@cmake --build $(WINDOWS_BUILD)/pure -j $(JOBS)
	@bash scripts/pure-check.sh windows x86_64-w64-mingw32-nm $(WINDOWS_BUILD)/pure

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer. Leaks inside
# system libraries are suppressed by the list in tests/hardening/lsan.supp.
test-sanitize:
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tests/hardening/lsan.supp:print_suppressions=0 \
	  $(MAKE) --no-print-directory test BUILD=build-sanitize BUILD_TYPE=Debug WEB_TESTS=0 WINDOWS_TESTS=0 \
	  CMAKE_FLAGS="$(CMAKE_FLAGS) -DDUNMARROW_SANITIZE=ON -DDUNMARROW_BENCHMARKS=OFF"

# Each fuzz target for FUZZ_SECONDS seconds, in a clang build of its own (build-fuzz).
fuzz:
	@bash scripts/install-deps.sh fuzz
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash scripts/fuzz.sh

# Only what the maze editor needs: a first configuration leaves out the tests and benchmarks
# (a later `make build` or `make test` adds them), and only TILEWRIGHT and the sample ROM set
# are built.
run:
	@bash scripts/install-deps.sh run
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DDUNMARROW_TESTS=OFF -DDUNMARROW_BENCHMARKS=OFF \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target TILEWRIGHT sample_roms
	@bash scripts/run-editor.sh $(BUILD)/bin/TILEWRIGHT

bench:
	@$(MAKE) --no-print-directory build BUILD=build-bench BUILD_TYPE=Release
	@bash scripts/run-benchmarks.sh build-bench
	@$(MAKE) --no-print-directory web
	@bash scripts/web-bench.sh $(WEB_BUILD) build-bench

# The Debian package, built by dpkg-buildpackage in $(BUILD)/package and checked by lintian,
# then unpacked into a fresh folder root and its programs run from PATH.
package: build
	@bash scripts/install-deps.sh package
	@JOBS=$(JOBS) bash scripts/build-package.sh $(BUILD)
	@bash scripts/package-check.sh $(BUILD)

demo: build
	@bash scripts/demo.sh $(BUILD)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf $(BUILD) build-bench build-sanitize build-fuzz $(WEB_BUILD) $(WINDOWS_BUILD)
