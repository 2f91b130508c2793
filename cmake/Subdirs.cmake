# orv_add_subdirectories(ORDER a b c): adds the listed subfolders first (in
# that order, when they exist), then every other subfolder with a CMakeLists.txt
# in alphabetical order. Folders listed after QT_ONLY are left out of a build without Qt.
function(orv_add_subdirectories)
  cmake_parse_arguments(ARG "" "" "ORDER;QT_ONLY" ${ARGN})
  set(done "")
  if(NOT ORV_WITH_QT)
    list(APPEND done ${ARG_QT_ONLY})
    list(REMOVE_ITEM ARG_ORDER ${ARG_QT_ONLY})
  endif()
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

# orv_add_ui(): adds the folder's ui/ subfolder (its windows) when the build has Qt.
macro(orv_add_ui)
  if(ORV_WITH_QT AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/ui/CMakeLists.txt)
    add_subdirectory(ui)
  endif()
endmacro()

# orv_library(name SOURCES... [LINK libs...] [PRIVATE_LINK libs...]): a static
# library of the suite for the folder it is declared in. LINK names what its
# headers and code use (passed on to its users); PRIVATE_LINK what only its
# code uses (Qt inside the platform backend). A file of the library may include
# headers of its own folder and of the libraries it links, directly or through
# them; any other include of the suite (an upward one) fails the build.
function(orv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;PRIVATE_LINK" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARG_LINK)
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
  endif()
  if(ARG_PRIVATE_LINK)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINK})
  endif()
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY ORV_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY ORV_DIR_${name} ${dir})
  set_property(GLOBAL PROPERTY ORV_LINKS_${name} ${ARG_LINK} ${ARG_PRIVATE_LINK})
endfunction()

# The suite's libraries a library links, directly or through others.
function(orv_linked_libraries name out)
  get_property(all GLOBAL PROPERTY ORV_LIBRARIES)
  set(result "")
  set(pending ${name})
  while(pending)
    list(POP_FRONT pending current)
    get_property(links GLOBAL PROPERTY ORV_LINKS_${current})
    foreach(l IN LISTS links)
      if(l IN_LIST all AND NOT l IN_LIST result)
        list(APPEND result ${l})
        list(APPEND pending ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Call once every library is declared: each library's build first checks that
# its files include nothing from a library it does not link.
function(orv_check_layers)
  get_property(all GLOBAL PROPERTY ORV_LIBRARIES)
  set(all_dirs "")
  foreach(lib IN LISTS all)
    get_property(d GLOBAL PROPERTY ORV_DIR_${lib})
    list(APPEND all_dirs ${d})
  endforeach()
  foreach(lib IN LISTS all)
    get_property(dir GLOBAL PROPERTY ORV_DIR_${lib})
    orv_linked_libraries(${lib} linked)
    set(allowed ${dir})
    foreach(l IN LISTS linked)
      get_property(d GLOBAL PROPERTY ORV_DIR_${l})
      list(APPEND allowed ${d})
    endforeach()
    get_target_property(sources ${lib} SOURCES)
    set(files "")
    set(source_dirs "")
    foreach(s IN LISTS sources)
      if(IS_ABSOLUTE ${s} AND s MATCHES "\\.(cpp|h)$")
        list(APPEND files ${s})
        get_filename_component(sd ${s} DIRECTORY)
        list(APPEND source_dirs ${sd})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES source_dirs)
    foreach(sd IN LISTS source_dirs)
      file(GLOB headers ${sd}/*.h)
      list(APPEND files ${headers})
    endforeach()
    set(config ${CMAKE_BINARY_DIR}/layers/${lib}.cmake)
    file(WRITE ${config} "set(LIB \"${lib}\")\nset(FILES \"${files}\")\nset(ALLOWED \"${allowed}\")\nset(ALL_DIRS \"${all_dirs}\")\n")
    set(stamp ${CMAKE_BINARY_DIR}/layers/${lib}.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DCONFIG=${config} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${files} ${config} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
      COMMENT "Checking the includes of ${lib}"
      VERBATIM)
    add_custom_target(${lib}_layers DEPENDS ${stamp})
    add_dependencies(${lib} ${lib}_layers)
  endforeach()
endfunction()
