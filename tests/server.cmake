# The register server stand-in, tested over HTTP against the real program.
foreach(_server_test server_protocol_tests server_access_tests server_data_tests)
  add_register_test(${_server_test} SOURCES ${_server_test}.cpp
    LIBS register_server register CURL::libcurl ZLIB::ZLIB OpenSSL::Crypto)
  add_dependencies(${_server_test} register-server)
endforeach()
add_register_test(server_unit_tests SOURCES server_unit_tests.cpp LIBS register_server register)
