# orv_add_subdirectories(ORDER a b c): adds the listed subfolders first (in
# that order, when they exist), then every other subfolder with a CMakeLists.txt
# in alphabetical order.
function(orv_add_subdirectories)
  cmake_parse_arguments(ARG "" "" "ORDER" ${ARGN})
  set(done "")
  foreach(d IN LISTS ARG_ORDER)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt)
      add_subdirectory(${d})
      list(APPEND done ${d})
    endif()
  endforeach()
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(d IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${d}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/CMakeLists.txt
       AND NOT d IN_LIST done)
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# orv_library(name SOURCES... [LINK libs...]): a static library of the suite.
# Tests link every library registered this way.
function(orv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  set_property(GLOBAL APPEND PROPERTY ORV_LIBRARIES ${name})
endfunction()
