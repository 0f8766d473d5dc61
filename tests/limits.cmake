# What one caller may cost the others: value and answer sizes, batch sizes.
add_register_test(server_limits_tests SOURCES server_limits_tests.cpp
  LIBS register_server register CURL::libcurl ZLIB::ZLIB OpenSSL::Crypto nlohmann_json::nlohmann_json)
add_dependencies(server_limits_tests register-server)
# Long list answers served again only while no write came in between.
add_register_test(server_list_reuse_tests SOURCES server_list_reuse_tests.cpp
  LIBS register_server register CURL::libcurl ZLIB::ZLIB OpenSSL::Crypto nlohmann_json::nlohmann_json)
add_dependencies(server_list_reuse_tests register-server)
