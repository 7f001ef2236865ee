# Lays out the program folder's licences: each library's texts from the built
# prefix, the texts those point to that the libraries' installs leave out, the
# program's GPL text and the notice naming the corresponding source.
#   cmake -DPREFIX_LICENCES=... -DEXTRA=... -DVERSIONS=... -DTEMPLATE=... -DDEST=... -P WriteLicences.cmake
file(COPY ${PREFIX_LICENCES}/ DESTINATION ${DEST})
file(COPY ${EXTRA}/ DESTINATION ${DEST})
file(COPY ${DEST}/ffmpeg/COPYING.GPLv3 DESTINATION ${DEST})
file(STRINGS ${VERSIONS} lines REGEX "^[^#]")
set(VERSIONS "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "[ \t]+" " " line "${line}")
  string(STRIP "${line}" line)
  if(line)
    string(REPLACE " " "=" pin "${line}")
    string(APPEND VERSIONS "      ${pin}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" VERSIONS "${VERSIONS}")
configure_file(${TEMPLATE} ${DEST}/README.txt @ONLY NEWLINE_STYLE CRLF)
