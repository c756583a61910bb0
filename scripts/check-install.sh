#!/usr/bin/env bash
# Installs a build into a scratch folder the way a package does (DESTDIR, prefix /usr)
# and checks the tree: every file is there, both programs run and tell the version set in
# CMakeLists.txt, the desktop entry and the AppStream metainfo pass their validators, and
# the manual pages format without a warning.
#   scripts/check-install.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
version=$(sed -n 's/^#define QENTOOL_VERSION "\(.*\)"$/\1/p' \
  "$build/include/qen_version/qentool_version.h")
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() {
  echo "check-install: $*" >&2
  exit 1
}
DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
usr="$dest/usr"
id=org.qentool.qentool
for file in bin/qentool bin/qensim "share/applications/$id.desktop" \
  "share/icons/hicolor/scalable/apps/$id.svg" "share/metainfo/$id.metainfo.xml" \
  share/man/man1/qentool.1.gz share/man/man1/qensim.1.gz share/doc/qentool/README.md \
  share/doc/qentool/LICENSE share/doc/qentool/copyright share/doc/qentool/changelog.gz \
  share/doc/qentool/TEST_PLANS.md share/doc/qentool/examples/end_of_line.json; do
  [ -e "$usr/$file" ] || fail "the install tree lacks $file"
done
for program in qentool qensim; do
  said=$("$usr/bin/$program" --version)
  [ "$said" = "$program $version" ] || fail "$program --version says \"$said\", not $version"
done
desktop-file-validate "$usr/share/applications/$id.desktop" || fail "the desktop entry is not valid"
grep -qx "Exec=qentool" "$usr/share/applications/$id.desktop" || fail "the desktop entry does not start qentool"
appstreamcli validate --no-net --pedantic "$usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "the AppStream metainfo is not valid (appstreamcli validate --no-net says why)"
grep -q "<release version=\"$version\"" "$usr/share/metainfo/$id.metainfo.xml" ||
  fail "the AppStream metainfo has no release $version"
/usr/bin/python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' \
  "$usr/share/icons/hicolor/scalable/apps/$id.svg" || fail "the icon is not well-formed SVG"
for page in "$usr"/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  zcat "$page" | grep -q "$version" || fail "$(basename "$page") does not carry the version $version"
done
zcat "$usr/share/doc/qentool/changelog.gz" | head -1 | grep -q "qentool ($version)" ||
  fail "the changelog does not begin with $version"
echo "check-install: qentool $version installs complete and valid"
