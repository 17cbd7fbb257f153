# Sourced: debian_mirror prints the Debian archive this machine's apt already
# uses (its main "debian" entry), unless DEBIAN_MIRROR names another; fails
# when there is none.
debian_mirror() {
  if [[ -n "${DEBIAN_MIRROR:-}" ]]; then echo "$DEBIAN_MIRROR"; return; fi
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '$1 == "URIs:" { for (i = 2; i <= NF; i++) print $i }' | grep -E '/debian/?$' | head -n1 || true)
  [[ -n "$uri" ]] || uri=$(cat /etc/apt/sources.list 2>/dev/null |
        awk '$1 == "deb" { print ($2 ~ /^\[/) ? $3 : $2 }' | grep -E '/debian/?$' | head -n1 || true)
  if [[ -z "$uri" ]]; then
    echo "no Debian archive in the apt sources; set DEBIAN_MIRROR" >&2
    return 1
  fi
  echo "${uri%/}"
}
