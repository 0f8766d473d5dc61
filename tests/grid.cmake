find_package(Qt6 REQUIRED COMPONENTS Test)

# The grid binding on small tables built in memory; no server needed.
add_register_test(gui_grid_tests SOURCES gui/grid_tests.cpp gui/grid_input_tests.cpp gui/GuiTestMain.cpp
  LIBS windows Qt6::Test)
