# The commands of the README and the developer's guide (docs/developer-guide.md). Every target
# first installs the Debian packages it needs (scripts/install-deps with its groups).
.PHONY: all deps build build-windows test bench fuzz fuzz-build fuzz-regress demo demo-windows \
	package format clean

VERSION := $(shell sed -n '/^project/s/.*VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# Code signing of the Windows release (docs/developer-guide.md, "Signing"): empty for
# an unsigned release. Taken from the environment or the make command line.
QM_SIGN_CERT ?=
QM_SIGN_KEY ?=
QM_SIGN_PASSWORD_FILE ?=
QM_SIGN_TIMESTAMP_URL ?=
SIGNING := -DQM_SIGN_CERT="$(QM_SIGN_CERT)" -DQM_SIGN_KEY="$(QM_SIGN_KEY)" \
	-DQM_SIGN_PASSWORD_FILE="$(QM_SIGN_PASSWORD_FILE)" \
	-DQM_SIGN_TIMESTAMP_URL="$(QM_SIGN_TIMESTAMP_URL)"

# Configure runs print only their warnings and what takes long (a library built once), on stderr.
CONFIGURE := cmake --preset

all: build

deps:
	@scripts/install-deps all

# The Linux agent to build/bin/quillmark, with the simulators the demo talks to.
build:
	@scripts/install-deps linux
	@echo "== Building the Linux agent and the simulators (build/release)"
	@$(CONFIGURE) release >/dev/null
	@cmake --build --preset release

# The Windows release, one 32-bit build for Windows 7 SP1 to 11: Quillmark.exe (stripped, its
# symbols in Quillmark.exe.debug) in
# build/windows-release/bin and its setup program in build/windows-release (MinGW-w64, NSIS;
# libcurl and jsoncpp built once from the archives in QM_THIRD_PARTY_DIR, default
# ../shared/third_party), signed when QM_SIGN_CERT and QM_SIGN_KEY are given.
build-windows:
	@scripts/install-deps windows
	@echo "== Building the Windows release (build/windows-release)"
	@$(CONFIGURE) windows-release $(SIGNING) >/dev/null
	@cmake --build --preset windows-release

test:
	@scripts/install-deps all
	@echo "== Checking the relative links of the Markdown files"
	@scripts/check-doc-links --self-test
	@scripts/check-doc-links
	@echo "== Building the Linux agent and its tests (build/test, sanitizers)"
	@$(CONFIGURE) test >/dev/null
	@cmake --build --preset test
	@echo "== Running the Linux tests"
	@ctest --preset test
	@$(MAKE) --no-print-directory fuzz-regress
	@QM_SIM_BIN_DIR=$(CURDIR)/build/test/bin scripts/test-windows
	@$(MAKE) --no-print-directory package
	@echo "== Checking the Debian package"
	@scripts/check-package build/quillmark_$(VERSION)_amd64.deb build/test/bin

bench:
	@scripts/install-deps bench
	@$(CONFIGURE) bench >/dev/null
	@cmake --build --preset bench
	@scripts/run-benchmarks build/bench/bin

# libFuzzer targets (clang): `make fuzz` runs each for FUZZ_SECONDS (default 60); `make test`
# only replays their seed corpora.
fuzz-build:
	@scripts/install-deps fuzz
	@echo "== Building the fuzz targets (build/fuzz)"
	@$(CONFIGURE) fuzz >/dev/null
	@cmake --build --preset fuzz

fuzz: fuzz-build
	@scripts/run-fuzzers fuzz build/fuzz/bin

fuzz-regress: fuzz-build
	@echo "== Replaying the fuzzers' seed corpora"
	@scripts/run-fuzzers regress build/fuzz/bin

demo: build
	@scripts/demo

demo-windows: build build-windows
	@scripts/install-deps wine
	@scripts/demo --windows build/windows-release/bin

# build/quillmark_<version>_amd64.deb: the agent, its settings template and systemd units.
package:
	@scripts/install-deps package
	@echo "== Building the Debian package"
	@scripts/make-package

format:
	find src tools bench fuzz tests testsupport -name '*.cpp' -o -name '*.h' | xargs -r clang-format -i

clean:
	rm -rf build
