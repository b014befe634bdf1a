.PHONY: run test build bench clean

run:
	./scripts/run.sh

test:
	./scripts/test.sh

# Everything the tree builds: the program, the tests and the benchmarks.
build:
	./scripts/build.sh test

bench: build
	./scripts/bench.sh

clean:
	rm -rf build build-asan build-fuzz
