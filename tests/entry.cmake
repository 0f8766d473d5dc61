# Record entry, the pick-list, validation, saving and deleting.
add_register_test(entry_lookup_tests SOURCES entry/entry_lookup_tests.cpp LIBS register)
target_include_directories(entry_lookup_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/entry)
