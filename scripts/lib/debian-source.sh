# Fetches and unpacks a Debian source package without touching the system's apt
# configuration: a deb-src list of our own is made from the machine's own sources
# (so no host name is written in the project), with private lists and archives.
#   debian_source <work folder> <source package> <version> <unpack to>
debian_source() {
  local work=$1 package=$2 version=$3 dest=$4
  debian_apt "$work"
  echo "fetching the $package $version source" >&2
  mkdir -p "$work/dl"
  (cd "$work/dl" && apt-get "${debian_apt_opts[@]}" source -qq --download-only "$package=$version" >&2)
  rm -rf "$dest"
  dpkg-source -x --no-check "$work/dl/${package}_"*.dsc "$dest" >/dev/null
}

# The versions of a source package the mirror lists in a series (an upstream
# version prefix such as "3.0."), newest first: the mirror keeps only the current
# releases of a package, which may be newer than the one installed here.
#   debian_source_versions <work folder> <source package> <series>
debian_source_versions() {
  local work=$1 package=$2 series=$3
  debian_apt "$work"
  apt-cache "${debian_apt_opts[@]}" showsrc "$package" | sed -n "s/^Version: \($series.*\)/\1/p" |
    sort -rVu
}

# A private apt for source packages in <work>/apt, updated once; sets debian_apt_opts.
debian_apt() {
  local work=$1 f
  [ "${debian_apt_work:-}" = "$work" ] && return 0
  mkdir -p "$work/apt/lists/partial" "$work/apt/archives/partial" "$work/apt/parts"
  {
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && awk 'BEGIN{RS=""; ORS="\n\n"} /(^|\n)Types:[^\n]*deb/ {sub(/Types:[^\n]*/, "Types: deb-src"); print}' "$f"
    done
  } > "$work/apt/sources.any"
  # One-line and deb822 entries cannot share a file.
  grep -E '^deb-src ' "$work/apt/sources.any" > "$work/apt/sources.list" || true
  grep -vE '^deb-src ' "$work/apt/sources.any" > "$work/apt/src.sources" || true
  rm -f "$work/apt/parts/src.sources"
  [ -s "$work/apt/src.sources" ] && mv "$work/apt/src.sources" "$work/apt/parts/src.sources"
  debian_apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/parts"
                   -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache::Archives=$work/apt/archives"
                   -o "APT::Sandbox::User=root" -o "Acquire::Languages=none")
  apt-get "${debian_apt_opts[@]}" update -qq >&2
  debian_apt_work=$work
}
