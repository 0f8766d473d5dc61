find_package(Qt6 REQUIRED COMPONENTS Test)

add_register_test(helpers_key_filter_tests SOURCES helpers/key_filter_tests.cpp LIBS windows Qt6::Test)
add_register_test(helpers_animation_tests SOURCES helpers/animation_tests.cpp LIBS windows Qt6::Test)
add_register_test(helpers_control_tests SOURCES helpers/control_helper_tests.cpp LIBS windows Qt6::Test)
add_register_test(helpers_stand_in_tests SOURCES helpers/stand_in_tests.cpp LIBS windows Qt6::Test)
add_register_test(helpers_qt_checks_tests SOURCES helpers/qt_checks_tests.cpp LIBS windows Qt6::Test)
