# Editions and backend configuration, edition constants and brand policy,
# localisation, the build's application info and the settings store.
set(CORVANE_FOUNDATION_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR} CACHE INTERNAL "The foundation module's sources")
set(CORVANE_EDITION "school" CACHE STRING "Edition written into the application info: school, corporate or public")
set(CORVANE_BUNDLE_ID "org.corvane.desktop" CACHE STRING "Bundle identifier written into the application info")
set(CORVANE_BUILD_NUMBER "0" CACHE STRING "Build number written into the application info")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/app_info_values.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/app_info_values.cpp @ONLY)
# The values are one object of their own (never batched into a unity
# source), so a program built as another edition can bring its own.
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/generated/app_info_values.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# corvane_edition_build(<target> <edition>)
# Builds <target> (a program) as the packaged build of <edition> ("school",
# "corporate" or "public"): it carries the application information such a
# build is configured with, and the linker takes those values instead of
# this build's own.
function(corvane_edition_build target edition)
  set(CORVANE_EDITION ${edition})
  set(values ${CMAKE_BINARY_DIR}/foundation/generated/app_info_values_${edition}.cpp)
  configure_file(${CORVANE_FOUNDATION_SOURCE_DIR}/src/app_info_values.cpp.in ${values} @ONLY)
  target_sources(${target} PRIVATE ${values})
  target_include_directories(${target} PRIVATE ${CORVANE_FOUNDATION_SOURCE_DIR}/src)
  set_source_files_properties(${values} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

list(APPEND FOUNDATION_SOURCES
  ${CMAKE_CURRENT_BINARY_DIR}/generated/app_info_values.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app_info.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/identifiers.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/settings_store.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/desktop_brand.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app_folders.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app_backend.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/app_data_key.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/native_brand.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/brand_policy.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/translation_catalogs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/l10n.cpp)

list(APPEND FOUNDATION_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/settings_store_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/desktop_brand_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/app_folders_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/app_backend_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/app_data_key_test.cpp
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
    find_package(nlohmann_json 3 REQUIRED)
    add_executable(foundation_l10n_bench ${CMAKE_CURRENT_SOURCE_DIR}/bench/l10n_bench.cpp
      ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
    target_link_libraries(foundation_l10n_bench PRIVATE corvane::foundation benchmark::benchmark
      nlohmann_json::nlohmann_json)
    target_compile_definitions(foundation_l10n_bench PRIVATE
      CORVANE_BENCH_RESOURCES_DIR="${CMAKE_CURRENT_SOURCE_DIR}/resources")
    corvane_warnings(foundation_l10n_bench)
  endfunction()
endif()
