#!/usr/bin/env bash
# scripts/check-wording.sh on small trees of its own: a clean tree full of words that only look
# alike passes, and each kind of citation (in a comment, a test name, a file name, a commit
# message) fails on its own, naming where it stands; a harmless line that only looks like one
# passes; a grep that fails makes the check fail instead of passing for clean. The citations are
# put together at run time so that this file passes the check itself.
set -euo pipefail
check="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-wording.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

P="Par""t"          # the capitalised word
S="spe""c"
SC="Spe""c"         # the same, capitalised, as in a test's name
SEC="sec""tion"
SIGN="§"
PIECE="pie""ce-01"
OVERVIEW="over""view.md"
commit() { git -C "$1" add -A && git -C "$1" -c user.name=t -c user.email=t@example.com commit -q -m "$2"; }

# The clean tree, with one more line (path, text) when given; a repository only with --git (the
# check reads a plain folder's files the same way, and git costs a few processes per case).
make_tree() {  # make_tree [--git] <dir> [<file> <line>]
  local git=0
  if [ "$1" = --git ]; then git=1; shift; fi
  local dir="$1"
  mkdir -p "$dir/net" "$dir/tests"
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
  if [ "$git" -eq 1 ]; then
    git -C "$dir" init -q
    commit "$dir" "Packets are cut into parts under one message id"
  fi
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

make_tree --git "$work/clean"
expect pass "clean tree" "$work/clean"
make_tree --git "$work/gitbad" net/a.cpp "// See ${P} 4.105 for the limits."
expect fail "a tracked file" "$work/gitbad" "net/a.cpp:"

# One line more in an otherwise clean tree, each on its own: a citation fails and the report
# names its file; a harmless line that looks like one passes.
n=0
while IFS='|' read -r want name file line; do
  n=$((n + 1))
  make_tree "$work/case$n" "$file" "$line"
  if [ "$want" = fail ]; then
    expect fail "$name" "$work/case$n" "$file:"
  else
    expect pass "$name" "$work/case$n"
  fi
done <<EOF
fail|section number|net/a.cpp|// See ${P} 4.105 for the limits.
fail|documents' piece|net/b.h|// as ${PIECE} has it
fail|documents' overview|docs/c.md|Read ${OVERVIEW} first.
fail|the whole document|net/d.cpp|// Required by the ${S}ification.
fail|the document, short|net/e.cpp|// Matches the ${S} here.
fail|by the document|net/f.cpp|// Ten seats per ${S}.
fail|a section's say-so|station/g.h|// and by any window whose ${P} calls for it
fail|a section's say-so, plural|station/h.h|// in the order the ${P}s give
fail|as a section has it|station/i.h|// kept as its ${P} says
fail|a test named after it|tests/test_j.cpp|TEST(Grid, DoubleClickAsIts${P}Says) {}
fail|a test named after a section number|tests/test_k.cpp|TEST(Grid, ${P}5_103DoubleClick) {}
fail|a test group named after a part|tests/test_l.cpp|TEST(${P}5, DoubleClick) {}
fail|a test group named after the document|tests/test_m.cpp|TEST(${SC}, DoubleClick) {}
fail|a test named as the document has it|tests/test_n.cpp|TEST(Grid, DoubleClickAs${SC}ified) {}
fail|a part without a section|station/o.h|// Rounded per ${P} 5.
fail|a section in other words|station/p.h|// see ${SEC} 5.103 for the limits
fail|a section by its sign|station/q.h|// Cut at 50 bytes (${SIGN}5.103).
fail|a source named after the document|tests/CMakeLists.txt|add_executable(t ${SC}Test.cpp)
pass|a packet's part that names its index|net/r.h|// The ${P} names the index of the packet in its message.
pass|a packet's part counted|net/s.h|// ${P} 2 of 3 waits for the rest.
EOF

make_tree "$work/name" "tests/${S}_login.cpp" "int x;"
expect fail "a file named after the documents" "$work/name" "tests/${S}_login.cpp"
make_tree "$work/camelname" "tests/${SC}Test.cpp" "int x;"
expect fail "a file named after the documents, in CamelCase" "$work/camelname" "tests/${SC}Test.cpp"

# A grep that cannot search (one built without Perl patterns, a file it cannot read) is an
# error of the check, never a clean tree: here a grep that refuses -P.
mkdir -p "$work/bin"
cat >"$work/bin/grep" <<EOF
#!/usr/bin/env bash
for a in "\$@"; do
  if [ "\$a" = -P ]; then echo "grep: -P supports only unibyte and UTF-8 locales" >&2; exit 2; fi
done
exec $(command -v grep) "\$@"
EOF
chmod +x "$work/bin/grep"
make_tree --git "$work/nogrep"
PATH="$work/bin:$PATH" expect fail "a grep that fails" "$work/nogrep" "-P supports only"

make_tree --git "$work/msg"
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
