# Read by ctest after the discovered tests' own files, so that it sees their names.
#
# The tests that time the display's answers to a few hundred milliseconds are
# labelled "alone" and run apart from the others, since programs that other tests
# start beside them delay the very answers they time. A plain ctest runs each of
# them by itself; scripts/test.sh runs them after all the others, together
# (HXMWD_ALONE_TOGETHER set), as each mostly waits on its simulated display.
foreach(name IN LISTS test_mainframe_ui_TESTS)
  if(name MATCHES "^mainframe\\.ui\\.PaneScript/LostAnswer\\.")
    set_tests_properties("${name}" PROPERTIES LABELS "ui;alone")
    if(NOT DEFINED ENV{HXMWD_ALONE_TOGETHER})
      set_tests_properties("${name}" PROPERTIES RUN_SERIAL TRUE)
    endif()
  endif()
endforeach()

# The longest tests start first, so that none of them begins when the rest are
# nearly done and runs on alone (a fresh tree has no timings of its own yet).
set(_long_tests
  "^store\\.SpreadSheetTest\\.AFullTextSheetIsRead"
  "^decode\\.PulseDetector\\.FailureCache"
  "^depth\\.Steps/FailureTable\\."
  "^depth\\.ui\\.BadFiles\\."
  "^mainframe\\.ui\\.PaneScript/RigDisplay\\."
  "^mainframe\\.DisplayLineSimulation\\."
  "^print\\.ui\\.(GammaReportTool|LongPrint)\\.")
foreach(list IN ITEMS test_store_TESTS test_decode_TESTS test_depth_TESTS test_depth_ui_TESTS
                      test_mainframe_TESTS test_mainframe_ui_TESTS test_print_ui_TESTS)
  foreach(name IN LISTS ${list})
    foreach(pattern IN LISTS _long_tests)
      if(name MATCHES "${pattern}")
        set_tests_properties("${name}" PROPERTIES COST 1000)
      endif()
    endforeach()
  endforeach()
endforeach()
