# quellane_library(NAME <target> [DEPS <targets...>])
# One library per folder: every .c/.cpp below the calling folder is a source. Headers are included from the
# repository root ("kits/km/km.h", "engine/foundation/CCObject.h"). A folder without sources yet is an
# interface library, so the layers above can name it from the start.
function(quellane_library)
  cmake_parse_arguments(QL "" "NAME" "DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(_srcs)
    add_library(${QL_NAME} STATIC ${_srcs})
    target_include_directories(${QL_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${QL_NAME} PUBLIC ${QL_DEPS})
  else()
    add_library(${QL_NAME} INTERFACE)
    target_include_directories(${QL_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${QL_NAME} INTERFACE ${QL_DEPS})
  endif()
endfunction()
