add_register_test(model_tests SOURCES model_tests.cpp LIBS register)
