#!/bin/sh
# handheld contacts: import, list, export and delete, each command a separate
# run of the tool on the same device root (so the store persists between
# them), and an exported file that imports back to the same contacts. Cards
# are read and written by the device's own conversions.
#   contacts_tool_test.sh HANDHELD DATA_DIR
set -eu
tool=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
h() { "$tool" --root "$work/device" contacts "$@"; }

h import "$data/contacts_in.vcf" > "$work/import.txt"
grep -q "skipped 1 objects that are not vCards" "$work/import.txt" || fail "the calendar was not skipped"
h list > "$work/list.txt"
printf '1\tJohn Doe  555  1  john@example.com\n2\tM\303\274ller, J\303\266rg\n3\tRoe, Jane  9  a@x\n' > "$work/want.txt"
printf '4\t\320\232\320\260\321\200\320\265\320\275\320\270\320\275\320\260, \320\220\320\275\320\275\320\260\n' >> "$work/want.txt"
cmp "$work/list.txt" "$work/want.txt" || fail "list: $(cat "$work/list.txt")"

# The cards as the device sends them: nothing outside code page 1252 is lost.
h export "$work/out.vcf" > /dev/null
cmp "$work/out.vcf" "$data/contacts_out.vcf" || fail "export differs from contacts_out.vcf"
"$tool" --root "$work/again" contacts import "$work/out.vcf" > /dev/null
"$tool" --root "$work/again" contacts export "$work/again.vcf" > /dev/null
cmp "$work/out.vcf" "$work/again.vcf" || fail "an exported file does not import back the same"

h delete 2
h list | cut -f1 | tr '\n' ' ' | grep -qx "1 3 4 " || fail "delete 2 left: $(h list)"
if h delete 2 2> /dev/null; then fail "deleting a missing contact succeeded"; fi
if h delete two 2> /dev/null; then fail "a bad number was accepted"; fi
if h import "$work/none.vcf" 2> /dev/null; then fail "a missing file imported"; fi
printf 'BEGIN:VCARD\r\nN:Cut;Off\r\n' > "$work/cut.vcf"
if h import "$work/cut.vcf" 2> /dev/null; then fail "a file cut inside a card imported"; fi
h list | grep -q "Cut" && fail "a file cut inside a card left a contact"
echo ok
