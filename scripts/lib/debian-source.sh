# Fetches and unpacks a Debian source package without touching the system's apt
# configuration: a deb-src list of our own is made from the machine's own sources
# (so no host name is written in the project), with private lists and archives.
#   debian_source <work folder> <source package> <version> <unpack to>
debian_source() {
  local work=$1 package=$2 version=$3 dest=$4 f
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
  local apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=$work/apt/parts"
                  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache::Archives=$work/apt/archives"
                  -o "APT::Sandbox::User=root" -o "Acquire::Languages=none")
  echo "fetching the $package $version source" >&2
  apt-get "${apt_opts[@]}" update -qq >&2
  mkdir -p "$work/dl"
  (cd "$work/dl" && apt-get "${apt_opts[@]}" source -qq --download-only "$package=$version" >&2)
  rm -rf "$dest"
  dpkg-source -x --no-check "$work/dl/${package}_"*.dsc "$dest" >/dev/null
}
