# The help files of the program folder and their checks (included by
# resources/CMakeLists.txt once the encoder process can be built).

# The help's pictures, taken from the program itself in each language of the
# help by the driver of tests/e2e (on a screen of its own, under Wine), with the
# texts each shows. Taken again when the program, its language files or
# profiles, the driver or its clips change; the other programs of the folder
# are only built first.
find_program(CHMCMD chmcmd)
if(NOT CHMCMD)
  message(FATAL_ERROR "chmcmd not found: scripts/setup installs it (fp-utils)")
endif()
set(HELP_PICTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/help_pictures)
set(HELP_CLIPS_DIR ${HELP_PICTURES_DIR}/clips)
add_custom_command(OUTPUT ${HELP_CLIPS_DIR}/stamp.txt
  COMMAND ${SYSTEM_PYTHON3} ${MOVALTO_ROOT}/tests/e2e/make_help_clips.py ${HELP_CLIPS_DIR}
  DEPENDS ${MOVALTO_ROOT}/tests/e2e/make_help_clips.py
  COMMENT "Making the clips of the help's pictures"
  VERBATIM)
file(GLOB HELP_PICTURE_DATA CONFIGURE_DEPENDS ${MOVALTO_ROOT}/data/language/*.ini ${MOVALTO_ROOT}/data/profile/*.xml
     ${MOVALTO_ROOT}/data/profile/*/*.xml)
add_custom_command(OUTPUT ${HELP_PICTURES_DIR}/taken.txt
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/take_help_pictures.sh ${MOVALTO_ROOT} $<TARGET_FILE:help_pictures>
          ${MOVALTO_DIST} ${HELP_CLIPS_DIR} ${HELP_PICTURES_DIR}
  DEPENDS Movalto help_pictures ${HELP_CLIPS_DIR}/stamp.txt ${HELP_PICTURE_DATA}
          ${CMAKE_CURRENT_SOURCE_DIR}/take_help_pictures.sh
  COMMENT "Taking the help's pictures from the program"
  VERBATIM)
add_custom_target(movalto_help_pictures DEPENDS ${HELP_PICTURES_DIR}/taken.txt)
add_dependencies(movalto_help_pictures EncoderProxy VelmLog SkinMagic FoxSDKU32w movalto_art_dist)

