#!/bin/sh
# Compiles the help pages of FOLDER (help.hhp) into FOLDER/help.chm. The
# compiler's banner and progress say nothing a user can act on: they are kept
# in FOLDER/chmcmd.log and shown only when the compiler fails.
#   compile_help.sh CHMCMD FOLDER
set -u
chmcmd="${1:?chmcmd}"
folder="${2:?folder}"
cd "$folder" || exit 1
if ! "$chmcmd" help.hhp >chmcmd.log 2>&1 || [ ! -s help.chm ]; then
    cat chmcmd.log >&2
    echo "compile_help: the help file was not made" >&2
    exit 1
fi
