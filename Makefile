# Thin wrappers around CMake/CTest. `make run` and `make test` install what is missing first.
SERVICE_PORT ?= 47821
LOCAL_ORIGIN := http://127.0.0.1:$(SERVICE_PORT)
JOBS ?= $(shell nproc)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)
# Private folders, Xvfb and a session bus of their own for the real host (tests/support/sealed-session).
SEALED_SESSION := tests/support/sealed-session/sealed-session

.PHONY: deps build test test-trixie lint format run release package repo package-test demo-headless bench fuzz soak clean

deps:
	@scripts/install-deps

# Test build: the page talks to the local stand-in; the host has its test-only options.
build: deps
	@cmake -S . -B build $(CMAKE_GEN) -DRIROZU_SERVICE_ORIGIN=$(LOCAL_ORIGIN) -DRIROZU_TEST_HOOKS=ON -DRIROZU_DEV_SERVER=OFF >/dev/null
	@cmake --build build -j $(JOBS)

# Runs every suite, the style check (CTest `lint`) among them.
test: build
	cd build && ctest --output-on-failure -j 2 --timeout 900

# The same on Debian 13 (trixie), in a debootstrap root kept in /var/cache/rirozu-control (needs root):
# a clean clone of the current commit, `make test` in it, then each suite with its time.
# TRIXIE_STEPS="test run package" also opens `make run`'s window under Xvfb (a screenshot in
# test-artifacts/trixie/) and builds `make package`, installed with apt into a bare trixie root.
TRIXIE_STEPS ?= test
test-trixie:
	@SERVICE_PORT=$(SERVICE_PORT) scripts/test-trixie $(TRIXIE_STEPS)

# C++ layout (clang-format), layout of the rest (Prettier), ESLint findings.
lint: deps
	@scripts/style check

# Rewrites the layout of C++ and the rest in place; ESLint findings stay for a person to fix.
format: deps
	@scripts/style apply

# Demo build: a release-like host against the local stand-in; builds only the two programs it starts.
run: deps
	@cmake -S . -B build-demo $(CMAKE_GEN) -DRIROZU_SERVICE_ORIGIN=$(LOCAL_ORIGIN) -DRIROZU_TEST_HOOKS=OFF -DRIROZU_DEV_SERVER=OFF >/dev/null
	@cmake --build build-demo -j $(JOBS) --target rirozu-control rirozu-local-service
	@scripts/run-demo build-demo $(SERVICE_PORT)

# Release build of the app against the real service, in build-release/ (the package's build).
release: deps
	@JOBS=$(JOBS) scripts/build-package --no-package build-release

# The Debian package build-release/rirozu-control_<version>_amd64.deb, checked by lintian,
# desktop-file-validate and appstreamcli.
package:
	@scripts/install-deps --packaging
	@JOBS=$(JOBS) scripts/build-package build-release

# A signed apt repository of that package in build-release/apt/ (added to the packages already there): InRelease,
# Release.gpg, the Packages index, the key as rirozu-archive-keyring.gpg and the source as rirozu.sources.
# RIROZU_SIGNING_KEY: a key id or secret key file (unset: a throw-away key); RIROZU_APT_URL: where it is published.
repo: package
	@scripts/build-repo build-release/apt build-release/rirozu-control_*_amd64.deb

# Installs the package on this machine from a signed file: repository with apt, checks the scheme handler, the
# window and the delivery of a second launch's URL; builds the next version (suffix +1) into the repository and
# upgrades the running app to it; checks the hand-off, the restart with the state kept, then purges everything.
# Changes the system (root), so it is not part of `make test`.
package-test: package
	@JOBS=$(JOBS) scripts/package-test build-release

# Each host fuzz target for FUZZ_SECONDS (clang, ASan + UBSan, own build folder build-fuzz/).
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/fuzz --seconds $(FUZZ_SECONDS)

