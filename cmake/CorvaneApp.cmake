# Helpers for the Qt application's areas (app/<area>/).

# Our warning flags on the given sources only, for a target whose other
# sources are Qt's own (a plugin, a generated module).
function(corvane_source_warnings)
  set(flags -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
      -Wcast-align -Woverloaded-virtual ${CORVANE_NULL_DEREFERENCE_WARNING})
  if(CORVANE_WERROR)
    list(APPEND flags -Werror)
  endif()
  foreach(src ${ARGN})
    if(src MATCHES "\\.cpp$")
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS ${flags})
    endif()
  endforeach()
endfunction()

# Our warning flags on a target of ours, not on the code Qt generates into it
# (the QML cache's C++, its loader and the resources, compiled in helper
# targets that copy the target's options): Qt's headers and that code do not
# build cleanly with them.
function(corvane_app_warnings target)
  corvane_warnings(${target})
  get_target_property(sources ${target} SOURCES)
  set(compiled_views)
  foreach(src ${sources})
    if(src MATCHES "/\\.rcc/qmlcache/")
      if(CORVANE_UNITY_BUILD AND src MATCHES "_(qml|js|mjs)\\.cpp$")
        list(APPEND compiled_views ${src})
      else()
        set_property(SOURCE ${src} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -w)
      endif()
    endif()
  endforeach()
  corvane_bundle_compiled_views(${target} ${compiled_views})
  # At the end of the folder: resources may be added after the target.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL corvane_quiet_qt_helpers ${target})")
endfunction()

# The QML cache's C++ of one view is small and spends most of its compile
# parsing Qt's headers; with -w (above) CMake leaves such a file out of the
# unity batches. In a unity build the views' files are compiled eight at a
# time instead, through bundles that include them; each view's code lives in
# a namespace of its own, so they do not clash.
function(corvane_bundle_compiled_views target)
  set(views ${ARGN})
  list(LENGTH views count)
  if(count EQUAL 0)
    return()
  endif()
  set(index 0)
  set(bundle 0)
  set(content "")
  foreach(view ${views})
    set_property(SOURCE ${view} TARGET_DIRECTORY ${target} PROPERTY HEADER_FILE_ONLY ON)
    string(APPEND content "#include \"${view}\"\n")
    math(EXPR index "${index} + 1")
    math(EXPR filled "${index} % 8")
    if(filled EQUAL 0 OR index EQUAL count)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/.rcc/qmlcache_bundles/${target}_${bundle}.cpp)
      file(CONFIGURE OUTPUT ${file} CONTENT "// The QML cache's C++ of ${target}, compiled together.\n${content}" @ONLY)
      target_sources(${target} PRIVATE ${file})
      set_property(SOURCE ${file} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -w)
      set(content "")
      math(EXPR bundle "${bundle} + 1")
    endif()
  endforeach()
endfunction()

function(corvane_quiet_qt_helpers target)
  foreach(helper qmlcache resources_1 resources_2 resources_3 resources_4 resources_5 resources_6)
    if(TARGET ${target}_${helper})
      set_property(TARGET ${target}_${helper} APPEND PROPERTY COMPILE_OPTIONS -w)
    endif()
  endforeach()
endfunction()

# corvane_app_loaded_module(NAME <target> SOURCES ... [LINKS ...] [AUTOMOC])
# A shared library beside the executable that the app loads on first use
# (a heavy library's layer: audio, WebRTC, speech, ...), so the library it
# wraps is not loaded at every start: only its entry point is exported.
function(corvane_app_loaded_module)
  cmake_parse_arguments(M "AUTOMOC" "NAME" "SOURCES;LINKS" ${ARGN})
  add_library(${M_NAME} SHARED ${M_SOURCES})
  target_include_directories(${M_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${M_NAME} PRIVATE ${M_LINKS})
  set_target_properties(${M_NAME} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON POSITION_INDEPENDENT_CODE ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
  if(M_AUTOMOC)
    set_target_properties(${M_NAME} PROPERTIES AUTOMOC ON)
  endif()
  corvane_source_warnings(${M_SOURCES})
endfunction()

# corvane_app_area(NAME <area> URI <Corvane.Area> SOURCES ... QML ... RESOURCES ... DEPS ...)
# One static library corvane_app_<area> with its .h/.cpp pairs side by side.
# Its QML files form the module <URI>, loaded by qrc URL
# (qrc:/Corvane/<Area>/<View>.qml). C++ types marked QML_ELEMENT are
# registered by the generated qml_register_types_<URI>(); the area exposes it
# through its own register function so the executable and tests call it.
function(corvane_app_area)
  cmake_parse_arguments(A "" "NAME;URI" "SOURCES;QML;RESOURCES;DEPS" ${ARGN})
  corvane_existing_sources(A_SOURCES ${A_SOURCES})
  set(target corvane_app_${A_NAME})
  add_library(${target} STATIC ${A_SOURCES})
  add_library(corvane::app_${A_NAME} ALIAS ${target})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick ${A_DEPS})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  if(A_QML OR A_RESOURCES)
    if(NOT A_URI)
      message(FATAL_ERROR "corvane_app_area(${A_NAME}): QML files need a URI")
    endif()
    corvane_existing_sources(A_QML ${A_QML})
    corvane_existing_sources(A_RESOURCES ${A_RESOURCES})
    # Views live in qml/ beside the C++; in the module they sit at its root
    # (qrc:/Corvane/<Area>/<View>.qml). A file named like a singleton
    # (first line "pragma Singleton") is registered as one.
    foreach(file ${A_QML} ${A_RESOURCES})
      get_filename_component(alias ${file} NAME)
      set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
    endforeach()
    foreach(file ${A_QML})
      file(STRINGS ${CMAKE_CURRENT_SOURCE_DIR}/${file} first LIMIT_COUNT 1)
      if(first MATCHES "^pragma Singleton")
        set_source_files_properties(${file} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
      endif()
    endforeach()
    qt_add_qml_module(${target}
      URI ${A_URI}
      VERSION 1.0
      NO_PLUGIN
      QML_FILES ${A_QML}
      RESOURCES ${A_RESOURCES})
    if(CORVANE_QML_BYTECODE_ONLY)
      set_property(TARGET ${target} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    endif()
  endif()
  corvane_app_warnings(${target})
  # The executable serves every area's resources from one tree
  # (app/CMakeLists.txt); it finds the areas' resource files here.
  set_property(GLOBAL APPEND PROPERTY CORVANE_APP_RESOURCE_TARGETS ${target})
endfunction()

# corvane_app_test(NAME <binary> SOURCES ... DEPS ...)
# A GoogleTest binary that runs with a QGuiApplication (offscreen platform)
# and fails on any QML warning; screenshots go to <build>/screenshots.
function(corvane_app_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  corvane_existing_sources(T_SOURCES ${T_SOURCES})
  if(NOT T_SOURCES)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES AUTOMOC ON)
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} corvane_app_testing Qt6::Test GTest::gtest GTest::gmock)
  corvane_app_warnings(${T_NAME})
  corvane_test_optimisation(${T_NAME})
  corvane_concurrency_test(${T_NAME} "${T_LABELS}")
  # One label only: test discovery passes the properties on as a flat list,
  # so a second label would be read as a property name. A test with its own
  # label (concurrency) carries that one instead of "app".
  if(T_LABELS)
    list(GET T_LABELS 0 label)
  else()
    set(label app)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${label}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
endfunction()
