# The user's entry points: `make` builds, `make test` tests, `make run IMAGE=...` extracts.
BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings are errors in CI (CI=true) and for anyone who asks with WERROR=ON.
WERROR ?= $(if $(CI),ON,OFF)
CMAKE_FLAGS ?=

TOOL := $(abspath $(BUILD_DIR))/d88extract
SAMPLE_IMAGE := $(abspath $(BUILD_DIR))/sample.d88
SAMPLE_OUT := $(BUILD_DIR)/sample-out
# `make -C project run IMAGE=...` still extracts into the directory it was called from.
RUN_DIR ?= $(if $(wildcard $(PWD)),$(PWD),$(CURDIR))

.PHONY: all build configure test test-deps run clean deps install package

all: build

# Every build directory is configured through cmake/configure-build-dir: again whenever the settings
# asked for (BUILD_TYPE, CMAKE_FLAGS, WERROR, ...) differ from those it was configured with, and not
# otherwise. A configure that failed leaves no build system, so once its cause is fixed the command
# that failed is simply run again. $(call configure_dir,DIR,CMAKE COMMAND)
configure_dir = cmake/configure-build-dir $(1) $(2)

configure:
	@$(call configure_dir,$(BUILD_DIR),cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	    -DD88_WERROR=$(WERROR) -DD88_WEB_PAGE=$(WEB_PAGE) $(CMAKE_FLAGS))

# The inner build gets a clean make environment: no "Entering directory" noise, its own -j.
CMAKE_BUILD = MAKEFLAGS= MAKELEVEL= cmake --build
build: configure
	$(CMAKE_BUILD) $(BUILD_DIR) -j $(JOBS)

# The test suite needs GoogleTest (and Wine in the Windows build); without them a build directory
# has the tool and no tests. Before testing, such a directory is configured again, in case they have
# been installed since; if they are still missing, the test target stops with the one line, from
# CMake, that says what to install. $(call require_tests,DIR,CMAKE ARGUMENTS)
tests_ready = grep -q '^D88_TESTS_MISSING:INTERNAL=$$' $(1)/CMakeCache.txt
define require_tests
@$(tests_ready) || cmake -S . -B $(1) $(2) >/dev/null
@$(tests_ready) || { sed -n 's/^D88_TESTS_MISSING:INTERNAL=/make $@: /p' $(1)/CMakeCache.txt >&2; exit 1; }
endef

# `make test` sets itself up: the packages of its own sections of packaging/debian-packages (and
# make run's) that are missing are installed first, as root or through sudo; then it configures.
test-deps:
	@DEPS_QUIET=1 packaging/install-debian-packages run test

test: test-deps
	@$(MAKE) --no-print-directory configure
	$(call require_tests,$(BUILD_DIR),$(CMAKE_FLAGS))
	$(CMAKE_BUILD) $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# With IMAGE: extracts that image into the current directory. Without: writes a sample image
# (a program disk and a data disk) and extracts it into $(SAMPLE_OUT).
run: build
ifdef IMAGE
	cd "$(RUN_DIR)" && "$(TOOL)" "$(IMAGE)"
else
	"$(abspath $(BUILD_DIR))/d88sample" "$(SAMPLE_IMAGE)"
	mkdir -p $(SAMPLE_OUT)
	cd $(SAMPLE_OUT) && "$(TOOL)" "$(SAMPLE_IMAGE)"
	@echo "Extracted into $(SAMPLE_OUT):"
	@ls -l $(SAMPLE_OUT)
	@echo "Run it on your own image with: make run IMAGE=path/to/image.d88"
endif

# Every directory that the targets here and the scripts they run (.ci/, fuzz/, bench/) make.
clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR) $(ASAN_DIR) $(BENCH_DIR) $(WEB_DIR) $(WEB_BUILD_DIR) $(FUZZ_DIR) \
	    $(LINT_DIR) build-ci-recovery build-ci-recovery.log

