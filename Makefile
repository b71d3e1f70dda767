# Two commands a user needs: `make run` builds and starts the application, `make test`
# builds and runs every test (release build, sanitizer build, bounded fuzzing).
# Missing Debian packages are installed with apt-get first (as root, or through sudo).

SHELL := /bin/bash
JOBS  ?= $(shell nproc)
BUILD ?= build

PACKAGES := g++ clang cmake ninja-build ccache pkg-config \
            qt6-base-dev qt6-svg-dev libgl-dev libsqlite3-dev sqlite3 \
            libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev \
            openssh-server openssh-client python3 xvfb xauth imagemagick x11-utils \
            dbus-daemon dbus-bin at-spi2-core

CMAKE_COMMON := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

.PHONY: deps build run test test-release test-sanitize fuzz bench clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  SUDO=; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

$(BUILD)/release/build.ninja: | deps
	cmake -S . -B $(BUILD)/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/release/build.ninja
	cmake --build $(BUILD)/release -j $(JOBS)

run: build
	exec $(BUILD)/release/src/sqlite-tindle $(ARGS)

test-release: build
	cd $(BUILD)/release && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(BUILD)/sanitize $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DTINDLE_SANITIZE=ON
	cmake --build $(BUILD)/sanitize -j $(JOBS)
	cd $(BUILD)/sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

fuzz: deps
	cmake -S . -B $(BUILD)/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTINDLE_FUZZ=ON \
	  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	cd $(BUILD)/fuzz && ctest --output-on-failure -j $(JOBS)

test: test-sanitize fuzz test-release

bench: deps
	cmake -S . -B $(BUILD)/bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DTINDLE_BENCH=ON -DTINDLE_BUILD_TESTS=OFF
	cmake --build $(BUILD)/bench -j $(JOBS)
	bench/run.sh $(BUILD)/bench

clean:
	rm -rf $(BUILD)
