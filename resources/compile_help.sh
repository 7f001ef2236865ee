#!/bin/sh
# Compiles the help pages of FOLDER (help.hhp) into FOLDER/FILE, the file the
# project names (help.chm unless given). The compiler's banner and progress
# say nothing a user can act on: they are kept in FOLDER/chmcmd.log and shown
# only when the compiler fails.
#   compile_help.sh CHMCMD FOLDER [FILE]
set -u
chmcmd="${1:?chmcmd}"
folder="${2:?folder}"
file="${3:-help.chm}"
cd "$folder" || exit 1
if ! "$chmcmd" help.hhp >chmcmd.log 2>&1 || [ ! -s "$file" ]; then
    cat chmcmd.log >&2
    echo "compile_help: the help file was not made" >&2
    exit 1
fi
