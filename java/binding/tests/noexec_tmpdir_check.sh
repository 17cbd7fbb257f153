#!/usr/bin/env bash
# noexec_tmpdir_check.sh <java> <binding-classpath> <test-classes>
#
# Points java.io.tmpdir at a tmpfs mounted noexec, where a copied library can
# be written but not loaded, and checks that the binding then loads its
# libraries from the user's cache directory instead. Mounting needs root with
# CAP_SYS_ADMIN; elsewhere the check is skipped (exit 77).
set -euo pipefail
java=$1 classpath=$2 test_classes=$3
work=$(mktemp -d)
mnt=$work/noexec-tmp
mkdir -p "$mnt" "$work/cache"
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  rm -rf "$work"
}
trap cleanup EXIT
if ! mount -t tmpfs -o noexec,nosuid,size=64m tmpfs "$mnt" 2>/dev/null; then
  echo "cannot mount a noexec tmpfs here: skipped"
  exit 77
fi
out=$(env -u VELLICOR_LIBRARY_PATH -u QUORVANE_LIBRARY_PATH -u VORN_LIBRARY_DIR XDG_CACHE_HOME="$work/cache" \
      LANG=C LC_ALL=C "$java" --enable-native-access=ALL-UNNAMED -Djava.io.tmpdir="$mnt" \
      -cp "$classpath:$test_classes" io.vorn.natives.LoaderProbe 2>&1)
echo "$out"
# A library loaded from the noexec mount means this JVM's loads do not meet
# the kernel's check: a JVM under qemu-user (the portable builds' aarch64 and
# x86-64 userlands) maps code without PROT_EXEC, so noexec cannot be tested.
if grep -qx "calls=ok" <<<"$out" && grep -q "^vellicor=$mnt/" <<<"$out"; then
  echo "this JVM loaded a library from a noexec mount (an emulator's JVM): skipped"
  exit 77
fi
status=0
grep -qx "calls=ok" <<<"$out" || { echo "FAILED: the calls did not work"; status=1; }
for lib in vellicor quorvane; do
  grep -q "^$lib=$work/cache/vorn-natives-" <<<"$out" || { echo "FAILED: $lib not taken from the cache"; status=1; }
done
# The copy under the noexec directory was made and refused, not skipped.
ls "$mnt"/vorn-natives-*/libvellicor_ffi.so >/dev/null || { echo "FAILED: nothing was tried under tmpdir"; status=1; }
[[ $status == 0 ]] && echo "noexec fallback OK"
exit $status
