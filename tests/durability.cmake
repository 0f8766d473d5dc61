# Acknowledged writes against a power cut: an ext4 image on a loop device shut
# down without flushing (skipped without root or loop devices); against a full
# disk and a file-size limit.
add_register_test(server_durability_tests SOURCES server_durability_tests.cpp
  LIBS register_server register CURL::libcurl ZLIB::ZLIB OpenSSL::Crypto)
add_dependencies(server_durability_tests register-server)
