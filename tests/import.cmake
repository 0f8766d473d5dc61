# Reference-data import, register refresh and the administration tool. The
# program gets an output folder of its own: the import reads its files from
# data/ beside the program, which no other test program may share.
add_register_test(import_tests
  SOURCES import/csv_text_tests.cpp import/import_tests.cpp import/refresh_tests.cpp import/admin_tool_tests.cpp
  LIBS register SQLite::SQLite3)
set_target_properties(import_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/import)
target_include_directories(import_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/import)
target_compile_definitions(import_tests PRIVATE DEMO_DIR="${CMAKE_SOURCE_DIR}/demo")
add_dependencies(import_tests register-admin register-server)
