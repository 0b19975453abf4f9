#!/usr/bin/env bash
# Checks of the Debian package, run by CTest with the label "package".
#   package_test.sh build BUILD_DIR OUT_DIR    make the package into OUT_DIR (the fixture)
#   package_test.sh checks OUT_DIR             file list, desktop entry, metainfo, lintian
#   package_test.sh runs OUT_DIR SOURCE_DIR    unpacked under a temporary root, run by a user
#                                              who is not root, with a temporary home
set -euo pipefail

step="$1"
fail() { echo "FAIL: $*" >&2; exit 1; }

# the_deb DIR [PACKAGE]: the package's .deb in DIR (velmora, or velmora-batch).
the_deb() {
  local name="${2:-velmora}"
  local debs=("$1"/"$name"_*_amd64.deb)
  [[ -f "${debs[0]}" ]] || fail "no ${name}_*_amd64.deb in $1"
  echo "${debs[0]}"
}

case "$step" in
build)
  build_dir="$2" out="$3"
  rm -rf "$out" && mkdir -p "$out"
  # The package's times are the last commit's, as scripts/package makes them.
  if [[ -z "${SOURCE_DATE_EPOCH:-}" ]] && epoch="$(git -C "$(dirname "$0")" log -1 --format=%ct 2>/dev/null)"; then
    export SOURCE_DATE_EPOCH="$epoch"
  fi
  cpack --config "$build_dir/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; fail "cpack"; }
  the_deb "$out" >/dev/null
  the_deb "$out" velmora-batch >/dev/null
  ;;

checks)
  deb="$(the_deb "$2")"
  batch_deb="$(the_deb "$2" velmora-batch)"
  version="$(dpkg-deb -f "$deb" Version)"
  [[ "$(basename "$deb")" == "velmora_${version}_amd64.deb" ]] || fail "file name $(basename "$deb")"
  [[ "$(basename "$batch_deb")" == "velmora-batch_${version}_amd64.deb" ]] ||
    fail "file name $(basename "$batch_deb")"
  listing_of() { dpkg-deb -c "$1" | awk '{print $NF}' | sed 's|^\./|/|'; }
  listing="$(listing_of "$deb")"
  batch_listing="$(listing_of "$batch_deb")"
  expected=(
    /usr/bin/velmora
    /usr/share/velmora/orvelicon.ico /usr/share/velmora/azure.tcl
    /usr/share/velmora/distillation_column_t1T.png
    /usr/share/applications/org.velmora.velmora.desktop
    /usr/share/metainfo/org.velmora.velmora.metainfo.xml
    /usr/share/man/man1/velmora.1.gz
    /usr/share/doc/velmora/copyright /usr/share/doc/velmora/changelog.gz
  )
  for side in 16 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${side}x${side}/apps/velmora.png")
  done
  for f in "${expected[@]}"; do
    grep -qxF "$f" <<<"$listing" || fail "the package lacks $f"
  done
  for f in /usr/bin/velmora-batch /usr/share/man/man1/velmora-batch.1.gz \
    /usr/share/doc/velmora-batch/examples/defaults.csv \
    /usr/share/doc/velmora-batch/copyright /usr/share/doc/velmora-batch/changelog.gz; do
    grep -qxF "$f" <<<"$batch_listing" || fail "velmora-batch lacks $f"
  done
  # Each file in one package only.
  both="$(comm -12 <(grep -v '/$' <<<"$listing" | sort) <(grep -v '/$' <<<"$batch_listing" | sort))"
  [[ -z "$both" ]] || fail "in both packages: $both"
  # Nothing of the portable layout or the build tree slips in.
  if grep -vE '^/usr/(bin|share)/' <<<"$listing$batch_listing" | grep -vxE '/|/usr/'; then
    fail "files outside /usr/bin and /usr/share"
  fi
  has() { [[ ",$1," == *", $2"[\ ,]* || "$1" == "$2"[\ ,]* ]]; }
  depends="$(dpkg-deb -f "$deb" Depends)"
  for d in libtk8.6 libtcl8.6 libcairo2 fonts-liberation fonts-dejavu-core; do
    has "$depends" "$d" || fail "Depends lacks $d: $depends"
  done
  has "$(dpkg-deb -f "$deb" Recommends)" xdg-utils || fail "xdg-utils is not recommended"
  # A server without a display takes the batch tool without the window's toolkit.
  batch_depends="$(dpkg-deb -f "$batch_deb" Depends)"
  for d in libcairo2 fonts-dejavu-core; do
    has "$batch_depends" "$d" || fail "velmora-batch's Depends lack $d: $batch_depends"
  done
  for d in libtk8.6 libtcl8.6 libxrandr2 xdg-utils fonts-liberation; do
    has "$batch_depends" "$d" && fail "velmora-batch depends on $d: $batch_depends"
  done

  root="$(mktemp -d)"
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$deb" "$root"
  # Icons are PNG images of the size their folder names.
  for side in 16 24 32 48 64 128 256; do
    file "$root/usr/share/icons/hicolor/${side}x${side}/apps/velmora.png" |
      grep -q "PNG image data, $side x $side," || fail "icon ${side}x${side}"
  done
  desktop="$root/usr/share/applications/org.velmora.velmora.desktop"
  metainfo="$root/usr/share/metainfo/org.velmora.velmora.metainfo.xml"
  grep -qx 'Categories=Education;Chemistry;' "$desktop" || fail "desktop entry categories"
  grep -qx 'StartupWMClass=Velmora' "$desktop" || fail "desktop entry window class"
  grep -q '<id>org.velmora.velmora</id>' "$metainfo" || fail "metainfo component ID"
  grep -q '<launchable type="desktop-id">org.velmora.velmora.desktop</launchable>' "$metainfo" ||
    fail "metainfo launchable"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo lacks the release $version"
  [[ -n "$(dpkg-deb -f "$deb" Homepage)" ]] || fail "no Homepage"
  out="$(desktop-file-validate "$desktop" 2>&1)" || true
  echo "$out"
  grep -q 'error:' <<<"$out" && fail "desktop-file-validate"
  appstreamcli validate --no-net "$metainfo" ||
    fail "appstreamcli validate"
  dpkg-deb -x "$batch_deb" "$root"
  zcat "$root/usr/share/man/man1/velmora-batch.1.gz" | grep -q '^\.SH EXIT STATUS' || fail "manual page"
  grep -q 'StartupNotify=false' "$desktop" || fail "start-up notification promised"
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
    "$root/usr/share/doc/velmora/copyright" || fail "copyright format"
  out="$(lintian --tag-display-limit 0 "$deb" "$batch_deb" 2>&1 | grep -v 'running with root privileges' || true)"
  echo "$out"
  grep -q '^E: ' <<<"$out" && fail "lintian reports errors"
  grep -E 'hardening-no-|binary-has-unneeded-rpath' <<<"$out" && fail "lintian: hardening"
  echo "package checks passed: $(basename "$deb") $(basename "$batch_deb")"
  ;;

