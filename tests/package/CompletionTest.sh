#!/usr/bin/env bash
# Bash completion of pellox-cli: commands, options and their values, ports and
# documents, each taken from the program it completes.
# usage: CompletionTest.sh COMPLETION_FILE PELLOX_CLI
set -u
completion=$1
cli=$2

work=$(mktemp -d)
trap 'rm -rf "$work" "$work.bin"' EXIT
cd "$work" || exit 1
mkdir "site docs"
touch a.rcf b.txt "site docs/c.rcf" ru.lng port-1
export PELLOX_EXTRA_PORTS="$work/port-1:rfc2217://bench1:2001"

# shellcheck source=/dev/null
. "$completion" || exit 1

failures=0
# typed "EXPECTED REPLIES, one per line" LINE WORD... : the line typed after
# pellox-cli, and its words as bash parts them, the last one being completed
# ("" for a new word).
typed() {
  local want=$1 line=$2
  shift 2
  COMP_WORDS=("$cli" "$@")
  COMP_CWORD=$#
  COMP_LINE="$cli $line"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _pellox_cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort)
  want=$(printf '%s\n' "$want" | sed '/^$/d' | sort)
  if [[ $got != "$want" ]]; then
    printf 'FAIL: pellox-cli %s\n  want: %s\n  got:  %s\n' "$line" "${want//$'\n'/ }" "${got//$'\n'/ }"
    failures=$((failures + 1))
  fi
}
# expect "EXPECTED REPLIES" WORD... : words parted by single spaces.
expect() {
  local want=$1
  shift
  typed "$want" "$*" "$@"
}

commands=$("$cli" --help | sed -n '/^Commands:/,/^$/{s/^  \([a-z][a-z-]*\).*/\1/p}')
[[ $(wc -l <<<"$commands") -gt 10 ]] || { echo "FAIL: no commands in the usage"; exit 1; }

options=$("$cli" --help | sed -n '/^Options:/,/^$/{s/^  \(-[-a-z]*\).*/\1/p}')
grep -qx -- --log <<<"$options" && grep -qx -- --json <<<"$options" || { echo "FAIL: no options in the usage"; exit 1; }
ports=$'auto\n'$("$cli" ports)
grep -qxF "$work/port-1" <<<"$ports" || { echo "FAIL: pellox-cli ports does not list PELLOX_EXTRA_PORTS"; exit 1; }
rcf=$'a.rcf\nsite docs'
expect "$commands" ""
expect $'write\nwrite-keys' wr
expect $'read\nreset\nreset-key' --json re
expect "$options" --
expect $'-o\n'"$options" read auto -
expect "$ports" probe ""
expect "$ports" --log x.log write ""
expect "$ports" write --one-stop-bit ""
expect "$rcf" write auto ""
expect "site docs" write auto site
expect "site docs/c.rcf" write auto 'site\ docs/'
expect "site docs/c.rcf" write auto '"site docs/'
expect "$rcf" show ""
expect "$rcf" read auto -o ""
expect "-o" read auto ""
expect "-o" read /dev/ttyUSB0 --json ""
expect "" read auto -o a.rcf ""
expect "" read -o a.rcf auto ""
expect $'ru.lng\nsite docs' --lang ""
# The language files that come with the program, which its --help lists.
bin=$work.bin
mkdir -p "$bin/Languages"
cp "$cli" "$bin/pellox-cli"
printf '[Global]\r\nTitle=English\r\nLangId=0409\r\n' >"$bin/Languages/Pellox-English.lng"
printf '[Global]\r\nTitle=Russian\r\nLangId=0419\r\n' >"$bin/Languages/Pellox-Russian.lng"
shipped="$bin/Languages/Pellox-English.lng"$'\n'"$bin/Languages/Pellox-Russian.lng"
built=$cli
cli=$bin/pellox-cli
expect $'ru.lng\nsite docs\n'"$shipped" --lang ""
expect "$shipped" --lang "$bin/Languages/P"
expect $'ru.lng\nsite docs\n'"$shipped" read auto --lang ""
cli=$built
expect $'a.rcf\nb.txt\nport-1\nru.lng\nsite docs' --log ""
expect "$rcf" apply ""
expect "$ports" apply a.rcf ""
expect "$ports" apply a.rcf --keys /dev/ttyUSB0 ""
expect "" set-key auto ""
expect "" ports ""
expect "" nonsense ""
# A network port comes as bash parts it, at each colon.
typed "$rcf" "write rfc2217://bench1:2001 " write rfc2217 : //bench1 : 2001 ""
typed "//bench1:2001" "probe rfc2217://b" probe rfc2217 : //b
typed "2001" "probe rfc2217://bench1:" probe rfc2217 : //bench1 :
typed "$ports" "apply a.rcf rfc2217://bench1:2001 " apply a.rcf rfc2217 : //bench1 : 2001 ""

[[ $failures -eq 0 ]] || { echo "$failures failed"; exit 1; }
echo "completion: all cases passed"
