find_package(Qt6 REQUIRED COMPONENTS Test)

# The sort popup and the information, settings, help and about pages of the
# main window, against the real server.
foreach(_program pages_sort_menu_tests pages_record_info_tests pages_sheets_tests)
  string(REPLACE "pages_" "" _source ${_program})
  add_register_test(gui_${_program} SOURCES pages/${_source}.cpp gui/GuiTestMain.cpp LIBS windows Qt6::Test)
  target_include_directories(gui_${_program} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gui
    ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow)
endforeach()
