# The register server's rules against callers of every kind: IDs, statements,
# sessions, sign-in guessing, time stamps, anonymous lists and error texts.
add_register_test(server_rules_tests SOURCES server_rules_tests.cpp
  LIBS register_server register CURL::libcurl ZLIB::ZLIB OpenSSL::Crypto)
add_dependencies(server_rules_tests register-server)
add_register_test(server_rules_unit_tests SOURCES server_rules_unit_tests.cpp LIBS register_server register)
