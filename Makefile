# The project's two entry points. Each installs what is missing, configures,
# builds and runs.

JOBS ?= $(shell nproc)
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
CMAKE_FLAGS ?= -G Ninja

# The demo's platform prefix: VEYRA_PREFIX, else the platform's own default
# (an absolute XDG_DATA_HOME, else ~/.local/share, then veyra/prefix).
DEMO_PREFIX := $(or $(VEYRA_PREFIX),$(if $(filter /%,$(XDG_DATA_HOME)),$(XDG_DATA_HOME),$(HOME)/.local/share)/veyra/prefix)
DEMO_OUT ?= out

.PHONY: demo test deps build build-sanitize clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVEYRA_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

# The main job: the transform installed and registered in the platform prefix,
# 300 frames of the built-in scene streamed through it as 1280x720 MJPG with the
# overlay on. cmake --install puts the modules in the prefix's install folder
# and the host programs it also installs below the build folder.
demo: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVEYRA_PREFIX="$(DEMO_PREFIX)"
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cmake --install $(BUILD_DIR) --prefix "$(abspath $(BUILD_DIR))/host"
	VEYRA_PREFIX="$(DEMO_PREFIX)" $(BUILD_DIR)/tools/regsvr/veyra-regsvr /s \
		'C:\Program Files\Tavrel\Veyra\Veyra.dll'
	mkdir -p $(DEMO_OUT)
	VEYRA_PREFIX="$(DEMO_PREFIX)" $(BUILD_DIR)/tools/frameserver/veyra-frameserver \
		--overlay --format mjpg --size 1280x720 --frames 300 \
		--output $(DEMO_OUT)/demo.mjpg --snapshot $(DEMO_OUT)/demo.png
	@echo "Output frames (300 JPEGs back to back): $(abspath $(DEMO_OUT))/demo.mjpg"
	@echo "Snapshot of the last frame: $(abspath $(DEMO_OUT))/demo.png"
	@echo "Platform prefix: $(DEMO_PREFIX)"
	@echo "Control client (while a transform runs): $(abspath $(BUILD_DIR))/host/bin/veyra-ctl status"

# Every test: the suite as built, then the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer.
test: build build-sanitize
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
