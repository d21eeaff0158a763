# Thin wrappers around CMake/CTest. `make run` and `make test` install what is missing first.
SERVICE_PORT ?= 47821
LOCAL_ORIGIN := http://127.0.0.1:$(SERVICE_PORT)
JOBS ?= $(shell nproc)
CMAKE_GEN := $(shell command -v ninja >/dev/null 2>&1 && echo -G Ninja)

.PHONY: deps build test run release demo-headless bench fuzz soak clean

deps:
	@scripts/install-deps

# Test build: the page talks to the local stand-in; the host has its test-only options.
build: deps
	@cmake -S . -B build $(CMAKE_GEN) -DRIROZU_SERVICE_ORIGIN=$(LOCAL_ORIGIN) -DRIROZU_TEST_HOOKS=ON >/dev/null
	@cmake --build build -j $(JOBS)

test: build
	cd build && ctest --output-on-failure -j 2 --timeout 900

# Demo build: a release-like host against the local stand-in.
run: deps
	@cmake -S . -B build-demo $(CMAKE_GEN) -DRIROZU_SERVICE_ORIGIN=$(LOCAL_ORIGIN) -DRIROZU_TEST_HOOKS=OFF >/dev/null
	@cmake --build build-demo -j $(JOBS)
	@scripts/run-demo build-demo $(SERVICE_PORT)

# Release build against the real service.
release: deps
	@cmake -S . -B build-release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-release -j $(JOBS)

# Each host fuzz target for FUZZ_SECONDS (clang, ASan + UBSan, own build folder build-fuzz/).
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/fuzz --seconds $(FUZZ_SECONDS)

clean:
	rm -rf build build-demo build-release dist

# The real app under a virtual display: sign-in through a scripted browser and the rirozu:// route,
# a menu preview, publishing and MailerLite; screenshots land in test-artifacts/demo/.
demo-headless: build
	RIROZU_HOST=$(CURDIR)/build/host/rirozu-control \
	RIROZU_LOCAL_SERVICE=$(CURDIR)/build/local-service/rirozu-local-service \
	RIROZU_SERVICE_ORIGIN=$(LOCAL_ORIGIN) RIROZU_TEST_ARTIFACTS=$(CURDIR)/test-artifacts/demo \
	xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
	  npx vitest run -c tests/e2e/vitest.config.ts product -t "sign in through the browser"
	@echo "Screenshots: test-artifacts/demo/"