# Installs every Debian package that the targets here and .ci/run use (packaging/debian-packages),
# as root or through sudo, then fetches the Debian sources of the archive libraries into
# build-sources/ (packaging/fetch-sources; configuring any build directory fetches them too when
# they are missing). `make clean` keeps them: every build directory shares them.
deps:
	packaging/install-debian-packages
	packaging/fetch-sources

# The stripped tool into $(PREFIX)/bin, its manual page into share/man/man1 (in Japanese into
# share/man/ja/man1), README.md, README.ja.md and LICENSE into share/doc/d88extract, and the page
# in one file into share/d88extract when `make web` has built it (otherwise a line says so);
# DESTDIR (a staging directory for packagers) is honoured.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" --strip

# $(BUILD_DIR)/d88extract_VERSION_amd64.deb and d88extract-VERSION-linux-x86_64.tar.gz, with CPack
# (cmake/packaging.cmake); .ci/check-packages checks them. Both hold the page in one file, built
# first (make web).
package: build web
	$(CMAKE_BUILD) $(BUILD_DIR) --target package

# Benchmarks (bench/): the tool against the floor of its job and a Python script, in a release
# build of their own. Installs what is missing (Google Benchmark, strace, hyperfine, valgrind, gdb).
BENCH_DIR ?= build-bench

.PHONY: bench
bench:
	WERROR=$(WERROR) bench/run.sh $(BENCH_DIR)

# Windows: `make windows` cross-builds $(WINDOWS_BUILD_DIR)/d88extract.exe and the tests with
# MinGW-w64; `make windows-test` runs the tests under Wine, in a Wine prefix inside that directory.
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_CMAKE_FLAGS ?=

.PHONY: windows-configure windows windows-test windows-package

windows-configure:
	@$(call configure_dir,$(WINDOWS_BUILD_DIR),cmake -S . -B $(WINDOWS_BUILD_DIR) \
	    -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64-x86_64.cmake) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	    -DD88_WERROR=$(WERROR) -DD88_WEB_PAGE=$(WEB_PAGE) $(WINDOWS_CMAKE_FLAGS))

windows: windows-configure
	$(CMAKE_BUILD) $(WINDOWS_BUILD_DIR) -j $(JOBS)

windows-test: windows-configure
	$(call require_tests,$(WINDOWS_BUILD_DIR),$(WINDOWS_CMAKE_FLAGS))
	$(CMAKE_BUILD) $(WINDOWS_BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD_DIR) --output-on-failure -j $(JOBS)

# $(WINDOWS_BUILD_DIR)/d88extract-VERSION-win64.zip: the .exe, the page in one file (built first,
# make web), README.txt, README.ja.txt and LICENSE.txt, with CPack; .ci/check-windows-zip checks it.
windows-package: windows web
	$(CMAKE_BUILD) $(WINDOWS_BUILD_DIR) --target package

# ---- Hardening: sanitizers, fuzzing, static analysis --------------------------------------------
# `make sanitize` builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole test suite there; `make fuzz` fuzzes the three targets (reader,
# whole tool, archives) side by side for FUZZ_SECONDS (fuzz/run-fuzzers); `make lint` runs clang-tidy
# and cppcheck (.ci/lint).
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
LINT_DIR ?= build-lint
FUZZ_SECONDS ?= 180
# A sanitizer report fails the run with a status no test expects, and names its cause.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=86:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=86

.PHONY: sanitize-configure sanitize fuzz lint

sanitize-configure:
	@$(call configure_dir,$(ASAN_DIR),cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DD88_SANITIZE=ON \
	    -DD88_WERROR=$(WERROR) $(CMAKE_FLAGS))

