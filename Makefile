# Two entry points for a fresh Debian 12 machine: `make run` and `make test`.
# Both install whatever Debian packages are missing first (as root, or through sudo).

BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# Needed to build and start the program.
RUN_PACKAGES := cmake make g++ pkg-config qt6-base-dev libgl-dev poppler-utils \
                qt6-tools-dev qt6-l10n-tools qt6-translations-l10n \
                libpoppler-qt6-dev libqpdf-dev libseccomp-dev fonts-liberation
# Needed on top of those to build fixtures, package and test.
TEST_PACKAGES := $(RUN_PACKAGES) qt6-l10n-tools qpdf ghostscript dpkg-dev file desktop-file-utils python3 \
                 man-db lintian appstream bash-completion dbus-daemon

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test build build-asan deps-run deps-test clean format

define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
endef

deps-run:
	$(call install_missing,$(RUN_PACKAGES))

deps-test:
	$(call install_missing,$(TEST_PACKAGES))

build: deps-run
	cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build -j $(JOBS)

build-asan: deps-test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)

run: build
	./build/orvane

test: deps-test build build-asan
	cd build && ctest --output-on-failure -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan
