add_register_test(session_config_tests SOURCES session/config_tests.cpp LIBS register)
add_register_test(session_folders_tests SOURCES session/folders_tests.cpp LIBS register)
