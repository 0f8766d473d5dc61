# The workbook layer and the exports; the written files are read back by our
# own reader and by openpyxl from Debian.
set(REPORTS_TEST_DEFINITIONS
  TEMPLATE_DIR="${CMAKE_BINARY_DIR}/bin/data/"
  XLSX_DUMP="${CMAKE_CURRENT_SOURCE_DIR}/reports/xlsx_dump.py"
  XLSX_MAKE="${CMAKE_CURRENT_SOURCE_DIR}/reports/xlsx_make.py"
  DEBIAN_PYTHON="/usr/bin/python3")

add_register_test(workbook_tests SOURCES reports/workbook_tests.cpp LIBS reports)
target_compile_definitions(workbook_tests PRIVATE ${REPORTS_TEST_DEFINITIONS})
add_dependencies(workbook_tests report-templates)

add_library(export_fixture STATIC reports/ExportFixture.cpp)
target_link_libraries(export_fixture PUBLIC reports GTest::gtest)
target_include_directories(export_fixture PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support ${CMAKE_CURRENT_SOURCE_DIR}/reports)
target_compile_definitions(export_fixture PUBLIC ${REPORTS_TEST_DEFINITIONS})
add_dependencies(export_fixture report-templates register-server)

foreach(_name upload lists comparison statistics)
  add_register_test(export_${_name}_tests SOURCES reports/export_${_name}_tests.cpp LIBS export_fixture)
endforeach()

add_register_test(export_sql_tests SOURCES reports/export_sql_tests.cpp LIBS reports)

# Saves that fail: a small temporary or export folder, a file-size limit, a
# file open elsewhere or read-only, a killed save; no server needed.
add_register_test(save_failure_tests SOURCES reports/save_failure_tests.cpp LIBS reports)
target_compile_definitions(save_failure_tests PRIVATE ${REPORTS_TEST_DEFINITIONS})
target_include_directories(save_failure_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/reports)
add_dependencies(save_failure_tests report-templates)

add_register_test(export_tool_tests SOURCES reports/export_tool_tests.cpp LIBS export_fixture)
target_compile_definitions(export_tool_tests PRIVATE REGISTER_EXPORTS="$<TARGET_FILE:register-exports>")
add_dependencies(export_tool_tests register-exports)

# Exports whose server stops answering, in the library and in register-exports.
add_register_test(export_server_gone_tests SOURCES reports/export_server_gone_tests.cpp LIBS export_fixture)
target_compile_definitions(export_server_gone_tests PRIVATE REGISTER_EXPORTS="$<TARGET_FILE:register-exports>")
add_dependencies(export_server_gone_tests register-exports)
