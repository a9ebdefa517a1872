# The two commands a new machine needs: `make run` and `make test`. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
QUELLAN := $(BUILD)/apps/quellan/quellan

.PHONY: deps configure build run test asan-test bench check-content clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(QUELLAN) --single --level blightmoor

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(QUELLAN) --check-content

# An undefined-behaviour report fails its test like an address report does, instead of scrolling by.
asan-test:
	@UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 $(MAKE) --no-print-directory test BUILD=build-asan \
		CMAKE_FLAGS="-DQUELLAN_SANITIZE=ON $(CMAKE_FLAGS)"

bench: build
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && "$$b" --benchmark_min_time=0.2 || true; done

check-content: build
	$(QUELLAN) --check-content

clean:
	rm -rf $(BUILD) build-asan
