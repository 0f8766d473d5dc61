# The register server under hostile input, slow clients and load.
foreach(_server_test server_hostile_tests server_transport_tests server_http_tests)
  add_register_test(${_server_test} SOURCES ${_server_test}.cpp
    LIBS register_server register CURL::libcurl ZLIB::ZLIB OpenSSL::Crypto)
  add_dependencies(${_server_test} register-server)
endforeach()
add_register_test(server_guard_tests SOURCES server_guard_tests.cpp LIBS register_server register)
