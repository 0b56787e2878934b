# Entry points: `make run` runs the application, `make test` runs every test.
# Both set up what they need first (Debian and npm packages, the build).
JOBS := $(shell nproc)

.PHONY: setup build run test bench clean

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j$(JOBS)

run: build
	./build/quorlin

test: build
	@bash scripts/test.sh

clean:
	rm -rf build
