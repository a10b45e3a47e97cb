# The commands of the README. Every target installs what is missing first.
.PHONY: all deps build test bench demo format clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake --preset release >/dev/null
	cmake --build --preset release

test: deps
	cmake --preset test >/dev/null
	cmake --build --preset test
	ctest --preset test
	scripts/test-windows

bench: deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	scripts/run-benchmarks build/bench/bin

demo: build
	scripts/demo

format:
	find src tools bench fuzz tests testsupport -name '*.cpp' -o -name '*.h' | xargs -r clang-format -i

clean:
	rm -rf build
