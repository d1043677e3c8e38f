# SPDX-License-Identifier: MIT
# Sourced by the end-to-end scripts: counts checks and prints each one that fails.

# The scripts compare kazoemi-cli's messages, and the C library's reasons in them, in English,
# whatever the locale of whoever runs them (messages_test.sh sets its own).
export LC_ALL=C.UTF-8
unset LANGUAGE
failures=0
passes=0

check() {  # name, condition result (0 = ok)
  if [ "$2" -eq 0 ]; then
    passes=$((passes + 1))
  else
    echo "FAIL: $1"
    failures=$((failures + 1))
  fi
}

# The closing line ("N passed, N failed"), and the script's exit status.
finish() {  # label
  echo "$1: $passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
