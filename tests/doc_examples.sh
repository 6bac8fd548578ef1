#!/bin/sh
# Runs the examples of a document that show commands with their output, as a
# reader would type them, and fails unless each prints what the document
# shows, byte for byte. The examples are the ```console blocks of a Markdown
# file and the .EX/.EE blocks of a made manual page that start with a prompt;
# in either, a line that starts with "$ " is a command and every other line
# the output that the commands before it print. Each block runs in a folder
# of its own, fresh, with the programs found by name, in the C locale, with
# no standard input and standard error sent where standard output goes. Of
# what the block prints, a carriage return just before a line feed, which a
# terminal does not show, is dropped: every output file's line ends in one.
# Usage: doc_examples.sh <scratch folder> <document> <brief> <haircut> <roads> [<emulator> <argument>...]
# The emulator, given for a cross build, runs each program.
set -eu

scratch=$1
document=$2
shift 2
[ -f "$document" ] || { echo "doc_examples.sh: no document $document" >&2; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch/bin" "$scratch/blocks"

# quote <word>: the word in single quotes, for a shell.
quote() {
  printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}
# Each program is found by name as a script that starts the built one, through
# the emulator if there is one.
programs="$1 $2 $3"
shift 3
emulator=""
for word in "$@"; do
  emulator="$emulator $(quote "$word")"
done
for program in $programs; do
  name=$(basename "$program")
  printf '#!/bin/sh\nexec%s %s "$@"\n' "$emulator" "$(quote "$program")" > "$scratch/bin/$name"
  chmod +x "$scratch/bin/$name"
done

# The blocks, each as <n>.commands, <n>.expected and <n>.line (where it
# starts), into blocks/; a page's text is read as roff, with the escapes that
# an example may hold: any other fails the test, so that no example is shown
# otherwise than it is run.
case $document in
  *.md) kind=markdown ;;
  *) kind=page ;;
esac
awk -v kind="$kind" -v out="$scratch/blocks" '
  function replace(text, from, to,    result, at) {
    result = ""
    while ((at = index(text, from)) > 0) {
      result = result substr(text, 1, at - 1) to
      text = substr(text, at + length(from))
    }
    return result text
  }
  function unescape(text) {
    text = replace(text, "\\e", "\001")
    text = replace(text, "\\fB", ""); text = replace(text, "\\fI", "")
    text = replace(text, "\\fR", ""); text = replace(text, "\\fP", "")
    text = replace(text, "\\-", "-"); text = replace(text, "\\(aq", "\047")
    text = replace(text, "\\(dq", "\""); text = replace(text, "\\&", "")
    if (index(text, "\\") > 0 || $0 ~ "^[.\047]") {
      printf "%s:%d: an example line that this script does not read: %s\n", FILENAME, FNR, $0 > "/dev/stderr"
      failed = 1
    }
    return replace(text, "\001", "\\")
  }
  function start() { inside = 1; first = 1 }
  function add(text) {
    if (first) {
      first = 0
      if (substr(text, 1, 2) != "$ ") { inside = (kind == "markdown") ? 1 : 0; if (!inside) return }
      blocks++
      print FNR > (out "/" blocks ".line")
    }
    if (substr(text, 1, 2) == "$ ")
      print substr(text, 3) > (out "/" blocks ".commands")
    else
      print text > (out "/" blocks ".expected")
  }
  kind == "markdown" && !inside && match($0, /^ *```console$/) { indent = RLENGTH - 10; start(); next }
  kind == "markdown" && inside && $0 ~ /^ *```$/ { inside = 0; next }
  kind == "markdown" && inside { add(substr($0, indent + 1)); next }
  kind == "page" && $0 == ".EX" { start(); next }
  kind == "page" && $0 == ".EE" { inside = 0; next }
  kind == "page" && inside { add(unescape($0)); next }
  END { exit failed }
' "$document"

failed=0
blocks=0
for line_file in "$scratch"/blocks/*.line; do
  [ -e "$line_file" ] || break
  n=$(basename "$line_file" .line)
  blocks=$((blocks + 1))
  block="$scratch/blocks/$n"
  touch "$block.commands" "$block.expected"
  mkdir "$scratch/$n"
  (cd "$scratch/$n" && PATH="$scratch/bin:$PATH" LC_ALL=C sh "$block.commands" < /dev/null > "$block.printed" 2>&1) || true
  sed 's/\r$//' "$block.printed" > "$block.shown"
  if ! cmp -s "$block.expected" "$block.shown"; then
    echo "$document:$(cat "$line_file"): the example prints otherwise than shown (- shown, + printed):"
    diff -u "$block.expected" "$block.shown" | tail -n +3
    failed=1
  fi
done
if [ "$blocks" = 0 ]; then
  echo "doc_examples.sh: $document shows no command with its output" >&2
  exit 1
fi
[ "$failed" = 0 ] || exit 1
echo "$document: every example prints what it shows"
