#!/usr/bin/env bash
# Fails when the tree cites the design documents it was written from instead of saying why: a
# numbered place in them (in prose after any of the words or signs that point at one, inside a
# test's or a function's name, or as a number word after the capitalised word), the documents'
# file names, a bare reference to "the" document, or a phrase that leans on a section's say-so
# (the patterns below), in any tracked file (comments, test names, docs), in a file's path, or in
# a commit message. Their places are numbered as a number, a dot and three digits, so a standard's
# own section ("RFC 1950 section 2.2", "POSIX.1-2017 §2.4.3") passes. Packet parts ("the Part
# names the index", "Part 2 of 3"), the `Part` variables of the protocol code (Part0, Part1) and
# names such as TFileSpec, setTimeSpec or GParamSpec, and words such as "inspect" or "special"
# pass: the capitalised phrases are matched with their capital letters and as whole words.
# A search that fails (a grep without Perl patterns, a file it cannot read) fails the check: a
# tree that could not be read is not clean.
# Usage: scripts/check-wording.sh [work tree, default: this repository]
# A commit message cannot be changed once it is on the main line: a reviewed one that still
# trips the check is listed, one hash a line, in .ci/wording-allowed-commits.
set -euo pipefail
top="${1:-$(dirname "$0")/..}"
cd "$top"

# Each pattern holds a bracket inside its key word, so this file does not match itself.
# The words that point at a numbered place, and such a place: a number, a dot and three digits
# (one of the documents' Parts), not the shorter numbers of other standards' sections.
where='par[t]s?|se[c](?:t|tion)?s?|cha[p](?:ter)?s?|spe[c]s?'
place='[0-9]+\.[0-9]{3}(?![0-9])'
numbers='One|Two|Three|Four|Five|Six|Seven|Eight|Nine|Ten'
# Matched without regard to case:
loose='piec[e]-?0[0-9]|overvie[w]\.md|specificatio[n]|\b(th[e]|pe[r]|thi[s]|tha[t]|it[s]|ou[r])[ -]spe[c]s?\b'
loose+='|\bspe[c]s? (says|said|calls|asks|gives|wants)\b|\bspe[c](?:'"'"'?e?d|ced)\b'
# A numbered place after its word or sign, however written: "see the par[t] 2.1xx", "PAR[T]-5.1xx",
# "(Par[t] #5.1xx)", "Se[c]. 5.1xx", "par[t]s 2.1xx and 5.1xx", the sign before the number.
loose+="|(?:\\b(?:$where)\\.?|§)[ \\t]*[#:-]?[ \\t]*(?:no\\.?[ \\t]*)?$place"
loose+="|\\b(?:par[t]|sectio[n]|chapte[r])s? (?:$numbers)\\b(?! of\\b)"
# Matched as written: a Part in prose and the same in a test's CamelCase name. "names" is no
# verb here: a packet's Part names the index of the packet.
verbs='says?|said|calls?|called|asks?|asked|gives?|gave|wants?|describes?|requires?|states?|lists?|demands?|expects?'
camel='Says?|Said|Calls?|Asks?|Gives?|Wants?|Describes?|Requires?|States?|Names?|Lists?|Demands?|Expects?'
# A Par[t] with its number, but not a part counted ("Par[t] 2 of 3").
exact="\\bPar[t]s? [0-9]+(\\.[0-9]+)?(?![0-9]| of\\b)"
exact+="|\\b([Ii]ts|[Ww]hose|[Tt]he|[Tt]his|[Tt]hat|[Ee]ach|[Ee]very|[Tt]heir|[Oo]ur|[Aa]) Par[t]s? ($verbs)\\b"
exact+="|\\b([Aa]s|[Pp]er) (the|its|whose|this|that|their|each) Par[t]s?\\b|\\bPar[t]s'"
# In names: ThePar[t]Says, Par[t]5_1xxDoubleClick, DoubleClick_par[t]5_1xx, Se[c]5_1xxDoubleClick,
# Spe[c]51xx, DoubleClickPerPar[t]Five, TEST(Par[t]5, ...), TEST(Grid, Par[t]5DoubleClick),
# TEST(Spe[c], ...), Spe[c]Test,
# AsSpe[c]ified. The word begins the name or one of its words; a packet's Par[t]0 has no place.
exact+="|(Its|Whose|The|This|That|As|Per)Par[t]s?($camel)"
exact+="|(?:(?<![A-Za-z])(?i:$where)|Par[t]s?|Se[c](?:t|tion)?s?|Cha[p](?:ter)?s?|Spe[c]s?)_?[0-9]+(?:_[0-9]+|[0-9]{3})"
exact+="|(?:Par[t]|Se[c]tion|Cha[p]ter)s?(?:$numbers)(?![a-z])"
exact+="|\\bTEST(?:_F|_P)?\\(\\s*(?:Par[t]|Se[c](?:tion)?|Cha[p]ter)s?_?[0-9]+\\s*,"
# A test named after a Par[t] and its number; a packet's parts count from 0 (Par[t]0ComesFirst).
exact+="|\\bTEST(?:_F|_P)?\\(\\s*\\w+\\s*,\\s*\\w*?(?:Par[t]|Se[c](?:tion)?|Cha[p]ter)s?_?[1-9]"
exact+="|(?:(?<![A-Za-z0-9])|(?<=As|Per|By|The|Its|Our|This|That|Whose))Spe[c]s?(?![a-z])"
exact+="|(As|Per)Spe[c]ified"
# A path element named after the documents, without regard to case, and the same in a
# CamelCase name (Spe[c]Test.cpp).
names='(^|[^a-z])spe[c]s?([^a-z]|$)|specificatio[n]|piec[e]-?0[0-9]|(^|[^a-z])par[t]s?[-_]?[0-9]|overvie[w]\.md'
names+='|(^|[^a-z])(se[c](t|tion)?|cha[p](ter)?)s?[-_]?[0-9]+[-_][0-9]'
camelnames='(?<![A-Za-z0-9])Spe[c]s?(?![a-z])|Par[t]s?[0-9]'

