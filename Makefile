# The front door: make deps | build | test | run | bench | format | lint | fuzz | sanitize
BUILD_DIR ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)
BENCH_FILTER ?=
FUZZ_SECONDS ?= 60
WERROR := $(if $(CI),ON,OFF)

SOURCE_DIRS := common platform maildate message batch cli app bench fuzz tests
SOURCES = $(shell git ls-files -- $(addsuffix /*.cc,$(SOURCE_DIRS)) $(addsuffix /*.h,$(SOURCE_DIRS)) 2>/dev/null)

.PHONY: all deps configure build test run bench format lint fuzz sanitize clean

all: build

deps:
	scripts/install-deps

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DQUILLMARK_WERROR=$(WERROR) $(CMAKE_FLAGS)

configure: $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: deps
	$(MAKE) --no-print-directory build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

bench: deps
	$(MAKE) --no-print-directory build
	$(BUILD_DIR)/bench/quillmark_bench $(if $(BENCH_FILTER),--benchmark_filter='$(BENCH_FILTER)')
	bench/whole_run.sh $(BUILD_DIR)

# Stamps a scratch copy of examples/ (the repository's files are never touched) and shows
# each file's new time; the files that cannot be stamped are reported at the end.
run: deps
	$(MAKE) --no-print-directory build
	rm -rf $(BUILD_DIR)/run-examples && cp -R examples $(BUILD_DIR)/run-examples
	@status=0; $(BUILD_DIR)/cli/quillmark-cli --verbose $(BUILD_DIR)/run-examples || status=$$?; \
	  echo "quillmark-cli exited with status $$status"; [ $$status -le 1 ]

format:
	clang-format -i $(SOURCES)

lint: configure
	clang-tidy -p $(BUILD_DIR) --quiet $(filter %.cc,$(SOURCES))

clean:
	rm -rf $(BUILD_DIR)
