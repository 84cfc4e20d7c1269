#!/usr/bin/env bash
# jalv's GTK front end (a third-party LV2 host from Debian) embeds the Vorn LV2 editor on a
# private X server: the editor must come up at its stored size, not as a sliver. The stored size
# here is the startup Default's window width (1234, so 1234 x 666), the size every fresh
# instance opens at. The picture of the host window is left in $VORN_JALV_SHOT when set.
#
# Usage: jalv_gtk_shows_editor.sh BUILT_LV2_BUNDLE
set -uo pipefail

bundle="${1:?usage: $0 BUILT_LV2_BUNDLE}"

uri="urn:orvane:vorn"
fail_logs="jackd.log jalv.out jalv.err"
# shellcheck source=tests/support/jalv_session.sh
source "$(dirname "$0")/../support/jalv_session.sh"
jalv_session_under_xvfb "$0" "$@"
jalv_session_begin vorn_jalvgtk jalv.gtk3 xwininfo
jalv_session_seed_default 1234

jalv_session_show_editor 1234x666
editor_line="$(grep -E '1234x666\+' "$work/tree.txt" | head -n 1)"

if [ -n "${VORN_JALV_SHOT:-}" ] && command -v import >/dev/null; then
    import -window root -crop 1300x760+0+0 "$VORN_JALV_SHOT" 2>/dev/null
fi

echo "jalv.gtk3 shows the Vorn LV2 editor at its stored size: $editor_line"
