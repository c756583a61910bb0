#!/usr/bin/env bash
# Builds the address+undefined and the thread sanitizer variants and runs the tests on them.
#   scripts/sanitizers.sh            both
#   scripts/sanitizers.sh thread     one of them
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
kinds=("${@:-address thread}")
for kind in ${kinds[@]}; do
  dir="build-${kind}"
  labels="unit|integration|gui"
  skip="^$"
  targets="unit_tests integration_tests gui_tests qentool qensim"
  # Qt's own libraries are not built for ThreadSanitizer, and their threads look racy to
  # it: the engine runs under it (unit and integration tests), the Qt view does not (the
  # GUI tests, and the quit trials, which start the whole program with its window).
  if [ "$kind" = thread ]; then
    labels="unit|integration" skip="QuitTrials" targets="unit_tests integration_tests qentool qensim"
  fi
  QEN_TARGETS="$targets" ./scripts/build.sh "$dir" -DQEN_SANITIZE="$kind" -DCMAKE_BUILD_TYPE=Debug
  (cd "$dir" && QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1" \
     ctest --output-on-failure --timeout 600 -L "$labels" -E "$skip")
done
