# The server at a region's size: the plans of the client's queries and the
# list answer's bytes.
add_register_test(server_plans_tests SOURCES server_plans_tests.cpp LIBS register_server reports register)
add_register_test(server_answer_tests SOURCES server_answer_tests.cpp LIBS register_server register)
# The framework's wire behaviour: session numbers, refusal before routing,
# the change counter, the one-field update, keys and logon names.
add_register_test(server_framework_tests SOURCES server_framework_tests.cpp
  LIBS register_server register CURL::libcurl ZLIB::ZLIB OpenSSL::Crypto nlohmann_json::nlohmann_json)
add_dependencies(server_framework_tests register-server)
# The client's reading of list answers, fast and general ways alike.
add_register_test(list_parse_tests SOURCES list_parse_tests.cpp LIBS register nlohmann_json::nlohmann_json)
