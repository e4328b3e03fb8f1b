# The two user commands. Both install what they need first.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps test-deps format check-format

run: deps build
	./$(BUILD_DIR)/harrowmere

test: test-deps build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

build:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Applies the house format (.clang-format) to every C++ source; check-format
# only reports the lines that differ from it, and fails if there are any.
format:
	scripts/install-deps format
	git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format -i

check-format:
	scripts/install-deps format
	git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror

deps:
	scripts/install-deps

test-deps:
	scripts/install-deps test
