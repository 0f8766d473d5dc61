# Record entry, the pick-list, validation, saving and deleting.
add_register_test(entry_lookup_tests SOURCES entry/entry_lookup_tests.cpp LIBS register)
target_include_directories(entry_lookup_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/entry)

find_package(Qt6 REQUIRED COMPONENTS Test)

# The entry pages, saving and the pick-list in the main window, signed in
# as an organisation user.
foreach(_test entry_form_tests entry_saving_tests entry_keys_tests entry_date_tests entry_paste_tests picklist_tests)
  add_register_test(${_test} SOURCES entry/${_test}.cpp gui/GuiTestMain.cpp LIBS windows Qt6::Test)
  target_include_directories(${_test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/entry ${CMAKE_CURRENT_SOURCE_DIR}/gui
    ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow)
endforeach()
