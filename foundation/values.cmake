# Readings of backend values shared by the screens: dates in their stored
# and returned forms, timestamps inside callable replies, and the user
# message of a failed callable.
list(APPEND FOUNDATION_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/src/backend_values.cpp)
list(APPEND FOUNDATION_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/backend_values_test.cpp)
