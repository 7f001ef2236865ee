# The source case table (mingw tree): the sources of make_case_table.py, made
# once by ffmpeg and kept outside the checkout (keep_clips.py: a fresh clone
# links the kept copy into its build folder), probed, converted and stopped by
# the encoder (encoderproxy_cases, which records what it saw), then read with
# ffprobe and ffmpeg and printed as a table by encoderproxy_cases_check.
set(_case_clips ${CMAKE_CURRENT_BINARY_DIR}/case_clips)
set(_case_outputs ${CMAKE_CURRENT_BINARY_DIR}/case_outputs)
add_custom_command(OUTPUT ${_case_clips}/cases.txt
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/keep_clips.py ${_case_clips}
          ${CMAKE_CURRENT_SOURCE_DIR}/make_case_table.py
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/keep_clips.py ${CMAKE_CURRENT_SOURCE_DIR}/make_case_table.py
          ${CMAKE_CURRENT_SOURCE_DIR}/odd_sources.py ${CMAKE_CURRENT_SOURCE_DIR}/stream_changes.py
          ${CMAKE_CURRENT_SOURCE_DIR}/mutate_sources.py ${CMAKE_CURRENT_SOURCE_DIR}/fragmented_corpus.py
          ${CMAKE_CURRENT_SOURCE_DIR}/crafted_sound.py
  COMMENT "Making the sources of the encoder's case table"
  VERBATIM)
add_custom_target(encoderproxy_case_clips ALL DEPENDS ${_case_clips}/cases.txt)
file(MAKE_DIRECTORY ${_case_outputs})

# Its encoders wait on the shared start-up event and answer by encoder id: the
# lock of the encoder's named events, and one of its own outputs folder.
movalto_test(NAME encoderproxy_cases
  SOURCES CaseTableTests.cpp ProxyHarness.cpp TestMain.cpp
  LIBS movalto_wire
  TIMEOUT 1500
  NO_GTEST_MAIN
  RESOURCE_LOCK encoder_events encoderproxy_cases_folder)
target_link_libraries(encoderproxy_cases PRIVATE user32 psapi)
add_dependencies(encoderproxy_cases encoderproxy_case_clips)
set_tests_properties(encoderproxy_cases PROPERTIES FIXTURES_SETUP encoderproxy_cases)
set_property(TEST encoderproxy_cases APPEND PROPERTY ENVIRONMENT
  "ENCODER_TEST_CLIPS=${_case_clips}" "ENCODER_TEST_OUTPUTS=${_case_outputs}")

add_test(NAME encoderproxy_cases_check
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/check_case_table.py ${_case_clips} ${_case_outputs})
set_tests_properties(encoderproxy_cases_check PROPERTIES TIMEOUT 900 FIXTURES_REQUIRED encoderproxy_cases
  RESOURCE_LOCK encoderproxy_cases_folder)

# The keeping of the clips, with a small maker of its own.
add_test(NAME encoderproxy_keep_clips COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/keep_clips_test.py)
set_tests_properties(encoderproxy_keep_clips PROPERTIES TIMEOUT 300)

# The checker's verdicts on a small recorded table of damaged rows.
add_test(NAME encoderproxy_cases_verdicts
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/check_case_table_test.py)
set_tests_properties(encoderproxy_cases_verdicts PROPERTIES TIMEOUT 300)
