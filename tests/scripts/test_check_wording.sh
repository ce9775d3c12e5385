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
PL="par""t"         # the same in lower case
PU="PAR""T"         # and in capitals
S="spe""c"
SC="Spe""c"         # the same, capitalised, as in a test's name
SEC="sec""tion"
SE="Se""c"          # short, capitalised
CH="chap""ter"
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

# Each line of the table in a file of its own in a clean tree: a citation fails and the report
# names its file; a harmless line that looks like one passes. A check is a handful of processes,
# so the lines share a few trees: every harmless line in one tree, which must pass, and the
# citations in trees of at most twelve, each of whose reports must name every one of its files
# (the check reads line by line, so a file named is a line caught by itself).
names=() files=() lines=() wants=()
while IFS='|' read -r want name file line; do
  wants+=("$want") names+=("$name") files+=("$file") lines+=("$line")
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
fail|a test named after a part|tests/test_l2.cpp|TEST(Grid, ${P}5DoubleClick) {}
pass|a test of a packet's first part|tests/test_l3.cpp|TEST(Split, ${P}0ComesFirst) {}
fail|a test group named after the document|tests/test_m.cpp|TEST(${SC}, DoubleClick) {}
fail|a test named as the document has it|tests/test_n.cpp|TEST(Grid, DoubleClickAs${SC}ified) {}
fail|a part without a section|station/o.h|// Rounded per ${P} 5.
fail|a section in other words|station/p.h|// see ${SEC} 5.103 for the limits
fail|a section by its sign|station/q.h|// Cut at 50 bytes (${SIGN}5.103).
fail|a source named after the document|tests/CMakeLists.txt|add_executable(t ${SC}Test.cpp)
fail|a section in lower case|station/t1.h|// see ${PL} 2.103 for the limits
fail|a section in capitals|station/t2.h|// ${PU} 2.103 holds here
fail|a section with a hyphen|station/t3.h|// Cut at 50 bytes (${P}-5.103).
fail|a section with a number sign|station/t4.h|// Cut at 50 bytes (${P} #5.103).
fail|a section, short|station/t5.h|// Cut at 50 bytes, ${SE}. 5.103.
fail|a section as a chapter|station/t6.h|// Cut at 50 bytes as in ${CH} 5.103.
fail|a section of the document, short|station/t7.h|// Cut at 50 bytes as ${S} 5.103 has it.
fail|a section by its sign, spaced|station/t8.h|// Cut at 50 bytes (${SIGN} 5.103).
fail|two sections|station/t9.h|// Both lists as ${PL}s 2.103 and 5.104 have them.
fail|as the document has it, clipped|station/u1.h|// Rounded as ${S}'d.
fail|per the document|station/u2.h|// Rounded per the ${S}.
fail|a part as a number word|station/u3.h|// Rounded as in ${P} Five.
fail|a test named after a section, snake case|tests/test_u4.cpp|TEST(Grid, DoubleClick_${PL}5_103) {}
fail|a test named after a section, short|tests/test_u5.cpp|TEST(Grid, ${SE}5_103DoubleClick) {}
fail|a test named after a part as a number word|tests/test_u6.cpp|TEST(Grid, DoubleClickPer${P}Five) {}
fail|a test named after a section, then words|tests/test_u7.cpp|TEST(Grid, ${P}2_103_DoubleClick) {}
fail|a test named after the document's section|tests/test_u8.cpp|TEST(Grid, ${SC}5103) {}
fail|a test named after the document's section, in lower case|tests/test_u9.cpp|TEST(Grid, double_click_${S}_5_103) {}
pass|a packet's part that names its index|net/r.h|// The ${P} names the index of the packet in its message.
pass|a packet's part counted|net/s.h|// ${P} 2 of 3 waits for the rest.
pass|a packet's part counted in words|net/s1.h|// ${PL} two of three waits for the rest.
pass|a property's description of the toolkit|station/v1.cpp|GParam${SC}* p${S} = g_object_class_find_property(klass, "volume");
pass|a time's zone of the toolkit|station/v2.cpp|dt.setTime${SC}(Qt::LocalTime);
pass|a name that ends in the word|station/v3.h|struct TFile${SC} {};
pass|the parts of a packet|net/v4.cpp|int ${P}0, ${P}1;  // the two parts of a packet
pass|another standard's section|protocol/v5.cpp|// The stream header of RFC 1950 ${SEC} 2.2.
pass|another standard's section by its sign|base/v6.cpp|// Only async-signal-safe calls here (POSIX.1-2017 ${SIGN}2.4.3).
EOF

# check_group <pass|fail> <dir> <index...>: the table's lines of those indexes in one clean tree.
check_group() {
  local want="$1" dir="$2" out rc=0 i
  shift 2
  make_tree "$dir"
  for i in "$@"; do
    mkdir -p "$(dirname "$dir/${files[$i]}")"
    printf '%s\n' "${lines[$i]}" >>"$dir/${files[$i]}"
  done
  out=$(bash "$check" "$dir" 2>&1) || rc=$?
  for i in "$@"; do
    if [ "$want" = fail ] && { [ "$rc" -eq 0 ] || ! grep -q -F -- "${files[$i]}:" <<<"$out"; }; then
      echo "FAIL: ${names[$i]}: expected fail (exit $rc), the report does not name ${files[$i]}"
      failures=$((failures + 1))
    elif [ "$want" = pass ] && [ "$rc" -ne 0 ] && grep -q -F -- "${files[$i]}:" <<<"$out"; then
      echo "FAIL: ${names[$i]}: expected pass, the report names ${files[$i]}"
      failures=$((failures + 1))
    else
      echo "ok: ${names[$i]}"
    fi
  done
  if [ "$want" = pass ] && [ "$rc" -ne 0 ]; then
    echo "FAIL: the harmless lines: expected pass, exit $rc"
    printf '%s\n' "$out"
    failures=$((failures + 1))
  fi
}
harmless=() group=()
for i in "${!wants[@]}"; do
  if [ "${wants[$i]}" = pass ]; then
    harmless+=("$i")
  else
    group+=("$i")
    if [ "${#group[@]}" -eq 12 ]; then
      check_group fail "$work/cited$i" "${group[@]}"
      group=()
    fi
  fi
done
[ "${#group[@]}" -eq 0 ] || check_group fail "$work/cited-last" "${group[@]}"
check_group pass "$work/harmless" "${harmless[@]}"

make_tree "$work/name" "tests/${S}_login.cpp" "int x;"
expect fail "a file named after the documents" "$work/name" "tests/${S}_login.cpp"
make_tree "$work/camelname" "tests/${SC}Test.cpp" "int x;"
expect fail "a file named after the documents, in CamelCase" "$work/camelname" "tests/${SC}Test.cpp"
make_tree "$work/sectionname" "tests/${SE}5_103_grid.cpp" "int x;"
expect fail "a file named after a section" "$work/sectionname" "tests/${SE}5_103_grid.cpp"
make_tree "$work/toolkitname" "station/TFile${SC}.h" "int x;"
expect pass "a file named after a name that ends in the word" "$work/toolkitname"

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
