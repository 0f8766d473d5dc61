find_package(Qt6 REQUIRED COMPONENTS Test)

add_register_test(gui_message_form_tests SOURCES gui/message_form_tests.cpp gui/GuiTestMain.cpp
  LIBS windows Qt6::Test)
add_register_test(gui_program_tests SOURCES gui/program_tests.cpp gui/GuiTestMain.cpp
  LIBS windows Qt6::Test)
# The second-instance test starts the real client as the first instance.
target_compile_definitions(gui_program_tests PRIVATE REGISTER_CLIENT="$<TARGET_FILE:register-client>")
add_dependencies(gui_program_tests register-client)
# Its own program: the screens it describes are read once, when the
# application object is made.
add_register_test(gui_message_form_screens_tests SOURCES gui/message_form_screens_tests.cpp gui/GuiTestMain.cpp
  LIBS windows Qt6::Test)
# Numbers towards the server under a Russian C library locale.
add_register_test(gui_numbers_locale_tests SOURCES gui/numbers_locale_tests.cpp gui/GuiTestMain.cpp
  LIBS windows Qt6::Test)
