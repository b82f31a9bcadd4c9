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

BENCHES = codec_bench session_bench demo_session_bench host_bench ble_transport_bench \
	usb_e2e_bench euclidean_stream_bench theremin_tracker_bench shaker_stream_bench \
	sketch_life_stream_bench life_bench
IDLE_SECONDS ?= 10

# Every benchmark, then the idle costs: the view model's requests on the simulated module, and
# the running application's share of a core at the chooser and connected (goal: at most 1 %).
bench: deps
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench --target $(BENCHES) demo_idle_bench app_idle_bench \
		model_view_bench
	@set -e; for b in $(BENCHES); do echo "== $$b"; build/bench/bin/$$b; done
	@echo "== demo_idle_bench"; build/bench/bin/demo_idle_bench $(IDLE_SECONDS)
	@echo "== app_idle_bench"
	@xvfb-run -a -s '-screen 0 1280x800x24 +extension GLX' build/bench/bin/app_idle_bench \
		$(IDLE_SECONDS)
	@echo "== model_view_bench"
	@xvfb-run -a -s '-screen 0 1280x800x24 +extension GLX' \
		build/bench/bin/model_view_bench

format:
	@find src tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i