sanitize: sanitize-configure
	$(call require_tests,$(ASAN_DIR),$(CMAKE_FLAGS))
	$(CMAKE_BUILD) $(ASAN_DIR) -j $(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

fuzz:
	FUZZ_DIR=$(FUZZ_DIR) WERROR=$(WERROR) fuzz/run-fuzzers $(FUZZ_SECONDS)

lint:
	LINT_DIR=$(LINT_DIR) .ci/lint

# ---- The browser page (web/) ----------------------------------------------------------------------
# `make web` builds the page into $(WEB_DIR) with Debian's emscripten, in the CMake build tree
# $(WEB_BUILD_DIR): d88extract.html, the page in one file, which works opened from disk, and the same
# page as five files to serve (index.html, style.css, page.js, d88extract.js, d88extract.wasm);
# `make web-serve` serves them on 127.0.0.1:$(WEB_PORT). `make web-test` tests both in Chromium
# against the native build in $(BUILD_DIR) (chromium, chromium-driver, python3-selenium), and the one
# file in Firefox ESR (firefox-esr, driven by puppeteer-core under Debian's nodejs: the build runs
# npm ci into $(BUILD_DIR)/web/firefox); `make web-bench` prints their sizes and times; `make
# web-screenshot` redraws docs/web-page.png (and docs/web-page-folder.png, a folder chosen,
# docs/web-page-map.png, the map of a damaged disk, docs/web-page-phone.png, the page at a phone's
# width, and docs/web-page-dumps.png and docs/web-page-big-folder.png, two dumps and a big folder,
# each with its -phone twin), each also in Japanese (docs/web-page.ja.png, ...), from d88extract.html opened
# from disk (also wants fonts-ipafont-gothic, python3-pil).
WEB_DIR ?= build-web
WEB_PAGE = $(abspath $(WEB_DIR))/d88extract.html
WEB_BUILD_DIR ?= build-wasm
WEB_PORT ?= 8088
WEB_ROUNDS ?= 20
# (web/CMakeLists.txt points the link at Debian's acorn, for a node that is not Debian's own.)
WEB_ENV := MAKEFLAGS= MAKELEVEL=
# The browser test runs under Debian's python3, which python3-selenium installs into.
WEB_PYTHON ?= /usr/bin/python3
WEB_TEST_TOOLS = --site $(abspath $(WEB_DIR)) --tool $(TOOL) --sample $(abspath $(BUILD_DIR))/d88sample \
	--damaged $(abspath $(BUILD_DIR))/web/d88webimages

.PHONY: web-configure web web-serve web-native web-test web-bench web-screenshot

web-configure:
	@command -v emcmake >/dev/null || { echo "make web needs emscripten: apt-get install emscripten" >&2; exit 1; }
	@$(WEB_ENV) $(call configure_dir,$(WEB_BUILD_DIR),emcmake cmake -S . -B $(WEB_BUILD_DIR) \
	    -DCMAKE_BUILD_TYPE=MinSizeRel -DD88_BUILD_TESTS=OFF -DD88_WERROR=$(WERROR) -DD88_WEB_SITE_DIR=$(abspath $(WEB_DIR)))

web: web-configure
	$(WEB_ENV) cmake --build $(WEB_BUILD_DIR) -j $(JOBS)

web-serve: web
	@echo "Serving $(WEB_DIR)/ at http://127.0.0.1:$(WEB_PORT)/ (Ctrl-C stops)"
	python3 -m http.server --bind 127.0.0.1 --directory $(WEB_DIR) $(WEB_PORT)

# The native build with the browser test in its test suite (it stays there: `make test` runs it too).
web-native: web configure
	cmake -S . -B $(BUILD_DIR) -DD88_WEB_DIR=$(abspath $(WEB_DIR)) >/dev/null
	MAKEFLAGS= MAKELEVEL= cmake --build $(BUILD_DIR) -j $(JOBS)

web-test: web-native
	ctest --test-dir $(BUILD_DIR) -L web --output-on-failure

web-bench: web-native
	$(WEB_PYTHON) web/browser_test.py $(WEB_TEST_TOOLS) --bench-images $(abspath $(BUILD_DIR))/web/d88webbenchimages \
	    --rounds $(WEB_ROUNDS)

web-screenshot: web-native
	$(WEB_PYTHON) web/browser_test.py $(WEB_TEST_TOOLS) --rounds 1 --screenshot docs/web-page.png \
	    --folder-screenshot docs/web-page-folder.png --map-screenshot docs/web-page-map.png \
	    --phone-screenshot docs/web-page-phone.png --dumps-screenshot docs/web-page-dumps.png \
	    --big-folder-screenshot docs/web-page-big-folder.png
