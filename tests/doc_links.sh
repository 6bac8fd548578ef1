#!/bin/sh
# Fails unless every relative link of a Markdown document leads to a file
# beside it, and a link's #anchor to a heading of the document it names (as
# the heading's text makes it: lower case, no punctuation, a hyphen for each
# blank). Links in code blocks and code spans are text, not links, and so is
# a file named in a code span: that is how a document that is installed
# points to a file of the source tree, which the install leaves behind.
# Usage: doc_links.sh <document>...
#        doc_links.sh --installed <cmake> <build folder> <scratch folder> <doc folder>
# The second form installs the build into the scratch folder, as
# `cmake --install` does, and checks every document under <doc folder> there.
set -eu

# What a missing file's line adds: an installed document is read where its
# source tree is not.
hint=""
if [ "${1:-}" = --installed ]; then
  hint=" (a file left in the source tree is named in a code span, not linked)"
  cmake=$2 build=$3 scratch=$4 docdir=$5
  rm -rf "$scratch"
  mkdir -p "$scratch"
  "$cmake" --install "$build" --prefix "$scratch" > "$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; echo "doc_links.sh: cmake --install failed" >&2; exit 1; }
  set -- "$scratch/$docdir"/*.md
  [ -f "$1" ] || { echo "doc_links.sh: no document installed in $docdir" >&2; exit 1; }
fi

# markdown <mode> <file>: with mode "links", each link's line and target;
# with "headings", each heading's anchor. Fenced blocks are skipped, and code
# spans taken out of a line before its links are looked for.
markdown() {
  LC_ALL=C awk -v mode="$1" '
    function strip_code(s,   out, n, start, r, off, end) {
      out = ""
      while (match(s, /`+/)) {
        n = RLENGTH; start = RSTART
        r = substr(s, start + n)
        off = 0; end = 0
        while (match(substr(r, off + 1), /`+/)) {
          if (RLENGTH == n) { end = off + RSTART; break }
          off += RSTART + RLENGTH - 1
        }
        if (!end) return out s
        out = out substr(s, 1, start - 1)
        s = substr(r, end + n)
      }
      return out s
    }
    fence == "" && match($0, /^ *(```+|~~~+)/) {
      fence = substr($0, RSTART, RLENGTH); sub(/^ */, "", fence); next
    }
    fence != "" {
      line = $0; sub(/^ */, "", line)
      if (substr(line, 1, length(fence)) == fence && substr(line, 1, 1) == substr(fence, 1, 1)) fence = ""
      next
    }
    mode == "headings" && /^#+ / {
      slug = tolower($0); sub(/^#+ +/, "", slug); sub(/ +#* *$/, "", slug)
      gsub(/[^a-z0-9 _-]/, "", slug); gsub(/ /, "-", slug)
      print (seen[slug]++ ? slug "-" seen[slug] - 1 : slug)
    }
    mode == "links" {
      s = strip_code($0)
      while (match(s, /\]\([^) ]*\)/)) {
        print NR "\t" substr(s, RSTART + 2, RLENGTH - 3)
        s = substr(s, RSTART + RLENGTH)
      }
    }' "$2"
}

tab=$(printf '\t')
failed=0
for document in "$@"; do
  [ -f "$document" ] || { echo "doc_links.sh: no document $document" >&2; exit 1; }
  folder=$(dirname "$document")
  name=$document
  [ -z "$hint" ] || name=$(basename "$document")
  links=$(markdown links "$document")
  problems=$(printf '%s\n' "$links" | while IFS="$tab" read -r line target; do
    [ -n "$target" ] || continue
    case $target in
      [a-z]*:*) continue ;;  # a URL
    esac
    file=${target%%#*}
    anchor=""
    case $target in *#*) anchor=${target#*#} ;; esac
    if [ -z "$file" ]; then
      path=$document
    else
      path=$folder/$file
    fi
    if [ ! -e "$path" ]; then
      echo "$name:$line: links $target, but there is no $file beside it$hint"
    elif [ -n "$anchor" ] && ! { [ -f "$path" ] && headings=$(markdown headings "$path") &&
        printf '%s\n' "$headings" | grep -qxF "$anchor"; }; then
      echo "$name:$line: links $target, but ${file:-it} has no heading for #$anchor"
    fi
  done)
  if [ -n "$problems" ]; then
    echo "$problems"
    failed=1
  fi
done
exit $failed
