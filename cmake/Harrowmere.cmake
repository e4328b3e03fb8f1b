# harrowmere_library(NAME DIR [DEPS ...])
# One library per source folder, made of every .cpp in it (a header-only
# folder gives an interface library). Sources are globbed so that a new module
# needs no edit here; `cmake` notices new files at the next build.
function(harrowmere_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "/${excluded}$")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# harrowmere_tests(DIR LIBS...)
# Every tests/DIR/*.cpp becomes one GoogleTest program, registered with CTest.
function(harrowmere_tests dir)
  file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  string(REPLACE "/" "_" prefix "${dir}")
  foreach(source IN LISTS test_sources)
    get_filename_component(stem "${source}" NAME_WE)
    set(target "test_${prefix}_${stem}")
    add_executable(${target} "${source}")
    target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target}
      WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "HARROWMERE_SOURCE_DIR=${PROJECT_SOURCE_DIR};HARROWMERE_BUILD_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()
