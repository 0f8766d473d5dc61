# The register server's rules against callers of every kind: IDs, statements,
# sessions, sign-in guessing, time stamps, anonymous lists and error texts.
add_register_test(server_rules_tests SOURCES server_rules_tests.cpp
  LIBS register_server register CURL::libcurl ZLIB::ZLIB OpenSSL::Crypto)
add_dependencies(server_rules_tests register-server)
add_register_test(server_rules_unit_tests SOURCES server_rules_unit_tests.cpp LIBS register_server register)
# One caller's long work against everyone's time: one function call, one
# user's sessions, a stop meanwhile, a request that waited for a worker.
add_register_test(server_time_tests SOURCES server_time_tests.cpp
  LIBS register_server register CURL::libcurl ZLIB::ZLIB OpenSSL::Crypto nlohmann_json::nlohmann_json)
add_dependencies(server_time_tests register-server)
