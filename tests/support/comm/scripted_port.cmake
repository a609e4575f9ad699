# The scripted port: stands in for a port's device and records every driver
# call, for the tests that must see their exact order and for the fuzz
# harnesses that drive a writer. Included by the test support and by a fuzz
# build without the tests.
add_library(pagelark_scripted_port STATIC ${CMAKE_CURRENT_LIST_DIR}/scripted_port.cpp)
target_include_directories(pagelark_scripted_port PUBLIC ${PROJECT_SOURCE_DIR}/tests
                                                  PRIVATE ${PROJECT_SOURCE_DIR}/platform/comm)
target_link_libraries(pagelark_scripted_port PUBLIC platform_comm)
