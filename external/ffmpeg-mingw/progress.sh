# Sourced by ./build: runs the libraries' make and says, with the time since the
# build began, when each library starts and when it is built (and how long it
# took), so that a first build shows what it does and each library can be timed;
# and it picks the order in which make starts them.
# Timed and ordered here, not in libs.mk: that file's text is part of the cache
# key, and a change of a message or of an order there would rebuild every cached
# prefix.
#   fm_timed_make START STAMPS MAKE_COMMAND...
# START is the build's start (seconds since the epoch). make says "ffmpeg-mingw:
# NAME" when it starts a library and touches STAMPS/NAME when it is built.
# While a library builds, no minute (FM_QUIET_LIMIT seconds) passes without a
# line: one says what is still building and for how long, so that a long step
# (FFmpeg's own takes minutes) does not look like a hang.
# Returns make's exit status.
#   fm_goals MAKE_FILE STAMPS
# The make goals for a build: the slowest libraries first, then "all".

# The libraries that take longest, slowest first, measured beside other work on
# 8 cores: opencore-amr 10.5 min, x264 6.2 min (all the others well under half
# of that). make starts its goals in the order given, and the build lasts as
# long as its longest chain, which these two head.
FM_SLOWEST="opencore-amr x264"

fm_goals() {
    for _fm_n in $FM_SLOWEST; do
        # One that is built (a stopped build goes on) or no longer in the make
        # file is left to make's own order.
        [ ! -e "$2/$_fm_n" ] && grep -q "^\$(T)/$_fm_n:" "$1" && printf '%s ' "$2/$_fm_n"
    done
    echo all
}

fm_clock() {
    _fm_s=$(($2 - $1))
    printf '%d:%02d' $((_fm_s / 60)) $((_fm_s % 60))
}

fm_timed_make() {
    _fm_start=$1 _fm_stamps=$2
    shift 2
    _fm_work=$(mktemp -d "${TMPDIR:-/tmp}/ffmpeg-mingw.XXXXXX")
    mkdir "$_fm_work/started" "$_fm_work/reported"
    # Libraries built before (a build that stopped half-way goes on) are not new.
    for _fm_f in "$_fm_stamps"/*; do [ -e "$_fm_f" ] && : >"$_fm_work/reported/${_fm_f##*/}"; done
    # Touched at every line said, so that the quiet since can be measured.
    : >"$_fm_work/said"
    # The ends: a library is built when its stamp appears; the last look comes
    # after make has ended, so that none is missed.
    (
        _fm_last=""
        while :; do
            [ -e "$_fm_work/status" ] && _fm_last=1
            for _fm_f in "$_fm_stamps"/*; do
                _fm_n=${_fm_f##*/}
                [ -e "$_fm_f" ] && [ ! -e "$_fm_work/reported/$_fm_n" ] || continue
                : >"$_fm_work/reported/$_fm_n"
                _fm_end=$(stat -c %Y "$_fm_f")
                _fm_took=""
                [ -s "$_fm_work/started/$_fm_n" ] \
                    && _fm_took=" in $(fm_clock "$(cat "$_fm_work/started/$_fm_n")" "$_fm_end")"
                echo "ffmpeg-mingw: $(fm_clock "$_fm_start" "$_fm_end") $_fm_n built$_fm_took"
                : >"$_fm_work/said"
            done
            [ -n "$_fm_last" ] && break
            _fm_now=$(date +%s)
            if [ $((_fm_now - $(stat -c %Y "$_fm_work/said"))) -ge "${FM_QUIET_LIMIT:-60}" ]; then
                # The libraries started and not yet built, each with its time so far.
                _fm_running=""
                for _fm_f in "$_fm_work/started"/*; do
                    _fm_n=${_fm_f##*/}
                    [ -s "$_fm_f" ] && [ ! -e "$_fm_work/reported/$_fm_n" ] || continue
                    _fm_running="$_fm_running${_fm_running:+, }$_fm_n for $(fm_clock "$(cat "$_fm_f")" "$_fm_now")"
                done
                if [ -n "$_fm_running" ]; then
                    echo "ffmpeg-mingw: $(fm_clock "$_fm_start" "$_fm_now") still building $_fm_running"
                    : >"$_fm_work/said"
                fi
            fi
            # Ends with the build when that is interrupted.
            kill -0 "$$" 2>/dev/null || break
            sleep 1
        done
    ) &
    _fm_watch=$!
    # The starts: make's own line for a library, with the time put in.
    { "$@" 2>&1; echo $? >"$_fm_work/status.part"; mv "$_fm_work/status.part" "$_fm_work/status"; } |
        while IFS= read -r _fm_line; do
            _fm_n=${_fm_line#ffmpeg-mingw: }
            case $_fm_n in
                "$_fm_line" | *" "* | "") printf '%s\n' "$_fm_line" ;;
                *)
                    _fm_now=$(date +%s)
                    echo "$_fm_now" >"$_fm_work/started/$_fm_n"
                    echo "ffmpeg-mingw: $(fm_clock "$_fm_start" "$_fm_now") $_fm_n building"
                    ;;
            esac
            : >"$_fm_work/said"
        done
    wait "$_fm_watch"
    _fm_status=$(cat "$_fm_work/status" 2>/dev/null || echo 1)
    rm -rf "$_fm_work"
    return "$_fm_status"
}