die() {
  echo "check-wording: $1" >&2
  exit 2
}

# grep's status: 0 found, 1 nothing found, anything else an error.
search() {  # search <grep arguments>: the matching lines; fails on an error of grep
  local rc=0
  grep "$@" || rc=$?
  [ "$rc" -le 1 ]
}

found=0
report() {  # report <what> <lines>
  [ -n "$2" ] || return 0
  found=1
  echo "check-wording: $1:"
  printf '%s\n' "$2" | head -n 40
}

listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
messages=""
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z >"$listing" || die "git ls-files failed"
  allowed=()
  if [ -f .ci/wording-allowed-commits ]; then
    mapfile -t allowed < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' .ci/wording-allowed-commits)
  fi
  # Each line of every message, behind its commit's short hash (none before the first commit).
  if git rev-parse -q --verify HEAD >/dev/null; then
    messages=$(git log --format='%x01%h%n%B' | awk -v skip="${allowed[*]:-}" '
      BEGIN { n = split(skip, s, " "); for (i = 1; i <= n; i++) if (s[i] != "") allow[substr(s[i], 1, 7)] = 1 }
      /^\x01/ { hash = substr($0, 2); next }
      !(substr(hash, 1, 7) in allow) && NF { print "commit " hash ": " $0 }') || die "git log failed"
  fi
else
  find . -path ./.git -prune -o -path './build*' -prune -o -type f -printf '%P\0' >"$listing" || die "find failed"
fi
# The files as they stand in the work tree: one deleted but not yet unstaged is not in it.
files=()
while IFS= read -r -d '' f; do
  [ -f "$f" ] && files+=("$f")
done <"$listing"
paths=$(printf '%s\n' "${files[@]}")

# One pattern for both kinds: the loose part without regard to case (Perl syntax for that).
pattern="(?i:$loose)|$exact"
text=""
if [ "${#files[@]}" -gt 0 ]; then
  # xargs ends with 123 when a grep it ran ended in error (2): nothing found is no error.
  text=$(printf '%s\0' "${files[@]}" |
    xargs -0 sh -c 'grep -n -I -P -e "$0" -- "$@"; rc=$?; [ "$rc" -eq 1 ] && exit 0; exit "$rc"' "$pattern") ||
    die "could not search the files (grep's error above)"
fi
report "text that cites the design documents (say why instead)" "$text"
named=$(printf '%s\n' "$paths" | search -P -e "(?i:$names)|$camelnames") || die "could not search the file names"
report "file names" "$named"
said=$(printf '%s\n' "$messages" | search -P -e "$pattern") || die "could not search the commit messages"
report "commit messages" "$said"

if [ "$found" -ne 0 ]; then
  echo "check-wording: reword these as the system's own developer would (what the code does and why)."
  exit 1
fi
echo "check-wording: clean"
