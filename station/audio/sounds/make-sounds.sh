#!/usr/bin/env bash
# Makes the delivered sound folder: spoken digits, letters, number and time
# words, the call and purchase prompts and the lucky-draw sounds, with
# espeak-ng's Mandarin voice; tones and the pause between numbers with sox.
#
# make-sounds.sh <sound folder> <words.txt> [schema.sql]
# Every "\其它播音\<name>.wav" named by schema.sql is made too, so the
# delivered settings never point at a missing file.
set -euo pipefail

out=$1
words=$2
schema=${3:-}

command -v espeak-ng >/dev/null || { echo "make-sounds: espeak-ng is missing" >&2; exit 1; }
have_sox=0
command -v sox >/dev/null && have_sox=1

mkdir -p "$out"
rate=22050

# espeak-ng spends most of its time loading its dictionary: run a few at once.
running=0
bg() {
  "$@" &
  running=$((running + 1))
  if [ "$running" -ge 6 ]; then
    wait -n
    running=$((running - 1))
  fi
}

speak() {  # file, pinyin text
  espeak-ng -v cmn-latn-pinyin -s 150 -w "$1" "$2"
}

make_special() {  # file, @tone:name | @silence:seconds, fallback words
  local file=$1 kind=$2 fallback=$3
  if [ "$have_sox" -eq 0 ]; then
    if [[ $kind == @silence:* ]]; then
      espeak-ng -v cmn -m -w "$file" "<speak><break time=\"${kind#@silence:}s\"/></speak>"
    else
      speak "$file" "$fallback"
    fi
    return
  fi
  local sx=(sox -q -n -r "$rate" -c 1 -b 16 "$file")
  case $kind in
    @silence:*) "${sx[@]}" trim 0 "${kind#@silence:}" ;;
    @tone:chime)  # two falling notes before an announcement
      "${sx[@]}" synth 0.3 sine 988 fade 0 0.3 0.25 : synth 0.5 sine 784 fade 0 0.5 0.45 vol 0.6 ;;
    @tone:draw)  # a short rising run, looped while a draw runs
      "${sx[@]}" synth 0.15 square 523 : synth 0.15 square 659 : synth 0.15 square 784 \
        : synth 0.3 square 1047 fade 0 0.3 0.2 vol 0.25 ;;
    *) echo "make-sounds: unknown kind $kind" >&2; exit 1 ;;
  esac
}

declare -A made=()
while IFS=$'\t' read -r name text; do
  [[ -z $name || $name == \#* ]] && continue
  case $text in
    @tone:draw) bg make_special "$out/$name.wav" "$text" "chou1 jiang3" ;;
    @tone:*) bg make_special "$out/$name.wav" "$text" "ti2 shi4" ;;
    @silence:*) bg make_special "$out/$name.wav" "$text" "" ;;
    *) bg speak "$out/$name.wav" "$text" ;;
  esac
  made[$name]=1
done <"$words"

# One file per letter that can stand in a seat name, in both cases: the seat
# names are spoken byte by byte and this file system tells the cases apart.
for c in {A..Z}; do
  bg speak "$out/$c.wav" "$c"
done

if [ -n "$schema" ] && [ -f "$schema" ]; then
  while IFS= read -r name; do
    [ -n "${made[$name]:-}" ] && continue
    [ -f "$out/$name.wav" ] && continue
    echo "make-sounds: no pinyin for \"$name\" in $words; using the characters" >&2
    bg espeak-ng -v cmn -w "$out/$name.wav" "$name"
  done < <(grep -o '\\其它播音\\[^\\'"'"']*\.wav' "$schema" | sed -e 's/^\\其它播音\\//' -e 's/\.wav$//' | sort -u)
fi

while [ "$running" -gt 0 ]; do
  wait -n
  running=$((running - 1))
done
for c in {A..Z}; do
  cp -f "$out/$c.wav" "$out/${c,,}.wav"
done
