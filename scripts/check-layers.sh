#!/bin/bash
# Lists every include of src/ that goes from a lower folder to a higher one; fails when there is any.
# The order, bottom first, is the one the README's layout describes.
cd "$(dirname "$0")/.."
layers="common report names journal persistence templates help widgets card shell printing parameters exchange app"
grep -rn '#include "[a-z]*/' src | awk -v layers="$layers" '
BEGIN { n = split(layers, order, " "); for (i = 1; i <= n; ++i) rank[order[i]] = i }
{
    split($0, path, "/"); from = path[2]
    match($0, /#include "[a-z]+\//); to = substr($0, RSTART + 10, RLENGTH - 11)
    if (from == to) next
    if (!(from in rank) || !(to in rank)) { print "not in the layer order: " $0; bad++; next }
    if (rank[to] > rank[from]) { print "upward: " $0; bad++ }
}
END { exit bad > 0 }'
