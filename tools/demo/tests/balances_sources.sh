# Sourced first by the real-window tests that show balances (real_window_*_test.sh, with the
# arguments DEMO_COMPANY VANTA_HOST WINDOW_COMPARE DEMO_SOURCES WORK): the demo's user made one
# who may see balances (access bit 10000 and right 1 of class 1, item 3) in a copy of the
# company's sources, WORK-sources, that both hosts' companies are then made from; the fourth
# argument is that copy afterwards.
sources="$5-sources"
rm -rf "$sources"
cp -r "$4" "$sources"
# The withholding tables company.txt copies in lie beside the sources, as in data/.
mkdir -p "$(dirname "$sources")/withhold"
cp "$4/../withhold/WITHHOLD.TXT" "$(dirname "$sources")/withhold/"
access=$(sed -n 's/^user DEMO access \([0-9a-fA-F]*\)$/\1/p' "$sources/company.txt")
[ -n "$access" ] || { echo "the demo's user has no access line"; exit 1; }
sed -i "s/^user DEMO access $access\$/user DEMO access $(printf '%x' $((0x$access | 0x10000)))/" \
  "$sources/company.txt"
echo "user DEMO right 1 3 1" >>"$sources/company.txt"
set -- "$1" "$2" "$3" "$sources" "$5"
