# Convenience front end over CMake: every target configures and builds what it needs.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan

.PHONY: all deps build test test-asan test-kde demo clean

all: build

# Installs what the build and the tests need on a Debian machine (nothing when it
# is all there).
deps:
	./tools/install_deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DTOVIX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# KDE's Gwenview and Dolphin's thumbnailer (KIO) read PIC files through the Qt 5
# plugin: by hand only, since they bring some 260 packages (17 s here) that CI does
# without.
test-kde: build
	./tools/install_deps.sh gwenview kio-extras libkf5kio-dev xvfb
	./tests/qt/kde_programs_test.sh $(BUILD) .

demo: build
	./tools/demo.sh $(BUILD)/tovix

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
