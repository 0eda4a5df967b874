# The two set-up commands: `make run` and `make test`. Everything else is a step they share.
SHELL := /bin/bash
OUT   ?= out

.PHONY: run test deps bundle native package clean

deps:
	@scripts/install-deps.sh

# The interface bundle goes to build/, which the host embeds, so it is built first.
bundle: deps
	@scripts/build-bundle.sh

native: bundle
	@scripts/build-native.sh $(OUT)

run: native
	@scripts/run.sh $(OUT)

# The suites build the bundle and the native tree themselves, so that those needing neither run beside.
test: deps
	@scripts/test-all.sh $(OUT)

# The Debian packages talvo and talvo-local-services, into $(OUT)/package/.
package: bundle
	@scripts/build-package.sh $(OUT)

clean:
	rm -rf $(OUT) build
