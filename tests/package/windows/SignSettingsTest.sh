#!/usr/bin/env bash
# The ways a maker gives package/windows/sign a certificate: a PEM chain with
# a key that has a password, and a PKCS#12 file; each signature verifies. A
# wrong password fails the signing and leaves the program as it was.
#   SignSettingsTest.sh SIGN TEST-CERTIFICATE PROGRAM.exe
set -euo pipefail
sign=$1 make_certificate=$2 program=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

"$make_certificate" "$work/cert" "Sign settings test"
openssl pkey -in "$work/cert/key.pem" -aes256 -passout pass:s3cret -out "$work/encrypted.pem"
openssl pkcs12 -export -inkey "$work/cert/key.pem" -in "$work/cert/chain.pem" -passout pass:s3cret -out "$work/maker.pfx"

verify() { osslsigncode verify -CAfile "$work/cert/ca.pem" -in "$1" >"$work/log" 2>&1 || { cat "$work/log"; fail "$2"; }; }

cp "$program" "$work/pem.exe"
PELLOX_SIGN_CERT=$work/cert/chain.pem PELLOX_SIGN_KEY=$work/encrypted.pem PELLOX_SIGN_PASSWORD=s3cret \
  "$sign" "$work/pem.exe" || fail "signing with a PEM chain and a key with a password"
verify "$work/pem.exe" "the signature made with a PEM chain does not verify"

cp "$program" "$work/pfx.exe"
PELLOX_SIGN_CERT=$work/maker.pfx PELLOX_SIGN_PASSWORD=s3cret "$sign" "$work/pfx.exe" ||
  fail "signing with a PKCS#12 file"
verify "$work/pfx.exe" "the signature made with a PKCS#12 file does not verify"

cp "$program" "$work/wrong.exe"
if PELLOX_SIGN_CERT=$work/cert/chain.pem PELLOX_SIGN_KEY=$work/encrypted.pem PELLOX_SIGN_PASSWORD=wrong \
  "$sign" "$work/wrong.exe" >"$work/log" 2>&1; then
  fail "a wrong password signed"
fi
cmp -s "$program" "$work/wrong.exe" || fail "a failed signing changed the program"
[ "$(find "$work" -maxdepth 1 -name 'wrong.exe.*' | wc -l)" -eq 0 ] || fail "a failed signing left a file behind"
echo "a PEM chain with a key's password and a PKCS#12 file sign; a wrong password does not"
