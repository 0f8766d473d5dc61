add_register_test(session_config_tests SOURCES session/config_tests.cpp LIBS register)
add_register_test(session_folders_tests SOURCES session/folders_tests.cpp LIBS register)
add_register_test(session_options_tests SOURCES session/options_tests.cpp LIBS register)
add_register_test(session_login_tests SOURCES session/login_tests.cpp LIBS register)
