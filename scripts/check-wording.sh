#!/usr/bin/env bash
# Fails when the tree cites the design documents it was written from instead of saying why: a
# section number, the documents' file names, a bare reference to "the" document, or a phrase
# that leans on a section's say-so (the patterns below), in any tracked file (comments, test
# names, docs), in a file's path, or in a commit message. Packet parts, the `Part` variables of
# the protocol code and words such as "inspect" or "special" pass: the phrases are matched with
# their capital letters and as whole words.
# Usage: scripts/check-wording.sh [work tree, default: this repository]
# A commit message cannot be changed once it is on the main line: a reviewed one that still
# trips the check is listed, one hash a line, in .ci/wording-allowed-commits.
set -euo pipefail
top="${1:-$(dirname "$0")/..}"
cd "$top"

# Each pattern holds a bracket inside its key word, so this file does not match itself.
# Matched without regard to case:
loose='piec[e]-?0[0-9]|overvie[w]\.md|specificatio[n]|\b(th[e]|pe[r]|thi[s]|tha[t]|it[s]|ou[r])[ -]spe[c]s?\b|\bspe[c]s? (says|said|calls|asks|gives|wants)\b'
# Matched as written (a Part in prose, and the same in a test's CamelCase name):
verbs='says?|said|calls?|called|asks?|asked|gives?|gave|wants?|describes?|requires?|states?|names?|lists?|demands?|expects?'
camel='Says?|Said|Calls?|Asks?|Gives?|Wants?|Describes?|Requires?|States?|Names?|Lists?|Demands?|Expects?'
exact="\\bPar[t]s? [0-9]+\\.[0-9]+|\\b([Ii]ts|[Ww]hose|[Tt]he|[Tt]his|[Tt]hat|[Ee]ach|[Ee]very|[Tt]heir|[Oo]ur|[Aa]) Par[t]s? ($verbs)\\b"
exact+="|\\b([Aa]s|[Pp]er) (the|its|whose|this|that|their|each) Par[t]s?\\b|\\bPar[t]s'"
exact+="|(Its|Whose|The|This|That|As|Per)Par[t]s?($camel)|(The|Per|This|Its)Spe[c]([A-Z_]|\\b)|\\bPar[t][0-9]+_[0-9]+\\b"
# A path element named after the documents.
names='(^|[^a-z])spe[c]s?([^a-z]|$)|specificatio[n]|piec[e]-?0[0-9]|(^|[^a-z])par[t]s?[-_]?[0-9]|overvie[w]\.md'

found=0
report() {  # report <what> <lines>
  [ -n "$2" ] || return 0
  found=1
  echo "check-wording: $1:"
  printf '%s\n' "$2" | head -n 40
}

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z)
  paths=$(git ls-files)
  allowed=()
  if [ -f .ci/wording-allowed-commits ]; then
    mapfile -t allowed < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' .ci/wording-allowed-commits | grep -v '^$' || true)
  fi
  # Each line of every message, behind its commit's short hash.
  messages=$(git log --format='%x01%h%n%B' 2>/dev/null | awk -v skip="${allowed[*]:-}" '
    BEGIN { n = split(skip, s, " "); for (i = 1; i <= n; i++) allow[substr(s[i], 1, 7)] = 1 }
    /^\x01/ { hash = substr($0, 2); next }
    !(substr(hash, 1, 7) in allow) && NF { print "commit " hash ": " $0 }')
else
  mapfile -d '' files < <(find . -path ./.git -prune -o -path './build*' -prune -o -type f -print0)
  paths=$(printf '%s\n' "${files[@]#./}")
  messages=""
fi

# One pattern for both kinds: the loose part without regard to case (Perl syntax for that).
pattern="(?i:$loose)|$exact"
text=""
if [ "${#files[@]}" -gt 0 ]; then
  text=$(printf '%s\0' "${files[@]}" | xargs -0 grep -n -I -P -e "$pattern" -- 2>/dev/null || true)
fi
report "text that cites the design documents (say why instead)" "$text"
report "file names" "$(printf '%s\n' "$paths" | grep -i -E -e "$names" || true)"
report "commit messages" "$(printf '%s\n' "$messages" | grep -P -e "$pattern" || true)"

if [ "$found" -ne 0 ]; then
  echo "check-wording: reword these as the system's own developer would (what the code does and why)."
  exit 1
fi
echo "check-wording: clean"
