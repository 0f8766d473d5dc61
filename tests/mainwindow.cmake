find_package(Qt6 REQUIRED COMPONENTS Test)

# The main window against the real server, signed in as an organisation user.
add_register_test(gui_main_window_tests SOURCES mainwindow/main_window_tests.cpp mainwindow/record_list_tests.cpp
  mainwindow/main_modes_tests.cpp gui/GuiTestMain.cpp
  LIBS windows Qt6::Test)
target_include_directories(gui_main_window_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gui)
