# The two set-up commands: `make run` starts the application, `make test` runs the whole suite.
.PHONY: run test deps fuzz bench format

FUZZ_SECONDS ?= 60

deps:
	@tools/install-deps

run: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display found. Run it headless with:"; \
		echo "  xvfb-run -a -s '-screen 0 1280x800x24' build/release/bin/vesk-control"; \
	else \
		build/release/bin/vesk-control; \
	fi

test: deps
	@cmake --preset dev >/dev/null
	@cmake --build --preset dev
	@cmake --build --preset dev --target all_qmllint
	@xvfb-run -a -s '-screen 0 1280x800x24 +extension GLX' ctest --preset dev

fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@tools/run-fuzzers $(FUZZ_SECONDS)

bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench --target codec_bench
	@build/bench/bin/codec_bench

format:
	@find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i
