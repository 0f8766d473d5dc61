# The server at a region's size: the plans of the client's queries and the
# list answer's bytes.
add_register_test(server_plans_tests SOURCES server_plans_tests.cpp LIBS register_server register)
add_register_test(server_answer_tests SOURCES server_answer_tests.cpp LIBS register_server register)
