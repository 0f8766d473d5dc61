# Start-up plumbing of the client program: the runtime folder.
add_register_test(tooling_runtime_folder_tests SOURCES tooling/runtime_folder_tests.cpp LIBS windows)

# Each program under a file-size limit: not ended by SIGXFSZ.
add_register_test(tooling_file_size_limit_tests SOURCES tooling/file_size_limit_tests.cpp)
target_compile_definitions(tooling_file_size_limit_tests PRIVATE
  REGISTER_EXPORTS="$<TARGET_FILE:register-exports>" REGISTER_ADMIN="$<TARGET_FILE:register-admin>"
  REGISTER_PICTURES="$<TARGET_FILE:register-pictures>" MAKE_TEMPLATES="$<TARGET_FILE:make-templates>"
  REGISTER_CLIENT="$<TARGET_FILE:register-client>")
add_dependencies(tooling_file_size_limit_tests register-exports register-admin register-pictures make-templates
  register-client)
