# The two commands a fresh machine needs: `make run` and `make test`.
# Every target that needs a dependency installs what is missing first
# (scripts/install-deps; a second or less when everything is there).

BUILD      ?= build
WASM_BUILD ?= build-wasm
JOBS       ?= $(shell nproc)
CLI        := $(BUILD)/cli/cogsmith-cli

# emscripten's optimising link runs Debian's acorn through node.
export NODE_PATH := /usr/share/nodejs
MAKEFLAGS += --no-print-directory

.PHONY: all deps build native wasm embed web serve sanitize fuzz test test-sanitize run bench install uninstall clean figures soak

all: build

deps:
	@scripts/install-deps

# The page first: the desktop program compiles it in.
build: deps web
	@$(MAKE) native

native: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCOGSMITH_WASM_DIR=$(abspath $(WASM_BUILD))/web -DCOGSMITH_WEB_DIR=$(abspath $(WEB_OUT)) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

wasm: deps
	@emcmake cmake -S . -B $(WASM_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(WASM_BUILD) -j$(JOBS)

# The page the application runs in, ready to serve: the page, its style sheet,
# the platform script bundled into one classic script, and the WebAssembly
# application.
WEB_OUT  := $(BUILD)/web
ESBUILD  := node_modules/.bin/esbuild

web: deps wasm embed
	@mkdir -p $(WEB_OUT)
	@cp assets/index.html assets/themes.css assets/app.css assets/scene.css assets/help.html assets/help.css assets/icon.svg $(WEB_OUT)/
	@mkdir -p $(WEB_OUT)/help && cp -r assets/help/. $(WEB_OUT)/help/
	@$(ESBUILD) assets/platform.js --bundle --format=iife --target=es2020 --log-level=error --outfile=$(WEB_OUT)/platform.js
	@cp $(WASM_BUILD)/web/cogsmith_app.js $(WASM_BUILD)/web/cogsmith_app.wasm $(WEB_OUT)/

# The embeddable viewer: the element glue and the viewer's core (WebAssembly
# inlined) in one script, asset embed/csview.js of the page.
# Its core is built for size in a WebAssembly configuration of its own.
EMBED_BUILD ?= build-embed
EMBED_OUT := $(WEB_OUT)/embed
embed: deps
	@emcmake cmake -S . -B $(EMBED_BUILD) -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_CXX_FLAGS=-flto -DCOGSMITH_VIEWER_ONLY=ON >/dev/null
	@cmake --build $(EMBED_BUILD) -j$(JOBS) --target csview_core
	@mkdir -p $(EMBED_OUT)
	@$(ESBUILD) embed/csview/csview.js --bundle --format=iife --target=es2020 --minify --charset=utf8 \
	  --alias:csview-core=./$(EMBED_BUILD)/embed/csview/csview_core.js \
	  --alias:csview-core-wasm=./$(EMBED_BUILD)/embed/csview/csview_core.wasm \
	  --loader:.css=text --loader:.wasm=binary --log-level=error \
	  "--banner:js=/*! csview.js: Cogsmith illustrations on any web page */" --outfile=$(EMBED_OUT)/csview.js

# Remakes the manual's figures in assets/help/ from the built page and the command line (not part of `make test`).
figures: deps build
	@node scripts/figures.mjs

# Serves the page at http://127.0.0.1:8080/ (PORT=N make serve for another port).
PORT ?= 8080
serve: deps web
	@node scripts/serve.mjs $(WEB_OUT) $(PORT)

# The command line with AddressSanitizer and UndefinedBehaviorSanitizer, and
# the fuzz targets (fuzz/) on the same compile of the core; ctest's
# sanitize.cli (the command line's tests run against this program) and fuzz.*
# run them. libFuzzer comes with clang, so this build is clang's: a folder
# configured with another compiler is made anew (CMake keeps a folder's first
# compiler).
SAN_BUILD ?= build-san
sanitize: deps
	@if [ -f $(SAN_BUILD)/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:FILEPATH=.*clang++' $(SAN_BUILD)/CMakeCache.txt; then \
	  echo "sanitize: $(SAN_BUILD) was configured with another compiler; making it anew with clang"; rm -rf $(SAN_BUILD); fi
	@CC=clang CXX=clang++ cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCOGSMITH_SANITIZE=ON -DCOGSMITH_FUZZ=ON -DCOGSMITH_BENCH=OFF >/dev/null
	@cmake --build $(SAN_BUILD) -j$(JOBS) --target cogsmith-cli cogsmith_fuzzers

# Each fuzz target for FUZZ_SECONDS over its seeds (fuzz/corpus/NAME) and
# what it found before; new finds stay in $(SAN_BUILD)/fuzz-work/NAME. Fails
# when any target finds a crash, hang, leak or broken check.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= $(notdir $(wildcard fuzz/corpus/*))
fuzz: sanitize
	@failed=0; for name in $(FUZZ_TARGETS); do \
	  fuzz/run-fuzzer $(SAN_BUILD) $$name $(FUZZ_SECONDS) $(SAN_BUILD)/fuzz-work || failed=1; done; exit $$failed

test: deps build sanitize
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The whole native suite with AddressSanitizer and UndefinedBehaviorSanitizer,
# in the sanitizer build (leaks are findings too). Not part of `make test`,
# whose sanitized share is the command line (its tests run against it) and
# the fuzz targets over their corpora.
test-sanitize: deps sanitize
	@cmake --build $(SAN_BUILD) -j$(JOBS) --target cogsmith_tests
	@cd $(SAN_BUILD)/tests && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ./cogsmith_tests --gtest_brief=1

# The editor soaked: SOAK_STEPS random steps (a few minutes here) on random
# trains, driven as the page drives it, the document's invariants checked
# after every step and memory in use compared at the end; SOAK_SEED repeats a
# run (a failure prints its seed and step).
SOAK_STEPS ?= 30000
SOAK_SEED  ?=
soak: native
	@$(BUILD)/tests/cogsmith_soak --steps $(SOAK_STEPS) $(if $(SOAK_SEED),--seed $(SOAK_SEED))

# The desktop program; documents named on the command line are opened
# (make run ARGS=path/to/file.cs).
run: deps build
	@$(BUILD)/host/cogsmith $(ARGS)

bench: deps build web
	@$(BUILD)/bench/cogsmith_bench
	@node bench/wasm_bench.mjs $(WASM_BUILD)/web/cogsmith_core.js
	@node bench/browser_bench.mjs $(WEB_OUT)
	@node bench/viewer_bench.mjs $(WEB_OUT)

# Installs the programs with their desktop entry, icon, document type,
# AppStream metadata, manual page and bash completion under PREFIX; DESTDIR
# stages the install in a folder of its own (make install DESTDIR=/tmp/stage
# PREFIX=/usr). `make uninstall` (with the same DESTDIR) removes every file the
# last install from $(BUILD) wrote.
PREFIX ?= /usr/local
install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" cmake --build $(BUILD) --target uninstall

clean:
	rm -rf $(BUILD) $(WASM_BUILD) $(EMBED_BUILD) $(SAN_BUILD)
