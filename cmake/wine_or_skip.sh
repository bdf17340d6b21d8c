#!/bin/sh
# Runs a Windows program under Wine: every test and benchmark that runs the
# Windows build comes through here. Wine runs 32-bit programs as 32-bit x86
# code, which some Linux kernels are set not to run (IA-32 emulation off):
# there the program is not run, and the exit status 77 marks the test skipped.
if ! /usr/lib/wine/wine --version >/dev/null 2>&1; then
    echo "skipped: this machine cannot run 32-bit x86 programs, so Wine cannot run $1"
    exit 77
fi
# A prefix of the project's own, in its build folder; no debug chatter; no
# offer to install .NET or a browser engine when the prefix is made.
WINEPREFIX="$(cd "$(dirname "$0")/.." && pwd)/build/wineprefix"
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
# Wine's server leaves 3 s after its last program ends; a program started as
# it leaves loses its connection ("recvmsg: Connection reset by peer"). Tests
# run one after another and side by side, so the first one starts a server
# that stays 10 s; while one runs, this does nothing.
wineserver -p10 >/dev/null 2>&1 || true
exec wine "$@"
