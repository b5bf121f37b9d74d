# The front door: make deps | build | test | run | bench | scale | format | lint | fuzz | sanitize | tsan
#                | arm64 | windows | windows-test | windows-bench | windows-dist | po
#                | packages | packages-test
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
BENCH_FILTER ?=
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= mail_date load_message header_list encoded_words take_parameter email_addresses \
                compound_file property_stream
TSAN_TESTS ?=
TSAN_EXCLUDE ?= ^CliSignalTest\.SecondInterruptEndsAtOnce$$
WERROR := $(if $(CI),ON,OFF)

SOURCE_DIRS := common platform maildate message batch cli app bench fuzz tests
SOURCES = $(shell git ls-files -- $(addsuffix /*.cc,$(SOURCE_DIRS)) $(addsuffix /*.h,$(SOURCE_DIRS)) 2>/dev/null)

FUZZ_BUILD_DIR ?= build-fuzz
ASAN_BUILD_DIR ?= build-asan
TSAN_BUILD_DIR ?= build-tsan
ARM64_BUILD_DIR ?= build-arm64
WINDOWS_BUILD_DIR ?= build-windows
VERSION := $(shell grep -m1 -o 'Quillmark VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
WINDOWS_DIST := quillmark-$(VERSION)-windows-x64
# The Wine prefix of the Windows tests (scripts/wine-prefix, scripts/wine-run).
export QUILLMARK_WINEPREFIX := $(abspath $(WINDOWS_BUILD_DIR))/wine

.PHONY: all deps configure build test run bench scale format lint fuzz sanitize tsan arm64 clean \
        windows windows-test windows-bench windows-dist po packages packages-test deb deb-arm64 msi \
        manifests

all: build

# Everything a developer needs; each target below installs only what it needs itself
# (scripts/install-deps GROUP).
deps:
	scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DQUILLMARK_WERROR=$(WERROR) $(CMAKE_FLAGS)

configure: $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test:
	scripts/install-deps test
	$(MAKE) --no-print-directory build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Every benchmark, or those whose names match BENCH_FILTER (a regular expression): the Google
# Benchmark ones (BM_...), the whole-run comparison with hyperfine (WholeRun) and the same over
# slow storage, a file system in user space that it mounts itself (SlowStorage; needs /dev/fuse).
bench:
	scripts/install-deps bench
	$(MAKE) --no-print-directory build
	@if [ -n "$$($(BUILD_DIR)/bench/quillmark_bench --benchmark_list_tests $(if $(BENCH_FILTER),--benchmark_filter='$(BENCH_FILTER)') 2>/dev/null)" ]; then \
	  $(BUILD_DIR)/bench/quillmark_bench $(if $(BENCH_FILTER),--benchmark_filter='$(BENCH_FILTER)'); fi
	@if [ -z '$(BENCH_FILTER)' ] || echo WholeRun | grep -Eq '$(BENCH_FILTER)'; then \
	  bench/whole_run.sh $(BUILD_DIR); fi
	@if [ -z '$(BENCH_FILTER)' ] || echo SlowStorage | grep -Eq '$(BENCH_FILTER)'; then \
	  bench/slow_storage.sh $(BUILD_DIR); fi

# Trees of 100,000 to 1,000,000 small messages (generated once, a few GB; SCALE_CLEAN=1 removes
# the last one kept): wall time, time per file and peak memory of quillmark-cli. Takes minutes.
scale:
	scripts/install-deps bench
	$(MAKE) --no-print-directory build
	bench/scale.sh $(if $(SCALE_CLEAN),--clean) $(BUILD_DIR)

# Stamps a scratch copy of examples/ (the repository's files are never touched) and shows
# each file's new time; the files that cannot be stamped are reported at the end.
run:
	scripts/install-deps run
	$(MAKE) --no-print-directory build
	rm -rf $(BUILD_DIR)/run-examples && cp -R examples $(BUILD_DIR)/run-examples
	@status=0; $(BUILD_DIR)/cli/quillmark-cli --verbose $(BUILD_DIR)/run-examples || status=$$?; \
	  echo "quillmark-cli exited with status $$status"; [ $$status -le 1 ]

# libFuzzer targets (clang, ASan + UBSan), FUZZ_SECONDS per target; FUZZ_SECONDS=0 only replays
# the corpora. New inputs go to fuzz/corpus-work/, findings to fuzz/crash-* (both git-ignored).
fuzz:
	scripts/install-deps clang
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD_DIR) -G Ninja -DQUILLMARK_FUZZ=ON \
	  -DQUILLMARK_BUILD_APP=OFF -DQUILLMARK_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	fuzz/run_fuzzers.sh $(FUZZ_BUILD_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The message catalogs' template from the texts the code marks (N_, NN_), merged into every
# po/LANG.po; the new texts then wait there, untranslated, and `make test` fails until they are
# translated (po/catalogs.py).
po:
	scripts/install-deps run
	po/catalogs.py update

# The whole test suite (the fuzz seed replays included) under AddressSanitizer and
# UndefinedBehaviorSanitizer; the first report fails the test. Warnings are not errors here: the
# instrumentation makes GCC warn falsely inside the standard library (maybe-uninitialized in
# std::regex); `make test` holds the code to no warnings.
sanitize:
	scripts/install-deps test
	cmake -S . -B $(ASAN_BUILD_DIR) -G Ninja -DQUILLMARK_SANITIZE=address,undefined \
	  -DQUILLMARK_BUILD_BENCH=OFF -DQUILLMARK_WERROR=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD_DIR) -j $(JOBS)
	cd $(ASAN_BUILD_DIR) && ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer over the test suite: the window program's Qt Test programs with their worker
# thread, the end-to-end tests with their watchdogs, and every other test (the whole suite takes
# seconds, and a test that starts threads is then never left out). TSAN_TESTS=regex narrows it.
# - Qt is not instrumented: its QMutex is a futex TSan cannot see, so frees and condition-variable
#   calls made inside Qt (QThread's end, QtGui's pooled threads) look unordered.
#   ignore_noninstrumented_modules=1 drops reports on what uninstrumented libraries do inside
#   intercepted calls; every access made by our own code is still checked.
# - TSan holds asynchronous signals until the thread enters an intercepted call and keeps one
#   pending signal per number, so two quick SIGINTs reach the handler as one: the test that times
#   a second interrupt against the first cannot pass under it and is left out (TSAN_EXCLUDE).
tsan:
	scripts/install-deps test
	cmake -S . -B $(TSAN_BUILD_DIR) -G Ninja -DQUILLMARK_SANITIZE=thread \
	  -DQUILLMARK_BUILD_BENCH=OFF -DQUILLMARK_WERROR=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD_DIR) -j $(JOBS)
	cd $(TSAN_BUILD_DIR) && \
	  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ignore_noninstrumented_modules=1" \
	  ctest --output-on-failure -j $(JOBS) $(if $(TSAN_TESTS),-R '$(TSAN_TESTS)') -E '$(TSAN_EXCLUDE)'

# arm64: the core (common, platform, maildate, message, batch), the console program and their unit
# tests cross-built with Debian's aarch64 compiler (cmake/aarch64-linux-gnu.cmake) into
# $(ARM64_BUILD_DIR)/, the tests and the program run under qemu-user. It shows that the console
# program builds and passes where the x86 vector scans are left out. The first run installs the
# cross packages (and adds dpkg's arm64 architecture).
arm64:
	scripts/install-deps arm64
	cmake -S . -B $(ARM64_BUILD_DIR) -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake \
	  -DQUILLMARK_CONSOLE_ONLY=ON -DQUILLMARK_WERROR=$(WERROR) $(CMAKE_FLAGS)
	cmake --build $(ARM64_BUILD_DIR) -j $(JOBS)
	cd $(ARM64_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Windows: both programs and the unit tests cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake)
# into $(WINDOWS_BUILD_DIR)/; the window program is the native Win32 window (no Qt).
$(WINDOWS_BUILD_DIR)/build.ninja:
	cmake -S . -B $(WINDOWS_BUILD_DIR) -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
	  -DQUILLMARK_WERROR=$(WERROR) -DQUILLMARK_BUILD_APP=ON -DQUILLMARK_BUILD_BENCH=OFF $(CMAKE_FLAGS)

windows:
	scripts/install-deps windows
	$(MAKE) --no-print-directory $(WINDOWS_BUILD_DIR)/build.ninja
	cmake --build $(WINDOWS_BUILD_DIR) -j $(JOBS)

# The Windows unit tests and the console program's end-to-end tests under Wine, through CTest. The
# prefix's server is started first and stopped after; Japanese names and texts need a glibc
# ja_JP.UTF-8 locale for Wine (made once with localedef, found through LOCPATH). Under load Wine
# has once ended a test program as it started, with no output and no test run (in 0.05 s; never
# seen again in 500 runs of that test and four runs of the whole suite), so a test that fails
# gets one more try; the log still shows the first.
windows-test:
	scripts/install-deps windows test
	$(MAKE) --no-print-directory windows
	scripts/wine-prefix start
	@status=0; cd $(WINDOWS_BUILD_DIR) && LOCPATH="$$($(CURDIR)/scripts/wine-prefix locale)" LC_ALL=ja_JP.UTF-8 \
	  ctest --output-on-failure --repeat until-pass:2 -j $(JOBS) || status=$$?; \
	  cd $(CURDIR) && scripts/wine-prefix stop; exit $$status

# quillmark-cli.exe under Wine beside the Linux program on 2,000 generated messages (hyperfine).
windows-bench:
	scripts/install-deps windows bench
	$(MAKE) --no-print-directory build windows
	scripts/wine-prefix start
	@status=0; bench/windows_whole_run.sh $(BUILD_DIR) $(WINDOWS_BUILD_DIR) || status=$$?; \
	  scripts/wine-prefix stop; exit $$status

# dist/$(WINDOWS_DIST).zip: the two programs (stripped), a short README, the program's licence
# (LICENSE) and the licences of the runtime libraries linked into them (the mingw-w64 runtime with winpthreads, GCC's libstdc++ and
# libgcc), as Debian's packages of the cross compilers give them.
WINDOWS_RUNTIME_LICENCES := /usr/share/doc/mingw-w64-x86-64-dev/copyright \
  /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
windows-dist:
	scripts/install-deps windows
	$(MAKE) --no-print-directory windows
	rm -rf dist/$(WINDOWS_DIST) dist/$(WINDOWS_DIST).zip
	mkdir -p dist/$(WINDOWS_DIST)
	for exe in $(WINDOWS_BUILD_DIR)/cli/quillmark-cli.exe $(WINDOWS_BUILD_DIR)/app/quillmark.exe; do \
	  x86_64-w64-mingw32-strip -o dist/$(WINDOWS_DIST)/$$(basename $$exe) $$exe || exit 1; done
	sed 's/$$/\r/' scripts/windows-readme.txt > dist/$(WINDOWS_DIST)/README.txt
	sed 's/$$/\r/' LICENSE > dist/$(WINDOWS_DIST)/LICENSE.txt
	for file in $(WINDOWS_RUNTIME_LICENCES); do printf '==== %s\n\n' $$file; cat $$file || exit 1; echo; done \
	  > dist/$(WINDOWS_DIST)/RUNTIME-LICENCES.txt
	sed -i 's/$$/\r/' dist/$(WINDOWS_DIST)/RUNTIME-LICENCES.txt
	cd dist && zip -q -r $(WINDOWS_DIST).zip $(WINDOWS_DIST)
	@ls -l dist/$(WINDOWS_DIST)/*.exe dist/$(WINDOWS_DIST).zip

# The packages, from the sources as they are, into dist/ (emptied first):
# - quillmark_$(VERSION)-1_amd64.deb: both programs with everything `cmake --install` lays out,
#   built with Debian's build flags (hardening) in $(PACKAGE_BUILD_DIR)/ (scripts/make-deb);
# - quillmark-cli_$(VERSION)-1_arm64.deb: the console program cross-built for arm64, the same way,
#   in $(ARM64_PACKAGE_BUILD_DIR)/ (make arm64 tests that build);
# - $(WINDOWS_DIST).msi, the installer, from the programs of the zip (scripts/make-msi), and the
#   zip itself (make windows-dist);
# - quillmark.json (Scoop) and winget/ (winget), which name the zip and the installer by
#   DOWNLOAD_URL and their SHA-256 (scripts/make-manifests);
# - SHA256SUMS over every file in dist/.
# make packages-test checks them (scripts/packages-test): lintian, an installation of each on a
# system of its kind (the .deb here, the .msi in a Wine prefix of its own), the checksums.
PACKAGE_BUILD_DIR ?= build-package
ARM64_PACKAGE_BUILD_DIR ?= build-package-arm64
# Where the release's files can be downloaded; a placeholder until the project is published.
DOWNLOAD_URL ?= https://downloads.quillmark.invalid/releases/$(VERSION)
# Debian's compiler and linker flags for the packaged programs: optimised, hardened (stack
# protector, fortified functions, read-only relocations bound at start). Warnings are not errors
# there: the fortified headers warn on their own, and `make test` holds the code to no warnings.
debian_flags = export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=$(1); \
  export CFLAGS="$$(dpkg-buildflags --get CFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
         CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
         LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)"

packages:
	scripts/install-deps packages windows arm64
	rm -rf dist
	$(MAKE) --no-print-directory deb deb-arm64 msi
	scripts/make-manifests $(VERSION) '$(DOWNLOAD_URL)' dist/$(WINDOWS_DIST).zip \
	  dist/$(WINDOWS_DIST).msi dist
	cd dist && rm -f SHA256SUMS && find . -type f ! -name SHA256SUMS.new -printf '%P\n' | LC_ALL=C sort | \
	  xargs -d '\n' sha256sum > SHA256SUMS.new && mv SHA256SUMS.new SHA256SUMS
	@ls -l dist/*.deb dist/*.msi dist/*.zip

deb:
	scripts/install-deps packages
	@if [ ! -f $(PACKAGE_BUILD_DIR)/build.ninja ]; then set -e; $(call debian_flags,amd64); \
	  cmake -S . -B $(PACKAGE_BUILD_DIR) -G Ninja -DQUILLMARK_BUILD_BENCH=OFF $(CMAKE_FLAGS); fi
	cmake --build $(PACKAGE_BUILD_DIR) -j $(JOBS) --target quillmark quillmark-cli quillmark_catalogs
	scripts/make-deb $(PACKAGE_BUILD_DIR) amd64 quillmark all dist

deb-arm64:
	scripts/install-deps packages arm64
	@if [ ! -f $(ARM64_PACKAGE_BUILD_DIR)/build.ninja ]; then set -e; $(call debian_flags,arm64); \
	  cmake -S . -B $(ARM64_PACKAGE_BUILD_DIR) -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake \
	    -DQUILLMARK_CONSOLE_ONLY=ON $(CMAKE_FLAGS); fi
	cmake --build $(ARM64_PACKAGE_BUILD_DIR) -j $(JOBS) --target quillmark-cli quillmark_catalogs
	scripts/make-deb $(ARM64_PACKAGE_BUILD_DIR) arm64 quillmark-cli cli dist

msi:
	scripts/install-deps packages windows
	$(MAKE) --no-print-directory windows-dist
	scripts/make-msi dist/$(WINDOWS_DIST) $(VERSION) dist/$(WINDOWS_DIST).msi

packages-test:
	scripts/install-deps packages windows
	scripts/packages-test $(VERSION) $(PACKAGE_BUILD_DIR) $(ARM64_PACKAGE_BUILD_DIR) dist

format:
	clang-format -i $(SOURCES)

lint: configure
	clang-tidy -p $(BUILD_DIR) --quiet $(filter %.cc,$(SOURCES))

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_BUILD_DIR) $(PACKAGE_BUILD_DIR) $(ARM64_PACKAGE_BUILD_DIR) dist
