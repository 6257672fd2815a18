#!/usr/bin/env bash
# Makes the source tarball and the Debian package from the committed tree, as a packager
# would on a fresh machine, and checks them: the tarball is the source alone, the package
# builds offline with dpkg-buildpackage and lintian finds no error and no warning in it.
#
#   tools/package.sh [OUT_DIR]         the tarball, the .deb and lintian's report in
#                                      OUT_DIR (default build-package/)
#   tools/package.sh --reproducible [OUT_DIR]
#                                      the same twice, in two folders of different
#                                      names, and fails unless both give byte-identical
#                                      programs and packages
#   tools/package.sh --autopkgtest [OUT_DIR]
#                                      then installs the package on this machine and runs
#                                      its autopkgtest (debian/tests) with autopkgtest's
#                                      null runner, and removes the package again; for CI
#                                      and for scratch machines
#
# It installs the Debian build tools it needs when missing (dpkg-dev, debhelper, lintian)
# and the package's build dependencies; it builds what is committed (HEAD), so commit
# first.
set -euo pipefail
cd "$(dirname "$0")/.."

twice=0
autopkgtest=0
case ${1:-} in
  --reproducible) twice=1 && shift ;;
  --autopkgtest) autopkgtest=1 && shift ;;
esac
out=$(mkdir -p "${1:-build-package}" && cd "${1:-build-package}" && pwd)

packages=(dpkg-dev debhelper lintian)
((autopkgtest == 0)) || packages+=(autopkgtest)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_install() {
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$@"
}
if ((${#missing[@]})); then
  echo "package: installing ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get update -qq
  apt_install "${missing[@]}" >/dev/null
fi
# The package's build dependencies, as debian/control names them.
if ! dpkg-checkbuilddeps debian/control 2>/dev/null; then
  echo "package: installing the build dependencies" >&2
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get build-dep -y -qq ./ >/dev/null
fi

version=$(dpkg-parsechangelog -l debian/changelog -S Version)
name=spanish-unit1-$version
# The source tarball: the committed tree only, under one folder named after the release.
git archive --format=tar --prefix="$name/" HEAD | gzip -9n >"$out/$name.tar.gz"
tar -tzf "$out/$name.tar.gz" >"$out/tarball.list"
if grep -Ev "^$name/" "$out/tarball.list" | grep -q . ||
  grep -Eq "^$name/(build[^/]*|\.git)/" "$out/tarball.list"; then
  echo "package: the tarball holds more than the source" >&2
  exit 1
fi
echo "package: $name.tar.gz, $(stat -c %s "$out/$name.tar.gz") bytes, $(wc -l <"$out/tarball.list") entries"

# One build from the tarball in a scratch folder named `where`; the package and the
# program it holds go to $out/`where`.
build_package() {
  local where=$1
  local scratch
  scratch=$(mktemp -d)
  mkdir -p "$scratch/$where"
  tar -xzf "$out/$name.tar.gz" -C "$scratch/$where"
  (cd "$scratch/$where/$name" && dpkg-buildpackage -us -uc -b >"$out/$where.build.log" 2>&1) || {
    tail -n 30 "$out/$where.build.log" >&2
    echo "package: dpkg-buildpackage failed; the log is $out/$where.build.log" >&2
    exit 1
  }
  rm -rf "${out:?}/$where"
  mkdir -p "$out/$where"
  cp "$scratch/$where"/*.deb "$scratch/$where"/*.changes "$scratch/$where"/*.buildinfo "$out/$where/"
  cp "$scratch/$where/$name/obj-"*/spanish-unit1 "$out/$where/spanish-unit1.unstripped"
  rm -rf "$scratch"
}

build_package a
changes=$(ls "$out"/a/*.changes)
lintian --fail-on error,warning --display-info --pedantic "$changes" >"$out/lintian.txt" 2>&1 || {
  cat "$out/lintian.txt" >&2
  echo "package: lintian found errors or warnings" >&2
  exit 1
}
deb=$(ls "$out"/a/spanish-unit1_*.deb)
echo "package: $deb, lintian: no error, no warning"
grep -v 'root privileges' "$out/lintian.txt" | sed 's/^/  /' || true

if ((autopkgtest)); then
  tests=$(mktemp -d)
  tar -xzf "$out/$name.tar.gz" -C "$tests"
  status=0
  "${sudo_cmd[@]}" autopkgtest "$deb" "$tests/$name/" -- null >"$out/autopkgtest.log" 2>&1 || status=$?
  sed -n '/@@@@ summary/,$p' "$out/autopkgtest.log" | grep -E '^[a-z]+ +(PASS|FAIL|SKIP)' || true
  "${sudo_cmd[@]}" dpkg -r spanish-unit1 >/dev/null
  rm -rf "$tests"
  if ((status)); then
    tail -n 40 "$out/autopkgtest.log" >&2
    echo "package: the autopkgtest failed; the log is $out/autopkgtest.log" >&2
    exit 1
  fi
fi

if ((twice)); then
  build_package other-folder
  status=0
  for f in spanish-unit1.unstripped $(cd "$out/a" && ls *.deb); do
    if cmp "$out/a/$f" "$out/other-folder/$f"; then
      echo "package: $f identical in both builds ($(sha256sum <"$out/a/$f" | cut -c1-16))"
    else
      status=1
    fi
  done
  exit "$status"
fi
