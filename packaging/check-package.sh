#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks it as an installation meets it: the
# package's contents and control data, lintian, the programs run from a scratch root (their help, a
# stand-in installation made and exported by the installed commands), the man pages, the desktop
# entry, the bash completion, and finally the package installed over the real folders inside a
# private mount namespace (nothing outside it changes): postinst run, the export run through
# /usr/bin without CORVIX_ROOT, the error log and the settings' rights.
#   packaging/check-package.sh BUILD_DIR
set -uo pipefail

if [ "${1:-}" = --inside ]; then
  inside=1
  shift
fi
build="$(realpath "$1")"
here="$(realpath "$(dirname "$0")")"
source_dir="$(dirname "$here")"
commands=(rendo-export rendo-inspect rendo-standin)
failures=0

ok() { echo "ok: $*"; }
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
check() {
  local what="$1"
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures package check(s) failed" >&2
    exit 1
  fi
  exit 0
}

# Where the Firebird engine looks for UDR modules: plugins/udr beside its own UDR engine.
udr_engine="$(dpkg -L firebird3.0-server-core | grep '/plugins/libudr_engine\.so$')"
udr_dir="$(dirname "$udr_engine")/udr"

# ---- Inside the private mount namespace ----------------------------------------------------------------
# The package's folders are laid over /usr, /etc and /var (overlays whose changes go to $work/upper),
# so the programs run at their installed paths and postinst works on the real files' copies.
if [ "${inside:-}" ]; then
  work="$2"
  root="$work/root"
  inst="$work/inst"
  for top in usr etc var; do
    mkdir -p "$work/upper/$top" "$work/work/$top"
    lower="/$top"
    [ -d "$root/$top" ] && lower="$root/$top:/$top"
    mount -t overlay overlay -o "lowerdir=$lower,upperdir=$work/upper/$top,workdir=$work/work/$top" "/$top" ||
      { fail "overlay of /$top"; finish; }
  done

  check "postinst configure runs" sh "$work/control/postinst" configure
  check "postinst is idempotent" sh "$work/control/postinst" configure
  check "the operators' group exists" bash -c "getent group rendo >/dev/null"
  check "AppInfo.ini belongs to root:rendo, mode 640" \
    test "$(stat -L -c '%U:%G %a' /usr/lib/rendo/app/AppInfo.ini)" = "root:rendo 640"
  check "the error log belongs to root:rendo, mode 660" \
    test "$(stat -L -c '%U:%G %a' /usr/lib/rendo/FB_ERROR.LOG)" = "root:rendo 660"
  check "an operator outside the group cannot read AppInfo.ini" \
    bash -c '! setpriv --reuid=nobody --regid=nogroup --clear-groups cat /usr/lib/rendo/app/AppInfo.ini 2>/dev/null'
  check "an operator of the group reads AppInfo.ini and appends to FB_ERROR.LOG" \
    setpriv --reuid=nobody --regid=nogroup --groups="$(getent group rendo | cut -d: -f3)" \
    sh -c 'cat /usr/lib/rendo/app/AppInfo.ini >/dev/null && : >>/usr/lib/rendo/FB_ERROR.LOG'
  outsider="$(mktemp -d /tmp/rendo-package-outsider.XXXXXX)"
  chown nobody "$outsider"
  check "an operator outside the group is told that AppInfo.ini cannot be read" bash -c "
    setpriv --reuid=nobody --regid=nogroup --clear-groups env XDG_RUNTIME_DIR='$outsider' TMPDIR='$outsider' \
      RENDO_PASSWORD=admin rendo-export --operator 10 --data '$outsider' --output '$outsider/out.xml' 2>&1 |
      grep -q '設定ファイル(AppInfo.ini)を参照できませんでした'"
  rm -rf "$outsider"
  group_id="$(getent group rendo | cut -d: -f3)"
  member() { setpriv --reuid=nobody --regid=nogroup --groups="$group_id" "$@"; }
  check "the log folder belongs to root:rendo, mode 755 (the group writes the logs, never the folder)" \
    test "$(stat -c '%U:%G %a' /var/log/rendo)" = "root:rendo 755"
  check "FB_ERROR.TXT belongs to root:rendo, mode 660" \
    test "$(stat -c '%U:%G %a' /var/log/rendo/FB_ERROR.TXT)" = "root:rendo 660"
  check "an operator of the group rewrites FB_ERROR.TXT" member sh -c 'printf x >/var/log/rendo/FB_ERROR.TXT'
  check "an operator of the group cannot put anything in place of a log" bash -c "
    $(declare -f member); group_id=$group_id
    ! member ln -sf /etc/shadow /var/log/rendo/FB_ERROR.LOG 2>/dev/null &&
    ! member mv /var/log/rendo/FB_ERROR.TXT /var/log/rendo/moved 2>/dev/null && test -f /var/log/rendo/FB_ERROR.TXT"
  check "the packaged UDR plugin is where the engine loads it" cmp -s "$root$udr_dir/librendo_udr.so" "$udr_dir/librendo_udr.so"

  # The suite's places outside the program: the registry and the all-users data of the stand-in.
  mkdir -p /etc/corvix /var/lib/CorvixZaimu "$work/xdg" "$work/tmp"
  cp "$inst/registry.ini" /etc/corvix/registry.ini
  cp "$inst/ProgramData/CorvixZaimu/CorvixZaimu.ini" /var/lib/CorvixZaimu/
  # The all-users settings as an administrator shares them with the operators' group.
  chgrp rendo /var/lib/CorvixZaimu/CorvixZaimu.ini
  chmod 640 /var/lib/CorvixZaimu/CorvixZaimu.ini
  export XDG_RUNTIME_DIR="$work/xdg" TMPDIR="$work/tmp" RENDO_PASSWORD=admin
  unset CORVIX_ROOT
  data="$inst/ProgramData/CorvixZaimu/data"
  if out="$(cd / && rendo-export --operator 10 --data "$data/0002" --output "$work/installed-0002.xml" 2>"$work/export.err")"; then
    check "rendo-export through /usr/bin prints the written path" test "$out" = "$work/installed-0002.xml"
    check "rendo-inspect through /usr/bin passes the file of the medical corporation" \
      sh -c "rendo-inspect '$work/installed-0002.xml' | grep -q 医療法人"
  else
    fail "rendo-export through /usr/bin without CORVIX_ROOT: $(cat "$work/export.err")"
  fi
  check "a root run leaves the shared settings readable by the group (mode 640)" \
    test "$(stat -c %a /var/lib/CorvixZaimu/CorvixZaimu.ini)" = 640
  before="$(wc -c </var/log/rendo/FB_ERROR.LOG)"
  rendo-export --operator 10 --data "$data/0009" --output "$work/broken.xml" >/dev/null 2>&1
  check "a damaged data set is refused and logged in /var/log/rendo/FB_ERROR.LOG" \
    test "$(wc -c </var/log/rendo/FB_ERROR.LOG)" -gt "$before" -a ! -e "$work/broken.xml"
  # A failed read of the books (a data set whose trial balance fails) writes a log line and its
  # detail. A link planted in place of the log (as the group of an older installation could) is never
  # written through, by root either; the detail goes to FB_ERROR.TXT in the log folder, nothing below
  # /usr; configuring the package again puts the log file back.
  printf "SET TERM ^;\nALTER PROCEDURE SP_KAISIMAE_KIKAN RETURNS (KAISI_N SMALLINT) AS BEGIN EXCEPTION E_SISANHYO_TAX; END^\n" |
    isql-fb -q -user SYSDBA "$data/0004/ldacc.fdb" >/dev/null 2>&1
  victim="$(mktemp)"
  chmod 600 "$victim"
  mv /var/log/rendo/FB_ERROR.LOG "$work/kept.log"
  ln -s "$victim" /var/log/rendo/FB_ERROR.LOG
  : >/var/log/rendo/FB_ERROR.TXT
  rendo-export --operator 10 --data "$data/0004" --output "$work/unread.xml" >/dev/null 2>&1
  check "a root run does not append its log line through a link in place of the log" test ! -s "$victim"
  check "a failed read of the books is written to /var/log/rendo/FB_ERROR.TXT" \
    bash -c "iconv -f CP932 -t UTF-8 /var/log/rendo/FB_ERROR.TXT | grep -q E_SISANHYO_TAX"
  check "postinst replaces a link in place of the log by the log file" \
    bash -c "sh '$work/control/postinst' configure && test -f /var/log/rendo/FB_ERROR.LOG -a ! -L /var/log/rendo/FB_ERROR.LOG"
  cat "$work/kept.log" >>/var/log/rendo/FB_ERROR.LOG
  rm -f "$victim"
  # The wizard as the desktop's menu starts it: it reads AppInfo.ini from its folder, passes the
  # version check on the suite's registry and reads the local settings; it is ended at its logon.
  QT_QPA_PLATFORM=offscreen strace -f -qq -e trace=openat -o "$work/wizard.trace" rendo >/dev/null 2>&1 &
  tracer=$!
  opened() { grep -qE "\"$1\", O_RDONLY[^=]*= [0-9]+$" "$work/wizard.trace" 2>/dev/null; }
  for _ in $(seq 300); do
    opened /var/lib/CorvixZaimu/CorvixZaimu.ini && break
    kill -0 "$tracer" 2>/dev/null || break
    sleep 0.1
  done
  wizard="$(pgrep -P "$tracer")"
  if [ -n "$wizard" ]; then
    kill -TERM "$wizard"
    sleep 2
    kill -KILL "$wizard" 2>/dev/null
  fi
  wait "$tracer"
  check "the wizard reads /usr/lib/rendo/app/AppInfo.ini" opened /usr/lib/rendo/app/AppInfo.ini
  check "the wizard loads /usr/lib/rendo/app/progress.avi" opened /usr/lib/rendo/app/progress.avi
  check "the wizard reads the suite's registry and its local settings" \
    bash -c "$(declare -f opened); work='$work'; opened /etc/corvix/registry.ini && opened /var/lib/CorvixZaimu/CorvixZaimu.ini"
  check "nothing is written into /usr" test -z "$(find "$work/upper/usr" -type f -print -quit)"
  finish