# Bounded soak runs against one live host and one live stand-in (not part of `make test`):
# 10,000 bridge round trips, 10,000 asset requests, 1,000 URL deliveries; a working day of
# SOAK_MINUTES (default 30) signed in, whose curve goes to bench/results.md and bench/soak.png;
# SOAK_PREVIEWS (default 300; 0 leaves them out) previews back to back, held to the limit after their warm-up;
# then 200 clients for 60 s. SOAK_BUILD names a build folder with test hooks (default: the test build).
# SOAK_VARIANT=polling|polling-still|actions|idle keeps only part of the working day, to find what a growth comes from.
SOAK_BUILD ?= build
SOAK_MINUTES ?= 30
SOAK_VARIANT ?= day
SOAK_PREVIEWS ?= 300
soak: deps
	@test -f $(SOAK_BUILD)/CMakeCache.txt || cmake -S . -B $(SOAK_BUILD) $(CMAKE_GEN) -DRIROZU_SERVICE_ORIGIN=$(LOCAL_ORIGIN) -DRIROZU_TEST_HOOKS=ON >/dev/null
	@cmake --build $(SOAK_BUILD) -j $(JOBS) --target rirozu-control rirozu-local-service
	RIROZU_HOST=$(abspath $(SOAK_BUILD))/host/rirozu-control \
	RIROZU_LOCAL_SERVICE=$(abspath $(SOAK_BUILD))/local-service/rirozu-local-service \
	RIROZU_SERVICE_ORIGIN=$$(cat $(SOAK_BUILD)/page-origin.txt) SOAK_MINUTES=$(SOAK_MINUTES) SOAK_VARIANT=$(SOAK_VARIANT) SOAK_PREVIEWS=$(SOAK_PREVIEWS) \
	$(SEALED_SESSION) --screen 1600x1000x24 --service a11y --service dconf -- \
	  npx vitest run -c tests/soak/vitest.config.ts --reporter=verbose

clean:
	rm -rf build build-demo build-release build-bench build-bench-release build-fuzz dist

# The real app under a virtual display: sign-in through a scripted browser and the rirozu:// route,
# a menu preview, publishing and MailerLite; screenshots land in test-artifacts/demo/.
demo-headless: build
	RIROZU_HOST=$(CURDIR)/build/host/rirozu-control \
	RIROZU_LOCAL_SERVICE=$(CURDIR)/build/local-service/rirozu-local-service \
	RIROZU_SERVICE_ORIGIN=$(LOCAL_ORIGIN) RIROZU_TEST_ARTIFACTS=$(CURDIR)/test-artifacts/demo \
	$(SEALED_SESSION) --screen 1600x1000x24 --service a11y --service dconf -- \
	  npx vitest run -c tests/real-host/vitest.config.ts e2e/product -t "sign in through the browser"
	@echo "Screenshots: test-artifacts/demo/"

# Side-by-side performance figures (host, bare WebKitGTK, Chromium --app; serving, size, rendering,
# polling, URL delivery) → bench/results.md. Own Release build folders; BENCH_RUNS, BENCH_POLL_SECONDS.
BENCH_ORIGIN := http://127.0.0.1:47850
bench: deps
	@cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DRIROZU_SERVICE_ORIGIN=$(BENCH_ORIGIN) -DRIROZU_TEST_HOOKS=ON >/dev/null
	@cmake --build build-bench -j $(JOBS) --target rirozu-control rirozu-local-service
	@cmake -S . -B build-bench-release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DRIROZU_SERVICE_ORIGIN=$(BENCH_ORIGIN) -DRIROZU_TEST_HOOKS=OFF >/dev/null
	@cmake --build build-bench-release -j $(JOBS) --target rirozu-control
	@cmake -S bench -B build-bench/bench $(CMAKE_GEN) -DRIROZU_BUILD=$(CURDIR)/build-bench -DRIROZU_SERVICE_ORIGIN=$(BENCH_ORIGIN) >/dev/null
	@cmake --build build-bench/bench -j $(JOBS)
	RIROZU_LOCAL_SERVICE=$(CURDIR)/build-bench/local-service/rirozu-local-service \
	RIROZU_SERVICE_ORIGIN=$$(cat build-bench/page-origin.txt) \
	$(SEALED_SESSION) --service a11y --service dconf -- npx vite-node bench/run.ts
