#!/usr/bin/env bash
# Configures and builds into the given folder (default build/). Extra arguments go to cmake,
# e.g. scripts/build.sh build-tsan -DQEN_SANITIZE=thread. QEN_TARGETS names the targets to
# build (all when unset), e.g. QEN_TARGETS="qentool qensim" scripts/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
targets=()
for target in ${QEN_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
