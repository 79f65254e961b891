#!/bin/bash
# Builds the .deb and the .rpm into build/packages/ (CPack, cmake/OstrelPackage.cmake).
# With --check, then checks them: lintian (no errors), the desktop entry and the AppStream
# metadata, and the .deb's program run from a read-only root by an unprivileged user with a
# scratch HOME, which must write nowhere else.
set -e
cd "$(dirname "$0")/.."
case "$1" in
  "") check= ;;
  --check) check=1 ;;
  *) echo "usage: scripts/package.sh [--check]" >&2; exit 2 ;;
esac

scripts/setup.sh --packaging
scripts/build.sh
rm -rf build/packages
cpack --config build/CPackConfig.cmake >build/cpack.log 2>&1 || { cat build/cpack.log >&2; exit 1; }
rm -rf build/packages/_CPack_Packages
deb=$(ls build/packages/ostrel_*.deb)
rpm=$(ls build/packages/ostrel-*.rpm)
echo "Built: $deb $rpm"
[ -n "$check" ] || exit 0

fail() { echo "package check: $*" >&2; exit 1; }

echo "== lintian"
lintian --fail-on error --info "$deb" || fail "lintian found errors"
echo "== dependencies"
dpkg-deb -f "$deb" Depends
dpkg-deb -f "$deb" Depends | grep -q libxlsxwriter || fail "the .deb does not depend on libxlsxwriter"
rpm -qp --requires "$rpm" | grep -q 'libxlsxwriter.so' || fail "the .rpm does not require libxlsxwriter.so"
rpm -qp --requires "$rpm" | grep -q 'libQt6Widgets.so.6' || fail "the .rpm does not require libQt6Widgets.so.6"

scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
echo "== desktop entry and metainfo"
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml || fail "appstreamcli validate"

chmod -R a-w "$root"
home="$scratch/home"
mkdir -p "$home"
chown nobody "$home"
marker="$scratch/marker"
touch "$marker"
sleep 1
# The user's whole environment, with nothing that points outside HOME.
as_nobody() {
  runuser -u nobody -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 TMPDIR="$home/tmp" \
    XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen "$root/usr/bin/ostrel" "$@"
}
runuser -u nobody -- mkdir -m 700 "$home/tmp" "$home/run"
echo "== ostrel --version"
version=$(dpkg-deb -f "$deb" Version)
[ "$(as_nobody --version)" = "Острел $version" ] || fail "ostrel --version is not the package's $version"
echo "== batch print of the demo journal"
as_nobody "$root/usr/share/ostrel/demo.db3" --print list --pdf "$home/list.pdf" || fail "ostrel --print"
pages=$(pdfinfo "$home/list.pdf" | awk '/^Pages:/ { print $2 }')
[ "${pages:-0}" -ge 1 ] || fail "list.pdf has no pages"
echo "== CSV export"
as_nobody "$root/usr/share/ostrel/demo.db3" --export-csv "$home/demo.csv" || fail "ostrel --export-csv"
[ "$(wc -l <"$home/demo.csv")" -ge 25 ] || fail "demo.csv lacks the demo's graduates"

echo "== where the runs wrote"
[ -s "$home/.config/ostrel/lumo.ini" ] || fail "no settings file in ~/.config/ostrel"
ls "$home/.local/share/ostrel/Blanks/Defaults/"*.fr3 "$home/.local/share/ostrel/Templates/"*.dtmpl >/dev/null \
  || fail "the user data folder ~/.local/share/ostrel was not filled"
outside=$(find / -xdev \( -path /proc -o -path "$home" \) -prune -o -user nobody -newer "$marker" -print 2>/dev/null;
          find /dev/shm -user nobody -newer "$marker" -print 2>/dev/null)
[ -z "$outside" ] || fail "written outside HOME: $outside"
echo "Package check passed: $pages page(s) printed, $(($(wc -l <"$home/demo.csv"))) CSV lines."
