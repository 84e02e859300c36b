# Editions and backend configuration, edition constants and brand policy,
# localisation, the build's application info and the settings store.
set(CORVANE_EDITION "school" CACHE STRING "Edition written into the application info: school, corporate or public")
set(CORVANE_BUNDLE_ID "org.corvane.desktop" CACHE STRING "Bundle identifier written into the application info")
set(CORVANE_BUILD_NUMBER "0" CACHE STRING "Build number written into the application info")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/app_info_values.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/app_info_values.cpp @ONLY)

list(APPEND FOUNDATION_SOURCES
  ${CMAKE_CURRENT_BINARY_DIR}/generated/app_info_values.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app_info.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/identifiers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/settings_store.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/desktop_brand.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app_folders.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app_backend.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/native_brand.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/brand_policy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/translation_catalogs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/l10n.cpp)

list(APPEND FOUNDATION_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/settings_store_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop_brand_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/app_folders_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/app_backend_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/native_brand_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/l10n_test.cpp)

# The catalogues ship beside the binary ("resources/i18n" next to the
# executable, or share/corvane when installed).
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/resources/ DESTINATION share/corvane)

# Tests find the catalogues through CORVANE_RESOURCES_DIR.
function(corvane_foundation_test_environment)
  if(TARGET foundation_tests)
    target_compile_definitions(foundation_tests PRIVATE
      CORVANE_TEST_RESOURCES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/resources")
  endif()
endfunction()
cmake_language(DEFER CALL corvane_foundation_test_environment)

if(CORVANE_BUILD_BENCH AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench/l10n_bench.cpp)
  cmake_language(DEFER CALL corvane_foundation_l10n_bench)
  function(corvane_foundation_l10n_bench)
    add_executable(foundation_l10n_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/l10n_bench.cpp
      ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
    target_link_libraries(foundation_l10n_bench PRIVATE corvane::foundation benchmark::benchmark)
    target_compile_definitions(foundation_l10n_bench PRIVATE
      CORVANE_BENCH_RESOURCES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/resources")
    corvane_warnings(foundation_l10n_bench)
  endfunction()
endif()
