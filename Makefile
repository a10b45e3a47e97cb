# The commands of the README. Every target installs what is missing first.
.PHONY: all deps build build-windows test bench fuzz fuzz-build fuzz-regress demo demo-windows \
	package format clean

VERSION := $(shell sed -n '/^project/s/.*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

all: build

deps:
	@scripts/install-deps

build: deps build-windows
	cmake --preset release >/dev/null
	cmake --build --preset release

# Quillmark.exe to build/windows/bin and its setup program to build/windows (MinGW-w64, NSIS;
# libcurl and jsoncpp built once from the archives in QM_THIRD_PARTY_DIR, default
# ../shared/third_party).
build-windows: deps
	cmake --preset windows >/dev/null
	cmake --build --preset windows --target quillmark installer

test: deps
	cmake --preset test >/dev/null
	cmake --build --preset test
	ctest --preset test
	$(MAKE) --no-print-directory fuzz-regress
	scripts/test-windows
	$(MAKE) --no-print-directory package
	scripts/check-package build/quillmark_$(VERSION)_amd64.deb build/test/bin

bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	scripts/run-benchmarks build/bench/bin

# libFuzzer targets (clang): `make fuzz` runs each for FUZZ_SECONDS (default 60); `make test`
# only replays their seed corpora.
fuzz-build: deps
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz

fuzz: fuzz-build
	scripts/run-fuzzers fuzz build/fuzz/bin

fuzz-regress: fuzz-build
	scripts/run-fuzzers regress build/fuzz/bin

demo: build
	scripts/demo

demo-windows: build
	scripts/demo --windows

# build/quillmark_<version>_amd64.deb: the agent, its settings template and systemd units.
package: deps
	scripts/make-package

format:
	find src tools bench fuzz tests testsupport -name '*.cpp' -o -name '*.h' | xargs -r clang-format -i

clean:
	rm -rf build
