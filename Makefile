# Entry points: `make run` runs the application, `make test` runs every test.
# Both set up what they need first (Debian and npm packages, the build).
JOBS := $(shell nproc)

CONFIGURE := cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

.PHONY: setup build run test bench clean

setup:
	@bash scripts/setup.sh

build: setup
	@$(CONFIGURE)
	@cmake --build build -j$(JOBS)

# Only what the application needs: its packages and its own executable, not
# the test tools and test binaries.
run:
	@bash scripts/setup.sh app
	@$(CONFIGURE)
	@cmake --build build -j$(JOBS) --target quorlin
	./build/quorlin

test: build
	@bash scripts/test.sh

clean:
	rm -rf build
