.PHONY: run test build bench clean

run:
	./scripts/run.sh

test:
	./scripts/test.sh

build:
	./scripts/install-deps.sh
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $$(nproc)

bench: build
	./scripts/bench.sh

clean:
	rm -rf build build-asan build-fuzz
