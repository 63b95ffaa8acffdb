# The two commands a fresh machine needs: `make run` and `make test`.
# Both install what is missing first (scripts/install-deps).

BUILD      ?= build
WASM_BUILD ?= build-wasm
JOBS       ?= $(shell nproc)
CLI        := $(BUILD)/cli/cogsmith-cli

# emscripten's optimising link runs Debian's acorn through node.
export NODE_PATH := /usr/share/nodejs
MAKEFLAGS += --no-print-directory

.PHONY: all deps build native wasm test run bench clean

all: build

deps:
	@scripts/install-deps

build: native wasm

native:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCOGSMITH_WASM_DIR=$(abspath $(WASM_BUILD))/web >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

wasm:
	@emcmake cmake -S . -B $(WASM_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WASM_BUILD) -j$(JOBS)

test: deps build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# Until the desktop window exists, `run` shows the default document's gear as
# the command line reports it.
run: deps build
	@$(CLI) new > $(BUILD)/default.cs
	@$(CLI) gear --document $(BUILD)/default.cs --object 1

bench: deps build
	@$(BUILD)/bench/cogsmith_bench
	@node bench/wasm_bench.mjs $(WASM_BUILD)/web/cogsmith_core.js

clean:
	rm -rf $(BUILD) $(WASM_BUILD)
