#!/usr/bin/env bash
# The AppStream metainfo passes the validator in its strict mode, which fails
# on every error, warning and info; only pedantic hints are allowed. No network:
# the screenshot and homepage addresses are not fetched.
# Usage: metainfo_test.sh METAINFO_FILE
set -uo pipefail
command -v appstreamcli >/dev/null || { echo "skipped: appstreamcli is not installed"; exit 77; }
appstreamcli validate --no-net --strict --explain "$1"
