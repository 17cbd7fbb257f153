#!/usr/bin/env bash
# Builds the libFuzzer target for the chat filter, the lower-casing and the
# boss catalogue with clang (AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs it for a bounded time (FUZZ_SECONDS, 30 by default). Fails on any
# crash, sanitizer report or disagreement with ICU.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${FUZZ_SECONDS:-30}
out=build/fuzz
mkdir -p "$out/corpus" "$out/seeds"
clang++ -std=c++20 -O1 -g -ffp-contract=off -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Wall -Wextra -Werror \
  -Icommon/include -Iquorvane-core/include -Iquorvane-core/src -Iquorvane-core/tests \
  fuzz/chat_filter_fuzz.cpp quorvane-core/src/*.cpp \
  -licuuc -o "$out/chat_filter_fuzz"

# A few seeds so the run starts from the interesting spots.
i=0
for seed in 'Vendo XRAY barato' $'\u212Aillaura' $'K\u0130LLAURA' $'\u039F\u0394\u039F\u03A3 \u0391\u03A3\u0301\u0392' \
            'Dragon_Ancestral' $'\u212Araken' $'\u00A7cHaCkS\u00A7r' 'xray'$'\xff'; do
  printf '%s' "$seed" > "$out/seeds/seed$((i++))"
done
"$out/chat_filter_fuzz" -max_total_time="$seconds" -max_len=2048 -timeout=10 -print_final_stats=1 \
  "$out/corpus" "$out/seeds" 2>&1 | tail -15
exit "${PIPESTATUS[0]}"
