#!/usr/bin/env bash
# Each file carries a valid Authenticode signature (osslsigncode verify,
# against the test CA when the build made its own certificate), and a copy of
# it with one byte of the DOS stub changed does not.
#   SignatureTest.sh [--ca CA.pem] FILE...
set -euo pipefail
ca=()
if [ "${1:-}" = --ca ]; then
  [ -z "$2" ] || ca=(-CAfile "$2")
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: SignatureTest.sh [--ca CA.pem] FILE..." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for f in "$@"; do
  if ! osslsigncode verify "${ca[@]}" -in "$f" >"$work/log" 2>&1; then
    cat "$work/log"
    echo "FAILED: $f has no valid signature"
    status=1
    continue
  fi
  grep -q "^Signature verification: ok" "$work/log" || { cat "$work/log"; echo "FAILED: $f: no verified signature"; status=1; }
  cp "$f" "$work/changed.exe"
  printf 'X' | dd of="$work/changed.exe" bs=1 seek=96 conv=notrunc status=none
  if osslsigncode verify "${ca[@]}" -in "$work/changed.exe" >"$work/log" 2>&1; then
    echo "FAILED: a changed copy of $f still verifies"
    status=1
  fi
  echo "$(basename "$f"): signed, and a changed copy is refused"
done
exit $status
