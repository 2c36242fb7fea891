# Read by ctest after the discovered tests: the tests that time the display's
# answers to a few hundred milliseconds run alone, since programs that other
# tests start beside them delay the very answers they time.
foreach(name IN LISTS test_mainframe_ui_TESTS)
  if(name MATCHES "^mainframe\\.ui\\.PaneScript/LostAnswer\\.")
    set_tests_properties("${name}" PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()
