#!/usr/bin/env bash
# The Windows installer under Wine, in a fresh prefix of its own, as the user
# and the update check run it: a silent install with "/SP- /SILENT", the
# programs where it put them and signed, the Start-menu entry, the document
# type and the uninstall entry in HKCU; optionally a program started from the
# installation against a virtual reader; a second install with NSIS's /S over
# the first keeps the settings and documents; the uninstaller removes the
# files, the entry and the registry keys and keeps the settings and documents;
# the same for all users (Program Files, HKLM) with /ALLUSERS.
# Prints the installer's size and each step's time.
#
#   InstallerWineTest.sh --wine-run WINE-RUN --root DIR --installer FILE --product NAME
#     --files "NAME FOLDER/NAME ..." --settings PATH-IN-APPDATA --doc-ext .EXT --progid ID
#     [--ca CA.pem] [--older INSTALLER --older-files "NAME ..."] [--stand-in EXE] [--open-document]
#     [--sim-var VAR --expect REGEX -- PROGRAM [ARG...]]
# --older: an installer of an older version, installed first, whose files
# (other than this version's) the install over it must remove.
# --stand-in: a program (RunningStandIn.cpp) that runs in place of the main
# program during a third install, which must wait for it to end.
# --open-document: the shell opens a document with the main program (for all
# users: Wine's shell reads the classes of HKLM only).
set -euo pipefail

say() { echo "installer test: $*"; }
fail() { say "FAILED: $*" >&2; exit 1; }

wine_run= root= installer= product= files= settings= doc_ext= progid= ca= older= older_files= stand_in= open_document=0 sim_var= expect=
while [ $# -gt 0 ]; do
  case "$1" in
    --wine-run) wine_run=$2; shift 2 ;;
    --root) root=$2; shift 2 ;;
    --installer) installer=$2; shift 2 ;;
    --product) product=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --settings) settings=$2; shift 2 ;;
    --doc-ext) doc_ext=$2; shift 2 ;;
    --progid) progid=$2; shift 2 ;;
    --ca) ca=$2; shift 2 ;;
    --older) older=$2; shift 2 ;;
    --older-files) older_files=$2; shift 2 ;;
    --stand-in) stand_in=$2; shift 2 ;;
    --open-document) open_document=1; shift ;;
    --sim-var) sim_var=$2; shift 2 ;;
    --expect) expect=$2; shift 2 ;;
    --) shift; break ;;
    *) fail "unknown argument $1" ;;
  esac
done
check=("$@")

# Wine links the profile's folders to those of HOME: a home of the test's own
# keeps the user's Documents out of it.
rm -rf "$root"
mkdir -p "$root/home"
root=$(cd "$root" && pwd)
export HOME=$root/home PELLOX_WINE_ROOT=$root
unset XDG_CONFIG_HOME XDG_DATA_HOME
prefix=$root/prefix
profile=$prefix/drive_c/users/$(id -un)
folder=$profile/AppData/Local/Programs/$product
link="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$product.lnk"
settings_file=$profile/AppData/Roaming/$settings
document=$profile/Documents/kept$doc_ext

started=0
begin() { step=$1; started=$(date +%s%N); }
end() { say "$step: $(((($(date +%s%N) - started) / 1000000))) ms"; }
run() { "$wine_run" --root "$root" "$@"; }
# Every process of the prefix has ended (an uninstaller runs on from a copy
# of itself in the temporary folder) and the registry is on disk.
settle() { WINEPREFIX=$prefix wineserver -w; }

# reg_value KEY NAME: the value's data ("" for the default value), or fails.
reg_value() {
  local key=$1 name=$2 out
  if [ -z "$name" ]; then
    out=$(run reg query "$key" /ve 2>/dev/null) || return 1
  else
    out=$(run reg query "$key" /v "$name" 2>/dev/null) || return 1
  fi
  printf '%s\n' "$out" | tr -d '\r' | sed -n 's/^ *[^ ].*  *REG_[A-Z_]*  *//p' | head -n 1
}
expect_value() {
  local key=$1 name=$2 want=$3 got
  got=$(reg_value "$key" "$name") || fail "no value '${name:-(default)}' in $key"
  [ "$got" = "$want" ] || fail "$key '${name:-(default)}' is '$got', not '$want'"
}
expect_no_key() { ! run reg query "$1" >/dev/null 2>&1 || fail "$1 is still there"; }

