#!/bin/sh
# The font replacements of our Wine prefix: a new prefix gets them with no
# face name mangled by regedit's escapes, and a prefix made by an older
# version of the scripts (its marker without the settings version) loses
# such a name on its next run and is marked with the current version.
# Uses a build folder and prefix of its own, and no display; the scripts run
# it under set -eu, and so does this.
#   prefix_settings_test.sh WINEENV
set -u
wineenv="${1:?wineenv script}"
work=$(mktemp -d)
export MOVALTO_BUILD="$work/build" WINEPREFIX="$work/build/wineprefix" MOVALTO_SCRIPTS="$wineenv"
unset DISPLAY
trap 'timeout 60 wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
key='HKCU\Software\Wine\Fonts\Replacements'

# check WHEN: the replacements as a new prefix has them.
check() {
    names=$(timeout 120 wine reg query "$key" 2>/dev/null)
    printf '%s\n' "$names" | grep -q 'SimSun *REG_SZ *WenQuanYi Zen Hei' || fail "$1: no SimSun replacement: $names"
    # A name such as \xcb\xce read without its backslashes.
    printf '%s\n' "$names" | grep -Eq '(x[0-9a-f][0-9a-f]){2}' && fail "$1: a mangled face name: $names"
    version=$(cat "$WINEPREFIX/.movalto-ready" 2>/dev/null)
    expected=$(sh -c '. "$MOVALTO_SCRIPTS"; echo "$MOVALTO_PREFIX_VERSION"')
    [ "$version" = "$expected" ] || fail "$1: marked \"$version\" instead of \"$expected\""
}

sh -euc '. "$MOVALTO_SCRIPTS"; movalto_prefix_ready' >/dev/null 2>&1
check "new prefix"

# What an older version left: the mangled name, and an empty marker.
timeout 120 wine reg add "$key" /v xcbxcexccxe5 /d "WenQuanYi Zen Hei" /f >/dev/null 2>&1
timeout 120 wine reg query "$key" 2>&1 | grep -q xcbxcexccxe5 || fail "the older prefix's name could not be written"
: >"$WINEPREFIX/.movalto-ready"
sh -euc '. "$MOVALTO_SCRIPTS"; movalto_prefix_ready' >/dev/null 2>&1
check "older prefix"

[ "$failures" -eq 0 ] && echo "ok" && exit 0
exit 1
