# Sourced by the scripts that show windows under Wine: start_virtual_display starts an Xvfb
# server on the first free display number, exports DISPLAY and sets xvfb_pid (empty when
# none was started); stop_virtual_display ends it.
#
# A number can be taken without a file in /tmp showing it (a server in another root shares
# the abstract socket), so a server that does not stay up moves on to the next number.
xvfb_pid=""

start_virtual_display() {  # log file
    display=90
    while :; do
        if [ ! -e "/tmp/.X11-unix/X$display" ] && [ ! -e "/tmp/.X$display-lock" ]; then
            Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$1" 2>&1 &
            xvfb_pid=$!
            sleep 1
            kill -0 "$xvfb_pid" 2>/dev/null && break
            xvfb_pid=""
        fi
        display=$((display + 1))
        [ "$display" -lt 200 ] || { echo "no free display number for Xvfb" >&2; return 1; }
    done
    export DISPLAY=":$display"
}

stop_virtual_display() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}
