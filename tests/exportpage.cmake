# The export, statistics and report pages against the real server: the files
# their buttons save, the messages, the date modes and the busy cursor.
find_package(Qt6 REQUIRED COMPONENTS Test)

add_register_test(gui_export_page_tests SOURCES exportpage/export_page_tests.cpp gui/GuiTestMain.cpp
  LIBS windows Qt6::Test)
target_include_directories(gui_export_page_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gui
  ${CMAKE_CURRENT_SOURCE_DIR}/mainwindow)
target_compile_definitions(gui_export_page_tests PRIVATE TEMPLATE_DIR="${CMAKE_BINARY_DIR}/bin/data/")
add_dependencies(gui_export_page_tests report-templates register-server)
