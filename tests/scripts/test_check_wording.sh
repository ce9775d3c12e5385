#!/usr/bin/env bash
# scripts/check-wording.sh on small trees of its own: a clean tree full of words that only look
# alike passes, and each kind of citation (in a comment, a test name, a file name, a commit
# message) fails on its own, naming where it stands. The citations are put together at run time
# so that this file passes the check itself.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-wording.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

P="Par""t"          # the capitalised word
S="spe""c"
commit() { git -C "$1" add -A && git -C "$1" -c user.name=t -c user.email=t@example.com commit -q -m "$2"; }

# A repository holding the clean tree, with one more file (path, line) when given.
make_tree() {  # make_tree <dir> [<file> <line>]
  local dir="$1"
  mkdir -p "$dir/net" "$dir/tests"
  git -C "$dir" init -q
  cat >"$dir/net/packet.h" <<EOF
// Long texts are cut into parts; every part is compressed by itself and the ${P} index says
// which part of the message it is. Part of the cost of a login is the inflating.
bool CompressData(uint16_t Command, std::string_view ${P}, std::string& Out);
void Clear() { ${P}s.clear(); }  // inspect the spectrum of special cases
// The ${P}Count field, and three parts 1.5 times as long.
EOF
  printf 'TEST(Split, LongTextGoesIn%ssUnderOneId) {}\n' "$P" >"$dir/tests/test_split.cpp"
  printf 'a %sial inspector\n' "$S" >"$dir/README.md"
  if [ "$#" -eq 3 ]; then
    mkdir -p "$(dirname "$dir/$2")"
    printf '%s\n' "$3" >>"$dir/$2"
  fi
  commit "$dir" "Packets are cut into parts under one message id"
}

expect() {  # expect <pass|fail> <case name> <dir> [text the report must hold]
  local out rc=0
  out=$(bash "$check" "$3" 2>&1) || rc=$?
  if { [ "$1" = pass ] && [ "$rc" -ne 0 ]; } || { [ "$1" = fail ] && [ "$rc" -eq 0 ]; }; then
    echo "FAIL: $2: expected $1, exit $rc"
    printf '%s\n' "$out"
    failures=$((failures + 1))
  elif [ -n "${4:-}" ] && ! grep -q -F -- "$4" <<<"$out"; then
    echo "FAIL: $2: the report does not name $4"
    printf '%s\n' "$out"
    failures=$((failures + 1))
  else
    echo "ok: $2"
  fi
}

make_tree "$work/clean"
expect pass "clean tree" "$work/clean"

# One bad line in an otherwise clean tree, each on its own.
n=0
while IFS='|' read -r name file line; do
  n=$((n + 1))
  make_tree "$work/bad$n" "$file" "$line"
  expect fail "$name" "$work/bad$n" "$file:"
done <<EOF
section number|net/a.cpp|// See ${P} 4.105 for the limits.
documents' piece|net/b.h|// as piece-01 has it
documents' overview|docs/c.md|Read overview.md first.
the whole document|net/d.cpp|// Required by the ${S}ification.
the document, short|net/e.cpp|// Matches the ${S} here.
by the document|net/f.cpp|// Ten seats per ${S}.
a section's say-so|station/g.h|// and by any window whose ${P} calls for it
a section's say-so, plural|station/h.h|// in the order the ${P}s give
as a section has it|station/i.h|// kept as its ${P} says
a test named after it|tests/test_j.cpp|TEST(Grid, DoubleClickAsIts${P}Says) {}
EOF

mkdir -p "$work/name"
make_tree "$work/name" "tests/${S}_login.cpp" "int x;"
expect fail "a file named after the documents" "$work/name" "tests/${S}_login.cpp"

make_tree "$work/msg"
echo "int y;" >"$work/msg/net/k.cpp"
commit "$work/msg" "Login limits as the ${S} says"
expect fail "a commit message" "$work/msg" "commit "
git -C "$work/msg" rev-parse HEAD >"$work/msg-hash"
mkdir -p "$work/msg/.ci"
{ echo "# reviewed"; cat "$work/msg-hash"; } >"$work/msg/.ci/wording-allowed-commits"
commit "$work/msg" "List a reviewed commit"
expect pass "a listed commit message" "$work/msg"

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
