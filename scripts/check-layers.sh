#!/bin/bash
# Lists every include of src/ that goes from a lower folder to a higher one; fails when there is any.
# The order, bottom first, is the one the README's layout describes; inside src/report the stages
# have an order of their own (src/report/README.md).
cd "$(dirname "$0")/.."
upward() { # $1: the layer order, $2: the path prefix of a folder's name in both includer and include
  awk -v layers="$1" -v prefix="$2" '
  BEGIN { n = split(layers, order, " "); for (i = 1; i <= n; ++i) rank[order[i]] = i }
  {
      file = substr($0, 1, index($0, ":") - 1)
      if (substr(file, 1, length(prefix)) != prefix) next
      rest = substr(file, length(prefix) + 1); from = substr(rest, 1, index(rest, "/") - 1)
      include = "#include \"" substr(prefix, 5)   # src/report/ -> #include "report/
      if (!match($0, include "[a-z]+/")) next
      to = substr($0, RSTART + length(include), RLENGTH - length(include) - 1)
      if (from == to) next
      if (!(from in rank) || !(to in rank)) { print "not in the layer order: " $0; bad++; next }
      if (rank[to] > rank[from]) { print "upward: " $0; bad++ }
  }
  END { exit bad > 0 }'
}
status=0
grep -rn '#include "[a-z]*/' src | upward "common report names journal persistence templates help widgets card shell printing parameters exchange ledger app" "src/" || status=1
grep -rn '#include "report/[a-z]*/' src/report | upward "model expression render engine preview designer tool" "src/report/" || status=1
exit $status