expect_installed() {
  local f
  for f in $files Uninstall.exe; do
    [ -f "$folder/$f" ] || fail "$folder/$f is missing"
  done
  [ -f "$link" ] || fail "no Start-menu entry $link"
}

say "installer $(basename "$installer"): $(stat -c %s "$installer") bytes"

begin "fresh prefix"
run --new-prefix
end

if [ -n "$older" ]; then
  begin "older version (/S)"
  run "$older" /S || fail "the older installer ended with $?"
  settle
  end
  for f in $older_files; do
    [ -f "$folder/$f" ] || fail "the older version did not install $f"
  done
  older_version=$(reg_value 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\'"$product" DisplayVersion) ||
    fail "the older version has no uninstall entry"
fi

begin "silent install (/SP- /SILENT)"
run "$installer" /SP- /SILENT || fail "the installer ended with $?"
settle
end
expect_installed
main=${files%% *}
classes='HKCU\Software\Classes'
win_folder=$(run winepath -w "$folder" 2>/dev/null | tr -d '\r')
expect_value "$classes\\$doc_ext" "" "$progid"
expect_value "$classes\\$progid\\shell\\open\\command" "" "\"$win_folder\\$main\" \"%1\""
expect_value "$classes\\$progid\\DefaultIcon" "" "$win_folder\\$main,0"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\'$product
expect_value "$uninstall_key" InstallLocation "$win_folder"
expect_value "$uninstall_key" UninstallString "\"$win_folder\\Uninstall.exe\""
version=$(reg_value "$uninstall_key" DisplayVersion) || fail "the uninstall entry has no version"
if [ -n "$older" ]; then
  [ "$version" != "$older_version" ] || fail "the uninstall entry still names the older version $older_version"
  for f in $older_files; do
    [ ! -e "$folder/$f" ] || fail "the older version's $f is left behind"
  done
fi
[ ! -e "$prefix/drive_c/Program Files/$product" ] || fail "a per-user install wrote to Program Files"

if [ -n "$ca" ]; then
  begin "signatures of the installed programs and the uninstaller"
  signed=("$installer" "$folder/Uninstall.exe")
  for f in $files; do
    [[ $f != *.exe ]] || signed+=("$folder/$f")
  done
  for f in "${signed[@]}"; do
    osslsigncode verify -CAfile "$ca" -in "$f" >"$root/verify.log" 2>&1 || {
      cat "$root/verify.log"
      fail "$f has no valid signature"
    }
  done
  end
fi

if [ ${#check[@]} -gt 0 ]; then
  begin "${check[0]} from the installation"
  # Into a file: Wine's device services, which a port search starts, outlive
  # the program and would hold a pipe open.
  run --sim "$sim_var" "$folder/${check[0]}" "${check[@]:1}" >"$root/check.log" 2>&1 || {
    cat "$root/check.log"
    fail "${check[*]} ended with an error"
  }
  tr -d '\r' <"$root/check.log" | grep -Eq "$expect" || {
    cat "$root/check.log"
    fail "${check[*]} printed nothing that matches $expect"
  }
  end
fi

# What the user made: the program's settings and a document.
mkdir -p "$(dirname "$settings_file")" "$(dirname "$document")"
printf '<?xml version="1.0"?>\n<Pellox><AppConfig/></Pellox>\n' >"$settings_file"
printf '<?xml version="1.0"?>\n<Pellox><AppDoc/></Pellox>\n' >"$document"
cp "$settings_file" "$root/settings.kept"
cp "$document" "$root/document.kept"
rm "$folder/$main"

begin "second install over the first (/S)"
run "$installer" /S || fail "the second install ended with $?"
settle
end
expect_installed
cmp -s "$settings_file" "$root/settings.kept" || fail "the second install changed the settings"
cmp -s "$document" "$root/document.kept" || fail "the second install changed the document"

if [ -n "$stand_in" ]; then
  # The update check starts the installer and only then closes the window.
  cp "$stand_in" "$folder/$main"
  rm -f "$root/started" "$root/stop"
  run "$folder/$main" "$(run winepath -w "$root/started" | tr -d '\r')" "$(run winepath -w "$root/stop" | tr -d '\r')" &
  stand_in_pid=$!
  for ((i = 0; i < 600; i++)); do
    [ -e "$root/started" ] && break
    kill -0 $stand_in_pid 2>/dev/null || fail "the stand-in program did not start"
    sleep 0.1
  done
  [ -e "$root/started" ] || fail "the stand-in program did not start within a minute"
  begin "install while the program runs (/S), until it ends"
  run "$installer" /S &
  installer_pid=$!
  # However slow the machine, the installer must not end while the program runs.
  for ((i = 0; i < 30; i++)); do
    kill -0 $installer_pid 2>/dev/null || fail "the installer ended while $main was running"
    sleep 0.1
  done
  cmp -s "$stand_in" "$folder/$main" || fail "the installer replaced $main while it was running"
  touch "$root/stop"
  wait $stand_in_pid || fail "the stand-in program ended with $?"
  wait $installer_pid || fail "the installer ended with $? after the program had ended"
  settle
  end
  expect_installed
  ! cmp -s "$stand_in" "$folder/$main" || fail "the installer did not replace $main once it had ended"
fi

begin "silent uninstall (/S)"
run "$folder/Uninstall.exe" /S || fail "the uninstaller ended with $?"
settle
end
[ ! -e "$folder" ] || fail "the uninstaller left $(cd "$folder" && find . -mindepth 1 | head -n 5)"
[ ! -e "$link" ] || fail "the uninstaller left the Start-menu entry"
expect_no_key "$uninstall_key"
expect_no_key "$classes\\$progid"
expect_no_key "$classes\\$doc_ext"
cmp -s "$settings_file" "$root/settings.kept" || fail "the uninstaller changed or removed the settings"
cmp -s "$document" "$root/document.kept" || fail "the uninstaller changed or removed the document"

# Wine's user is an administrator, as one who runs the installer elevated.
begin "install for all users (/ALLUSERS /S)"
run "$installer" /ALLUSERS /S || fail "the install for all users ended with $?"
settle
end
folder="$prefix/drive_c/Program Files/$product"
link="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$product.lnk"
expect_installed
win_folder=$(run winepath -w "$folder" 2>/dev/null | tr -d '\r')
all_uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\'$product
expect_value "$all_uninstall_key" QuietUninstallString "\"$win_folder\\Uninstall.exe\" /ALLUSERS /S"
expect_value "HKLM\\Software\\Classes\\$doc_ext" "" "$progid"
expect_no_key "$uninstall_key"

if [ "$open_document" -eq 1 ]; then
  begin "a document opened by the shell"
  run start "$(run winepath -w "$document" | tr -d '\r')" || fail "the shell could not open the document"
  for ((i = 0; i < 600; i++)); do
    pgrep -f "$main.*kept$doc_ext" >/dev/null && break
    sleep 0.1
  done
  pgrep -f "$main.*kept$doc_ext" >/dev/null || fail "the shell did not start $main with the document"
  end
  WINEPREFIX=$prefix wineserver -k
fi

begin "uninstall for all users"
run "$folder/Uninstall.exe" /ALLUSERS /S || fail "the uninstaller for all users ended with $?"
settle
end
[ ! -e "$folder" ] || fail "the uninstaller left $folder"
[ ! -e "$link" ] || fail "the uninstaller left the all-users Start-menu entry"
expect_no_key "$all_uninstall_key"
expect_no_key "HKLM\\Software\\Classes\\$progid"
cmp -s "$settings_file" "$root/settings.kept" || fail "the uninstaller for all users changed the settings"
# A prefix takes some 400 MB; a failed run's stays for a look.
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
rm -rf "$root"
say "passed"