fi

# ---- The package ---------------------------------------------------------------------------------------
work="$(mktemp -d /tmp/rendo-package.XXXXXX)"
trap 'rm -rf "$work"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "cpack failed" >&2
  exit 1
fi
deb="$(ls "$work"/out/rendo_*.deb)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
ok "built $(basename "$deb")"

# Every entry: type (f file, x program, l link), path and the link's target or the file's mode.
expected="$work/expected"
{
  for c in rendo "${commands[@]}"; do
    echo "x usr/lib/rendo/app/$c -rwxr-xr-x"
    echo "l usr/bin/$c ../lib/rendo/app/$c"
  done
  echo "f usr/lib/rendo/app/QxProtect.so -rw-r--r--"
  echo "l usr/lib/rendo/app/AppInfo.ini /etc/rendo/AppInfo.ini"
  echo "f etc/rendo/AppInfo.ini -rw-r-----"
  echo "l usr/lib/rendo/app/progress.avi ../../../share/rendo/progress.avi"
  echo "f usr/share/rendo/progress.avi -rw-r--r--"
  echo "l usr/lib/rendo/app/schema ../../../share/rendo/schema"
  for sql in "$source_dir"/schema/*.sql; do echo "f usr/share/rendo/schema/$(basename "$sql") -rw-r--r--"; done
  echo "l usr/lib/rendo/FB_ERROR.LOG /var/log/rendo/FB_ERROR.LOG"
  echo "f ${udr_dir#/}/librendo_udr.so -rw-r--r--"
  echo "f usr/share/applications/rendo.desktop -rw-r--r--"
  echo "f usr/share/icons/hicolor/scalable/apps/rendo.svg -rw-r--r--"
  for size in 16 22 24 32 48 64 128 256; do echo "f usr/share/icons/hicolor/${size}x${size}/apps/rendo.png -rw-r--r--"; done
  for c in rendo "${commands[@]}"; do echo "f usr/share/man/man1/$c.1.gz -rw-r--r--"; done
  echo "f usr/share/bash-completion/completions/rendo-export -rw-r--r--"
  echo "l usr/share/bash-completion/completions/rendo-inspect rendo-export"
  echo "l usr/share/bash-completion/completions/rendo-standin rendo-export"
  echo "f usr/share/doc/rendo/copyright -rw-r--r--"
  echo "f usr/share/doc/rendo/changelog.gz -rw-r--r--"
  echo "f usr/share/lintian/overrides/rendo -rw-r--r--"
} | sort >"$expected"
# The same from dpkg-deb -c, directories left out.
dpkg-deb -c "$deb" | awk '{
    mode = $1; owner = $2; path = substr($6, 3)
    if (owner != "root/root") print "owner " path " " owner
    if (mode ~ /^d/) next
    if (mode ~ /^l/) print "l " path " " $8
    else if (mode ~ /x/) print "x " path " " mode
    else print "f " path " " mode
  }' | sort >"$work/actual"
if diff -u "$expected" "$work/actual" >"$work/contents.diff"; then
  ok "the package holds exactly the expected files, links and modes, all root's"
else
  fail "contents differ from the expected (- expected, + in the package):"
  grep '^[-+][^-+]' "$work/contents.diff" >&2
fi

field() { dpkg-deb -f "$deb" "$1"; }
check "Package rendo, Version $version" test "$(field Package) $(field Version)" = "rendo $version"
for dependency in firebird3.0-server-core libfbclient2 libqt6widgets6 libxml2 libssl3 adduser fonts-ipafont-gothic; do
  check "Depends on $dependency" grep -qE "(^|[ ,|])$dependency( |,|$)" <<<"$(field Depends)"
done
check "Recommends qt6-translations-l10n" grep -qE "(^|[ ,|])qt6-translations-l10n( |,|$)" <<<"$(field Recommends)"
mkdir -p "$work/control"
dpkg-deb -e "$deb" "$work/control"
check "AppInfo.ini is a conffile" grep -qx /etc/rendo/AppInfo.ini "$work/control/conffiles"
for script in postinst postrm; do
  check "$script is a valid shell script" sh -n "$work/control/$script"
done

if lintian --pedantic --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1; then
  ok "lintian: no errors or warnings"
else
  fail "lintian:"
  cat "$work/lintian.log" >&2
fi

# ---- The programs in a scratch root --------------------------------------------------------------------
root="$work/root"
dpkg -x "$deb" "$root"
app="$root/usr/lib/rendo/app"
for c in rendo "${commands[@]}"; do
  check "/usr/bin/$c leads to the program folder" test "$(realpath "$root/usr/bin/$c")" = "$app/$c"
done
for elf in "$app"/rendo "${commands[@]/#/$app/}" "$app/QxProtect.so" "$root$udr_dir/librendo_udr.so"; do
  check "$(basename "$elf") finds every library it needs" bash -c "! ldd '$elf' | grep -q 'not found'"
done
# The inspector reads files only: neither the Firebird client nor the windows' library.
check "rendo-inspect needs neither libfbclient nor Qt Widgets" \
  bash -c "! objdump -p '$app/rendo-inspect' | grep -E 'NEEDED +(libfbclient|libQt6Widgets)'"
check "QxProtect.so has P_Check1 and P_Protect1" \
  test "$(nm -D --defined-only "$app/QxProtect.so" | grep -cwE 'P_Check1|P_Protect1')" = 2
check "the UDR module has its entry point" bash -c "nm -D --defined-only '$root$udr_dir/librendo_udr.so' | grep -qw firebird_udr_plugin"
check "AppInfo.ini beside the programs (through /etc/rendo) is CP932 and names the suite" \
  bash -c "iconv -f CP932 -t UTF-8 '$root/etc/rendo/AppInfo.ini' | grep -qx 'AppTitle=Corvix財務'"
check "progress.avi beside the programs is an animated GIF" \
  test "$(gm identify "$root/usr/share/rendo/progress.avi" | grep -c ' GIF 272x60')" -gt 1
check "the schema beside the programs holds the scripts" test -f "$app/schema/system.sql" -a -f "$app/schema/data.sql"

for c in "${commands[@]}"; do
  check "$c --help" bash -c "'$root/usr/bin/$c' --help | grep -q '^usage: $c'"
done

# No installed program holds a path of the tree it was built in (a fallback there would load what
# lies there), and every one is built with Debian's hardening: stack protector, _FORTIFY_SOURCE,
# full RELRO with BIND_NOW (hardening-check when devscripts is installed, else readelf).
elves=("$app"/rendo "${commands[@]/#/$app/}" "$app/QxProtect.so" "$root$udr_dir/librendo_udr.so")
for elf in "${elves[@]}"; do
  check "$(basename "$elf") holds no path of the build or source tree" \
    bash -c "! grep -qaF -e '$source_dir/' -e '$build/' '$elf'"
done
unhardened() {
  local elf=$1 program=$2 missing=""
  if command -v hardening-check >/dev/null; then
    hardening-check --quiet $([ "$program" ] || echo --nopie --nofortify) "$elf" >/dev/null || missing=" (hardening-check)"
  fi
  local symbols
  symbols="$(readelf -W --dyn-syms "$elf")"
  grep -q GNU_RELRO <<<"$(readelf -lW "$elf")" || missing+=" relro"
  grep -qE '\(BIND_NOW\)|\(FLAGS(_1)?\).*\bNOW\b' <<<"$(readelf -dW "$elf")" || missing+=" bindnow"
  grep -q ' __stack_chk_fail' <<<"$symbols" || missing+=" stack-protector"
  if [ "$program" ]; then
    grep -qE ' __[a-z0-9_]+_chk(@|$)' <<<"$symbols" || missing+=" fortify"
    grep -qE 'Type: +DYN' <<<"$(readelf -hW "$elf")" || missing+=" pie"
  fi
  echo "$missing"
}
for elf in "${elves[@]}"; do
  program=""
  [ "${elf%.so}" = "$elf" ] && program=1
  missing="$(unhardened "$elf" "$program")"
  check "$(basename "$elf") is built with Debian's hardening flags${missing:+ (missing:$missing)}" test -z "$missing"
done

# A stand-in installation and an export made by the installed commands alone: the tool must take
# its schema and protection library from the package, not from the tree it was built in.
inst="$work/inst"
if strace -f -qq -e trace=openat -o "$work/standin.trace" "$root/usr/bin/rendo-standin" --root "$inst" >"$work/standin.out" 2>"$work/standin.err"; then
  ok "rendo-standin --root made the installation"
  check "rendo-standin tells how to log on (operator 10, password admin)" \
    grep -qE '^  operator 10 .* password admin ' "$work/standin.out"
  opened="$(grep -oE '"[^"]*\.(sql|so)"' "$work/standin.trace" | tr -d '"' | grep -E '/schema/|QxProtect' | grep -v "^$inst/")"
  check "rendo-standin read its schema and library from the package" \
    test -n "$opened" -a -z "$(grep -v "^$app/" <<<"$opened")"
  [ -z "$(grep -v "^$app/" <<<"$opened")" ] || echo "  opened outside the package: $(grep -v "^$app/" <<<"$opened" | sort -u)" >&2
  # The shipped AppInfo.ini must do for the programs what the stand-in's own does.
  cp "$root/etc/rendo/AppInfo.ini" "$inst/app/AppInfo.ini"
  out="$inst/Documents/linkage-0001.xml"
  if CORVIX_ROOT="$inst" RENDO_PASSWORD=admin "$root/usr/bin/rendo-export" --operator 10 \
      --data "$inst/ProgramData/CorvixZaimu/data/0001" --output "$out" >"$work/export.out" 2>"$work/export.err"; then
    check "rendo-export prints the written path" test "$(cat "$work/export.out")" = "$out"
    check "rendo-inspect passes the file and shows the company" \
      bash -c "'$root/usr/bin/rendo-inspect' '$out' | grep -q '株式会社コルヴィクス商事'"
  else
    fail "rendo-export with CORVIX_ROOT: $(cat "$work/export.err")"
  fi
else
  fail "rendo-standin --root: $(cat "$work/standin.err")"
fi

# ---- Man pages -----------------------------------------------------------------------------------------
man1="$root/usr/share/man/man1"
for c in rendo "${commands[@]}"; do
  check "man page of $c renders without warnings" \
    test -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man1/$c.1.gz" 2>&1 >/dev/null)"
  check "man page of $c has its whatis line" bash -c "lexgrog '$man1/$c.1.gz' | grep -q '\"$c - '"
done
for c in "${commands[@]}"; do
  page="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man1/$c.1.gz" 2>/dev/null | sed 's/‐//g')"
  missing=""
  for option in $("$root/usr/bin/$c" --help | grep -oE -- '(^|[^a-z0-9-])--[a-z][a-z0-9-]*' | sed -E 's/^[^-]//' | sort -u); do
    grep -q -- "$option" <<<"$page" || missing+=" $option"
  done
  check "man page of $c names every option of its --help${missing:+ (missing:$missing)}" test -z "$missing"
done
for c in rendo "${commands[@]}"; do
  page="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man1/$c.1.gz" 2>/dev/null)"
  for section in ENVIRONMENT PRIVILEGES; do check "man page of $c has $section" grep -q "^$section" <<<"$page"; done
done
check "rendo-inspect's man page tells --diff's and --pdf's exit statuses" \
  bash -c "LC_ALL=C.UTF-8 MANWIDTH=200 man -l '$man1/rendo-inspect.1.gz' 2>/dev/null | grep -q 'Exit status: 0 equal, 1 different'"
check "rendo-standin's man page tells the operators' passwords" \
  bash -c "LC_ALL=C.UTF-8 MANWIDTH=200 man -l '$man1/rendo-standin.1.gz' 2>/dev/null | grep -q 'password admin'"
# The Japanese catalogue built into the installed programs.
check "rendo-inspect --help is Japanese under a Japanese locale" \
  bash -c "LC_ALL= LC_MESSAGES= LANG=ja_JP.UTF-8 '$root/usr/bin/rendo-inspect' --help | grep -q '^使い方:'"

# ---- Desktop entry and icon ----------------------------------------------------------------------------
desktop="$root/usr/share/applications/rendo.desktop"
check "the desktop entry is valid" desktop-file-validate "$desktop"
check "the desktop entry starts /usr/bin/rendo" test -x "$root/usr/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")"
check "the desktop entry names the icon" grep -qx 'Icon=rendo' "$desktop"
for size in 16 22 24 32 48 64 128 256; do
  check "icon of ${size}x${size} pixels" \
    test "$(gm identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x${size}/apps/rendo.png")" = "${size}x${size}"
done

# ---- Bash completion -----------------------------------------------------------------------------------
# bash-completion loads a command's completion by its name from XDG_DATA_DIRS; the options and their
# values come from the installed command's --help.
files="$work/files"
mkdir -p "$files/台帳" "$files/dir2"
: >"$files/帳簿.xml"
complete_words() {
  XDG_DATA_DIRS="$root/usr/share" PATH="$root/usr/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    cd "$1"; shift
    __load_completion "$1" || exit 3
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    $(complete -p "$1" | sed -E "s/.* -F ([^ ]+) .*/\1/") "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " " | sed "s/ $//"' - "$files" "$@"
}
while IFS='|' read -r line want; do
  read -ra words <<<"$line"
  [[ $line == *" " ]] && words+=("")
  got="$(complete_words "${words[@]}")"
  check "completion of \"$line\" gives \"$want\"${got:+ (got \"$got\")}" test "$got" = "$want"
done <<'EOF'
rendo-export --p|--password-file --pdf --pdf-combined --period
rendo-export --period |full half
rendo-export --tax in|inclusive
rendo-export --kind |corporation medical
rendo-export --operator |
rendo-export --output-dir |dir2 台帳
rendo-export --output 帳|帳簿.xml
rendo-inspect --h|--help --html
rendo-inspect |dir2 台帳 帳簿.xml
rendo-standin --root |dir2 台帳
rendo-standin --m|--many
EOF

# ---- Installed over the real folders, in a private mount namespace -------------------------------------
if [ -d "$inst" ]; then
  if unshare --mount --propagation private "$0" --inside "$build" "$work"; then
    ok "the installed package works in place"
  else
    fail "the installed package in place (see above)"
  fi
fi
finish
