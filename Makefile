# The project's two entry points. Each installs what is missing, configures,
# builds and runs.

JOBS ?= $(shell nproc)
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
TSAN_DIR ?= build-tsan
CMAKE_FLAGS ?= -G Ninja

# The demo's platform prefix: VEYRA_PREFIX, else the platform's own default
# (an absolute XDG_DATA_HOME, else ~/.local/share, then veyra/prefix).
DEMO_PREFIX := $(or $(VEYRA_PREFIX),$(if $(filter /%,$(XDG_DATA_HOME)),$(XDG_DATA_HOME),$(HOME)/.local/share)/veyra/prefix)
DEMO_OUT ?= out

.PHONY: demo test deps build build-sanitize build-tsan clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVEYRA_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

# Only the test programs of the ThreadSanitizer run (labelled tsan).
build-tsan: deps
	cmake -S . -B $(TSAN_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVEYRA_SANITIZE_THREAD=ON
	cmake --build $(TSAN_DIR) -j $(JOBS) --target tsan-tests

# The main job: the transform installed and registered in the platform prefix,
# 300 frames of the built-in scene streamed through it as 1280x720 MJPG with the
# overlay on. cmake --install puts the modules in the install folder of the
# prefix VEYRA_PREFIX names, and the host tools below the build folder.
demo: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)
	VEYRA_PREFIX="$(DEMO_PREFIX)" cmake --install $(BUILD_DIR)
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

# The suites of make test: a name, its build folder and its configuration, and
# for the ThreadSanitizer run the one target it builds and the label it runs. Each
# is built and run even when one before it failed; the report is a line for
# each failure and the totals of each suite, and the whole output goes to
# TEST_LOG, which its last line names.
TEST_SUITES := \
	"tests|$(BUILD_DIR)|-DCMAKE_BUILD_TYPE=RelWithDebInfo" \
	"sanitizer tests|$(SANITIZE_DIR)|-DCMAKE_BUILD_TYPE=Debug -DVEYRA_SANITIZE=ON" \
	"thread sanitizer tests|$(TSAN_DIR)|-DCMAKE_BUILD_TYPE=Debug -DVEYRA_SANITIZE_THREAD=ON|tsan-tests|-L tsan"
TEST_LOG ?= $(BUILD_DIR)/make-test.log

# Every test: the suite as built, then the same suite under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the tests labelled tsan under
# ThreadSanitizer.
test: deps
	@CMAKE_FLAGS="$(CMAKE_FLAGS)" bash scripts/run-tests.sh "$(TEST_LOG)" $(JOBS) $(TEST_SUITES)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR)
