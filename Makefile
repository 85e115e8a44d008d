# The two commands of the README:
#   make run   - builds the program and runs it on the shipped sample file
#   make test  - builds everything and runs the whole test suite
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all run test deps deps-test build build-tests python bench fuzz faults clean

all: build

deps:
	@bash tools/install-deps.sh build

deps-test:
	@bash tools/install-deps.sh test

build: deps
	cmake -S . -B $(BUILD) -DQUILVEN_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target quilven

# The Python module into $(BUILD)/python: PYTHONPATH=$(BUILD)/python python3
python: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target python

run: build
	./$(BUILD)/quilven samples/letter.txt /T /E

build-tests: deps-test
	cmake -S . -B $(BUILD) -DQUILVEN_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

test: build-tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench:
	@bash tools/install-deps.sh bench
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	bash bench/run.sh $(BUILD)
	bash bench/utf8.sh $(BUILD)
	bash bench/where.sh $(BUILD)
	bash bench/manyfiles.sh $(BUILD)
	bash bench/check.sh $(BUILD)
	bash bench/treewalk.sh $(BUILD)
	if [ -e $(BUILD)/python/quilven/__init__.py ]; then /usr/bin/python3 bench/python.py $(BUILD); fi

# A long fuzz run: every target for FUZZ_SECONDS seconds.
FUZZ_SECONDS ?= 600
fuzz: deps-test
	bash tools/fuzz.sh seconds $(FUZZ_SECONDS)

# The whole fault sweep: every call of every I/O function made to fail in
# turn; the table of outcomes lands in $(BUILD)/fault-table.txt.
faults: build-tests
	rm -f $(BUILD)/fault-table.txt
	cd $(BUILD) && QUILVEN_FAULT_SWEEP=full QUILVEN_FAULT_TABLE=$(abspath $(BUILD))/fault-table.txt \
	  ctest -R 'FaultSweep|PagerFaults' --output-on-failure -j $(JOBS)
	sort -o $(BUILD)/fault-table.txt $(BUILD)/fault-table.txt
	@echo "Table of outcomes: $(BUILD)/fault-table.txt"

# Installing: PREFIX (default /usr/local) and DESTDIR as usual.
.PHONY: install install-built uninstall package deps-package
PREFIX ?= /usr/local
DESTDIR ?=
INSTALLED = bin/quilven share/quilven/quilven.HLP share/man/man1/quilven.1.gz

# The program, and the Python module where it is built.
install: deps
	cmake -S . -B $(BUILD) -DQUILVEN_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target installable
	@$(MAKE) --no-print-directory install-built

# Installs what $(BUILD) holds, without building it first.
install-built:
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	rm -f $(addprefix "$(DESTDIR)$(PREFIX)"/,$(INSTALLED))
	rm -rf "$(DESTDIR)$(PREFIX)"/lib/python3.*/dist-packages/quilven
	@if [ -d "$(DESTDIR)$(PREFIX)/share/quilven" ]; then \
	  rmdir --ignore-fail-on-non-empty "$(DESTDIR)$(PREFIX)/share/quilven"; fi

deps-package:
	@bash tools/install-deps.sh package

# The Debian package, in $(BUILD)/: the same files under /usr.
package: deps-package build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
