#!/usr/bin/env bash
# The catalog check of scripts/update-translations on a small folder of catalogs: it passes them as made,
# and fails them once they have the fault named by $1 (untranslated, fuzzy, missing, format).
set -uo pipefail
fault=${1:?usage: check_catches.sh untranslated|fuzzy|missing|format}
script="$(dirname "$0")/../../scripts/update-translations"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

echo "de" >"$dir/LINGUAS"
header='msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=2; plural=(n != 1);\n"
'
cat >"$dir/hoonk.pot" <<POT
$header
msgid "Quit"
msgstr ""

#, c-format
msgid "%d alarm"
msgid_plural "%d alarms"
msgstr[0] ""
msgstr[1] ""
POT
cat >"$dir/de.po" <<PO
$header
msgid "Quit"
msgstr "Beenden"

#, c-format
msgid "%d alarm"
msgid_plural "%d alarms"
msgstr[0] "%d Alarm"
msgstr[1] "%d Alarme"
PO

if ! bash "$script" --check-catalogs "$dir"; then
  echo "check_catches: the catalogs without a fault did not pass" >&2
  exit 1
fi

case "$fault" in
  untranslated) sed -i 's/^msgstr "Beenden"$/msgstr ""/' "$dir/de.po" ;;
  fuzzy) sed -i 's/^msgid "Quit"$/#, fuzzy\nmsgid "Quit"/' "$dir/de.po" ;;
  missing) sed -i '/^msgid "Quit"$/,/^$/d' "$dir/de.po" ;;
  format) sed -i 's/^msgstr\[1\] "%d Alarme"$/msgstr[1] "%s Alarme"/' "$dir/de.po" ;;
  *)
    echo "check_catches: unknown fault $fault" >&2
    exit 2
    ;;
esac
if bash "$script" --check-catalogs "$dir"; then
  echo "check_catches: a catalog with the fault \"$fault\" passed the check" >&2
  exit 1
fi
echo "check_catches: the fault \"$fault\" fails the check"
