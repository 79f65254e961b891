#!/bin/bash
# Runs one libFuzzer target for a number of seconds, building build-fuzz/ (clang, the fuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer) when needed:
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options]
# TARGET: fr3, expression, script, ini, template or csv. The seeds come from the project's
# blanks, templates and ini files, fuzz/seeds/TARGET, the shapes fuzz/shapes.sh writes and
# ../shared/fr3-samples when present;
# what the fuzzer learns stays in build-fuzz/corpus/TARGET, a finding in build-fuzz/findings/.
set -e
cd "$(dirname "$0")/.."
root=$PWD
targets="fr3 expression script ini template csv"
target=$1
seconds=${2:-60}
if [ -z "$target" ] || ! [[ " $targets " == *" $target "* ]] || ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options]; TARGET one of: $targets" >&2
  exit 2
fi
shift 2 || shift $#

./scripts/setup.sh
if [ ! -f build-fuzz/CMakeCache.txt ]; then
  cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz -j2 --target "fuzz_$target"

samples="$root/../shared/fr3-samples"
seeds=build-fuzz/seeds/$target
corpus=build-fuzz/corpus/$target
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus" build-fuzz/findings
[ -d "fuzz/seeds/$target" ] && cp fuzz/seeds/"$target"/* "$seeds"/

# Report templates of the project and of the samples, one path a line.
templates() {
  find data/Blanks tests -name '*.fr3' -print
  [ -d "$samples" ] && find "$samples" -iname '*.fr3' -print
  return 0
}
# The XML entities the writer uses, back to characters.
unxml() {
  sed -e 's/&#13;/\r/g' -e 's/&#10;/\n/g' -e 's/&#9;/\t/g' -e 's/&quot;/"/g' -e "s/&#39;/'/g" -e "s/&apos;/'/g" \
      -e 's/&lt;/</g' -e 's/&gt;/>/g' -e 's/&amp;/\&/g'
}

n=0
case $target in
  fr3)
    templates | while IFS= read -r f; do n=$((n + 1)); cp "$f" "$seeds/template-$n.fr3"; done
    fuzz/shapes.sh fr3 "$seeds" ;;
  script)
    fuzz/shapes.sh script "$seeds"
    templates | while IFS= read -r f; do
      n=$((n + 1))
      grep -o 'ScriptText.Text="[^"]*"' "$f" | head -1 | sed -e 's/^ScriptText.Text="//' -e 's/"$//' | unxml \
        > "$seeds/script-$n.pas" || true
    done ;;
  expression)
    templates | while IFS= read -r f; do
      grep -o ' Text="[^"]*"' "$f" | unxml | grep -o '\[[^]]*\]' | sed -e 's/^\[//' -e 's/\]$//'
    done | sort -u | head -2000 | while IFS= read -r e; do
      n=$((n + 1)); printf '%s' "$e" > "$seeds/expression-$n.txt"
    done ;;
  ini)
    cp data/sql.ini "$seeds/"
    [ -f build/app/lumo.ini ] && cp build/app/lumo.ini "$seeds/" ;;
  template)
    cp data/Templates/*.json "$seeds/" ;;
  csv) ;;
esac
find "$seeds" -empty -delete

# Targets that read and write files do it in memory: a disk's flushes would set the pace.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
exec build-fuzz/fuzz/"fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
  -artifact_prefix="build-fuzz/findings/$target-" "$@" "$corpus" "$seeds"