# The help file beside the executable, compiled from the pages of help/ by
# chmcmd in a copy of that folder, so that the sources stay untouched, with
# the English pictures.
set(HELP_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/help)
set(HELP_WORK_DIR ${CMAKE_CURRENT_BINARY_DIR}/help)
file(GLOB HELP_SOURCES CONFIGURE_DEPENDS ${HELP_SOURCE_DIR}/*.htm ${HELP_SOURCE_DIR}/*.css ${HELP_SOURCE_DIR}/*.hh?)
add_custom_command(OUTPUT ${HELP_WORK_DIR}/help.chm
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${HELP_WORK_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${HELP_SOURCE_DIR} ${HELP_WORK_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${HELP_WORK_DIR}/de
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${HELP_PICTURES_DIR}/English/images ${HELP_WORK_DIR}/images
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/compile_help.sh ${CHMCMD} ${HELP_WORK_DIR}
  DEPENDS ${HELP_SOURCES} ${HELP_PICTURES_DIR}/taken.txt ${CMAKE_CURRENT_SOURCE_DIR}/compile_help.sh
  COMMENT "Compiling the help file"
  VERBATIM)
# The German help, compiled alike into help_de.chm from help/de with the
# style sheet of help/ and the German pictures.
set(HELP_DE_SOURCE_DIR ${HELP_SOURCE_DIR}/de)
set(HELP_DE_WORK_DIR ${CMAKE_CURRENT_BINARY_DIR}/help_de)
file(GLOB HELP_DE_SOURCES CONFIGURE_DEPENDS ${HELP_DE_SOURCE_DIR}/*.htm ${HELP_DE_SOURCE_DIR}/*.hh?)
add_custom_command(OUTPUT ${HELP_DE_WORK_DIR}/help_de.chm
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${HELP_DE_WORK_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${HELP_DE_SOURCE_DIR} ${HELP_DE_WORK_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${HELP_PICTURES_DIR}/Deutsch/images ${HELP_DE_WORK_DIR}/images
  COMMAND ${CMAKE_COMMAND} -E copy ${HELP_SOURCE_DIR}/movalto.css ${HELP_DE_WORK_DIR}/
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/compile_help.sh ${CHMCMD} ${HELP_DE_WORK_DIR} help_de.chm
  DEPENDS ${HELP_DE_SOURCES} ${HELP_SOURCE_DIR}/movalto.css ${HELP_PICTURES_DIR}/taken.txt
          ${CMAKE_CURRENT_SOURCE_DIR}/compile_help.sh
  COMMENT "Compiling the German help file"
  VERBATIM)
# The pages and their contents also go as they are into help\ beside it (the
# German ones into help\de\): where no HTML engine can be loaded, the program
# shows their text in a window of its own.
file(GLOB HELP_PAGES CONFIGURE_DEPENDS ${HELP_SOURCE_DIR}/*.htm)
file(GLOB HELP_DE_PAGES CONFIGURE_DEPENDS ${HELP_DE_SOURCE_DIR}/*.htm)
add_custom_target(movalto_help_dist ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MOVALTO_DIST}/help/de
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${HELP_WORK_DIR}/help.chm ${HELP_DE_WORK_DIR}/help_de.chm
          ${MOVALTO_DIST}/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${HELP_PAGES} ${HELP_SOURCE_DIR}/toc.hhc ${MOVALTO_DIST}/help/
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${HELP_DE_PAGES} ${HELP_DE_SOURCE_DIR}/toc.hhc ${MOVALTO_DIST}/help/de/
  DEPENDS ${HELP_WORK_DIR}/help.chm ${HELP_DE_WORK_DIR}/help_de.chm ${HELP_PAGES} ${HELP_SOURCE_DIR}/toc.hhc
          ${HELP_DE_PAGES} ${HELP_DE_SOURCE_DIR}/toc.hhc
  COMMENT "Program folder: the help files and their pages"
  VERBATIM)
add_dependencies(movalto_help_dist movalto_help_pictures)

# The compiled files read back: every page there, its links and pictures inside it,
# each page well-formed HTML, and each picture the one taken in its language.
add_test(NAME help_file_check
         COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/check_help.py ${MOVALTO_DIST}/help.chm ${HELP_SOURCE_DIR}
                 ${HELP_PICTURES_DIR}/English/images)
add_test(NAME help_file_check_de
         COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/check_help.py ${MOVALTO_DIST}/help_de.chm
                 ${HELP_DE_SOURCE_DIR} ${HELP_PICTURES_DIR}/Deutsch/images)
# The check itself, on small broken pages compiled at test time.
add_test(NAME help_file_check_finds_faults COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/check_help_test.py)
# Each button, setting or message a page quotes is the window's own text in the
# pages' language, and so is each word its pictures show.
add_test(NAME help_words_english
         COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/check_help_words.py ${HELP_SOURCE_DIR}
                 ${MOVALTO_ROOT}/data/language/English.ini ${MOVALTO_ROOT}/data/profile ${HELP_PICTURES_DIR}/English)
add_test(NAME help_words_deutsch
         COMMAND ${SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/check_help_words.py ${HELP_DE_SOURCE_DIR}
                 ${MOVALTO_ROOT}/data/language/Deutsch.ini ${MOVALTO_ROOT}/data/profile ${HELP_PICTURES_DIR}/Deutsch)
set_tests_properties(help_file_check help_file_check_de help_file_check_finds_faults help_words_english
                     help_words_deutsch PROPERTIES TIMEOUT 120 LABELS help)