runs)
  deb="$(the_deb "$2")" source_dir="$3"
  if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: the runs as a user who is not root need root (runuser)"
    exit 77
  fi
  user=nobody
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  chmod 755 "$work"
  mkdir "$work/root" "$work/home"
  dpkg-deb -x "$deb" "$work/root"
  dpkg-deb -x "$(the_deb "$2" velmora-batch)" "$work/root"
  chown "$user" "$work/home"
  as_user() {
    runuser -u "$user" -- env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 "$@"
  }
  prefix="$work/root/usr"

  for program in velmora velmora-batch; do
    version="$(as_user "$prefix/bin/$program" --version)"
    [[ "$version" == "$program $(dpkg-deb -f "$deb" Version)" ]] || fail "$program --version: $version"
  done

  # The batch keeps its rule: results under the current folder.
  cp "$prefix/share/doc/velmora-batch/examples/defaults.csv" "$work/home/cases.csv"
  as_user mkdir "$work/home/class"
  (cd "$work/home/class" && as_user "$prefix/bin/velmora-batch" ../cases.csv --name Pkg --quiet) ||
    fail "velmora-batch"
  results="$work/home/class/Results/Velmora_Pkg"
  for f in Velmora_Pkg_Results.xlsx Velmora_Pkg_Graph_Run1.png Velmora_Pkg_Graph_Run2.png; do
    [[ -s "$results/$f" ]] || fail "the batch did not write $results/$f"
  done
  [[ "$(stat -c %U "$results/Velmora_Pkg_Results.xlsx")" == "$user" ]] || fail "owner of the workbook"
  [[ ! -e "$work/home/Documents" ]] || fail "the batch wrote into the documents folder"

  # The window: starts from the unpacked tree (so it found its picture, icon and theme: a
  # missing asset stops it at once) and saves its run in the user's documents folder.
  cp "$(dirname "$0")/window_run.sh" "$work/window_run.sh"
  chmod 755 "$work/window_run.sh"
  as_user "$work/window_run.sh" "$prefix/bin/velmora" \
    "$work/home/Documents/Velmora/Results/Velmora_Data/Velmora_Data_Results.xlsx" ||
    fail "the window's run"
  [[ -s "$work/home/Documents/Velmora/Results/Velmora_Data/Velmora_Data_Graph_Run1.png" ]] ||
    fail "the window's picture"
  [[ ! -e "$work/root/usr/bin/Results" ]] || fail "the window wrote beside the program"
  lock="$work/home/Documents/Velmora/Results/.Velmora_Data.lock"
  [[ "$(stat -c %a "$lock")" == 600 ]] || fail "lock file mode $(stat -c %a "$lock")"

  # Documents that cannot be written: the window saves in ~/Velmora instead.
  rm -rf "$work/home/Documents/Velmora"
  chmod 555 "$work/home/Documents"
  as_user "$work/window_run.sh" "$prefix/bin/velmora" \
    "$work/home/Velmora/Results/Velmora_Data/Velmora_Data_Results.xlsx" ||
    fail "the window's run with read-only documents"

  # Without a display: usage and version; anything else is refused with the usage.
  as_user "$prefix/bin/velmora" --help | grep -q -- '--version' || fail "velmora --help"
  set +e
  as_user "$prefix/bin/velmora" --bogus >/dev/null 2>"$work/bogus.txt"
  status=$?
  set -e
  [[ $status -eq 2 ]] && grep -q 'Usage: velmora' "$work/bogus.txt" || fail "velmora --bogus: $status"
  echo "package runs passed"
  ;;
*)
  fail "unknown step $step"
  ;;
esac
