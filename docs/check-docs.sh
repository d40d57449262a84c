#!/usr/bin/env bash
# Checks the pages against the tree: every relative link and picture in
# README.md and docs/*.md resolves (the file exists, and a #anchor names a
# heading of that page, as GitHub makes them), and the Includes column of
# docs/layout.md names exactly the folders each folder's #include lines name.
# Usage: bash docs/check-docs.sh   (exit code 1 when anything is wrong)
set -euo pipefail
cd "$(dirname "$0")/.."

faults=0
fault() { echo "check-docs: $*" >&2; faults=$((faults + 1)); }

# The text outside code blocks, with inline code blanked: links there are examples.
prose() {
  awk '/^[[:space:]]*```/ { fence = !fence; print ""; next }
       fence { print ""; next }
       { gsub(/`[^`]*`/, ""); print }' "$1"
}

# GitHub's anchor of a heading: lower case, punctuation but - and _ dropped,
# blanks as -; a repeated heading gets -1, -2, ...
anchors() {
  awk '/^[[:space:]]*```/ { fence = !fence; next } !fence' "$1" |
    sed -n 's/^#\{1,6\}[[:space:]]\{1,\}//p' |
    sed 's/[*`]//g' | tr '[:upper:]' '[:lower:]' | sed "s/[^a-z0-9 _-]//g; s/ /-/g" |
    awk '{ n = seen[$0]++; print (n ? $0 "-" n : $0) }'
}

pages=(README.md docs/*.md)
for page in "${pages[@]}"; do
  dir=$(dirname "$page")
  while IFS= read -r link; do
    case "$link" in [a-z]*:*) continue ;; esac
    file=${link%%#*}
    anchor=
    [[ "$link" == *"#"* ]] && anchor=${link#*#}
    if [ -n "$file" ]; then target="$dir/$file"; else target=$page; fi
    if ! [ -e "$target" ]; then
      fault "$page: $link: there is no $target"
      continue
    fi
    if [ -n "$anchor" ] && ! anchors "$target" | grep -qxF -- "$anchor"; then
      fault "$page: $link: $target has no heading #$anchor"
    fi
  done < <(prose "$page" | grep -oE '\]\([^) ]+\)|<img[^>]* src="[^"]+"' |
           sed -E 's/^\]\((.*)\)$/\1/; s/^<img.* src="([^"]+)"$/\1/')
done

# The folders whose headers a folder's sources include, itself aside.
includes_of() {
  grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z]+/' "$1" \
    --include='*.cpp' --include='*.h' --include='*.rc' 2>/dev/null |
    sed -E 's/.*"([a-z]+)\/.*/\1/' | grep -vxF "$1" | sort -u | paste -sd ' ' || true
}

rows=0
while IFS='|' read -r _ folder _ said _; do
  folder=$(echo "$folder" | sed -n 's/^ *`\([a-z]*\)\/` *$/\1/p')
  [ -n "$folder" ] && [ -d "$folder" ] || continue
  # Rows without a folder named in backticks or "nothing" (tests/, scripts/) say no list.
  named=$(echo "$said" | grep -oE '`[a-z]+/`' | tr -d '`/' | sort -u | paste -sd ' ' || true)
  if [ -z "$named" ] && ! echo "$said" | grep -qw nothing; then continue; fi
  rows=$((rows + 1))
  actual=$(includes_of "$folder")
  [ "$named" = "$actual" ] ||
    fault "docs/layout.md: $folder/ includes ${actual:-nothing}, the table says ${named:-nothing}"
done < <(grep -E '^\| `[a-z]+/` \|' docs/layout.md)
[ "$rows" -gt 0 ] || fault "docs/layout.md: no table of folders with their includes"

if [ "$faults" -gt 0 ]; then
  echo "check-docs: $faults fault(s)" >&2
  exit 1
fi
echo "check-docs: ${#pages[@]} pages, every link resolves; $rows folders' includes as the layout says"
