# Build helpers shared by every folder.

set(GVM_WARNINGS -Wall -Wextra)
if(GVM_WERROR)
  list(APPEND GVM_WARNINGS -Werror)
endif()

set(GVM_SAN_FLAGS)
if(GVM_SANITIZE)
  set(GVM_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${GVM_SAN_FLAGS})
  add_link_options(${GVM_SAN_FLAGS})
endif()

# Applies our warning set to a target of our own code.
function(gvm_warnings target)
  target_compile_options(${target} PRIVATE ${GVM_WARNINGS})
endfunction()

set_property(GLOBAL PROPERTY GVM_MODULES "")

# A module is every .cpp/.c below its folder, built as one static library.
# Adding a source file needs no change here (re-run cmake; CONFIGURE_DEPENDS
# does that on the next build).
function(gvm_add_module name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
  else()
    add_library(${name} INTERFACE)
  endif()
  if(srcs)
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    gvm_warnings(${name})
  else()
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
  endif()
  set_property(GLOBAL APPEND PROPERTY GVM_MODULES ${name})
endfunction()

# gvm_all: every module linked as one group (the shell and the engine call
# each other, so the linker must rescan).
function(gvm_finish_modules)
  get_property(mods GLOBAL PROPERTY GVM_MODULES)
  set(real)
  foreach(m ${mods})
    get_target_property(t ${m} TYPE)
    if(t STREQUAL "STATIC_LIBRARY")
      list(APPEND real ${m})
    endif()
  endforeach()
  add_library(gvm_all INTERFACE)
  target_include_directories(gvm_all INTERFACE ${CMAKE_SOURCE_DIR})
  if(real)
    string(REPLACE ";" "," grp "${real}")
    target_link_libraries(gvm_all INTERFACE "$<LINK_GROUP:RESCAN,${grp}>")
  endif()
  target_link_libraries(gvm_all INTERFACE Threads::Threads ZLIB::ZLIB PkgConfig::SDL2 PkgConfig::PNG ${CMAKE_DL_LIBS})
endfunction()

# Adds every sub-folder of dir that has its own CMakeLists.txt.
function(gvm_add_subprojects dir)
  file(GLOB kids RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  list(SORT kids)
  foreach(k ${kids})
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${k}/CMakeLists.txt)
      add_subdirectory(${dir}/${k})
    endif()
  endforeach()
endfunction()

# The shared libraries the sub-folders of dir (added with
# gvm_add_subprojects) define, into out_var.
function(gvm_subproject_libraries dir out_var)
  set(found)
  file(GLOB kids RELATIVE ${CMAKE_SOURCE_DIR}/${dir} ${CMAKE_SOURCE_DIR}/${dir}/*)
  foreach(k ${kids})
    if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${dir}/${k}/CMakeLists.txt)
      continue()
    endif()
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${dir}/${k} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        list(APPEND found ${t})
      endif()
    endforeach()
  endforeach()
  set(${out_var} ${found} PARENT_SCOPE)
endfunction()

if(GVM_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

set_property(GLOBAL PROPERTY GVM_TOOL_LIBS "")

# A data builder's library: every .cpp under <tool>/lib, linked into
# gvm_tools_all so tests and benchmarks can write fixtures with it.
function(gvm_tool_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/lib/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC gvm_all)
  gvm_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY GVM_TOOL_LIBS ${name})
endfunction()

function(gvm_finish_tools)
  get_property(libs GLOBAL PROPERTY GVM_TOOL_LIBS)
  add_library(gvm_tools_all INTERFACE)
  if(libs)
    string(REPLACE ";" "," grp "${libs}")
    target_link_libraries(gvm_tools_all INTERFACE "$<LINK_GROUP:RESCAN,${grp}>")
  endif()
endfunction()
