# Start-up plumbing of the client program: the runtime folder.
add_register_test(tooling_runtime_folder_tests SOURCES tooling/runtime_folder_tests.cpp LIBS windows)
