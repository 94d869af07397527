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
# ThreadSanitizer cannot share a build with AddressSanitizer: a tree of its
# own runs the tests of the code that threads share (the demonstration
# drive's worker, the platform's clock and queue).
if(GVM_TSAN)
  if(GVM_SANITIZE OR GVM_FUZZ)
    message(FATAL_ERROR "GVM_TSAN needs a tree without GVM_SANITIZE and GVM_FUZZ")
  endif()
  set(GVM_SAN_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${GVM_SAN_FLAGS})
  add_link_options(${GVM_SAN_FLAGS})
endif()

# Applies our warning set to a target of our own code.
function(gvm_warnings target)
  target_compile_options(${target} PRIVATE ${GVM_WARNINGS})
endfunction()

set_property(GLOBAL PROPERTY GVM_MODULES "")

# The module of a layer folder: engine/base -> gvm_base, hmi/toolkit ->
# gvm_hmi_toolkit, shell -> gvm_shell.
function(gvm_module_of folder out)
  string(REGEX REPLACE "^engine/" "" n "${folder}")
  string(REPLACE "/" "_" n "${n}")
  set(${out} gvm_${n} PARENT_SCOPE)
endfunction()

# The folders a folder's code may include, from the layer table
# (cmake/layers.txt, which tests/build/layers_test.cpp checks the sources
# against).
function(gvm_layer_allows folder out)
  file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt lines REGEX "^[^#]")
  foreach(line ${lines})
    string(REGEX REPLACE "[ \t]+" ";" words "${line}")
    list(POP_FRONT words first)
    if(first STREQUAL folder)
      set(${out} ${words} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${folder} has no row in cmake/layers.txt")
endfunction()

# A module is every .cpp/.c below its folder, built as one static library.
# Adding a source file needs no change here (re-run cmake; CONFIGURE_DEPENDS
# does that on the next build).  It links only the modules of the folders
# the layer table lets it include, which must be added before it: a call
# into a higher layer fails to link.
function(gvm_add_module name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  set(scope PUBLIC)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    gvm_warnings(${name})
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${CMAKE_SOURCE_DIR})
  gvm_layer_allows(${dir} allowed)
  foreach(folder ${allowed})
    gvm_module_of(${folder} lower)
    if(NOT TARGET ${lower})
      message(FATAL_ERROR "${name}: ${lower} (${folder}) must be added before it")
    endif()
    target_link_libraries(${name} ${scope} ${lower})
  endforeach()
  if(srcs)
    gvm_layer_check(${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY GVM_MODULES ${name})
endfunction()

# The layer check of a module: a program of all its objects (not only those
# something asks for) linked with the layers below it.  An object that calls
# into a higher layer leaves an undefined reference and the build fails,
# whatever else the final program links.
function(gvm_layer_check name)
  add_executable(${name}_layer_check ${CMAKE_SOURCE_DIR}/cmake/layer_check.c)
  target_link_libraries(${name}_layer_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  set_target_properties(${name}_layer_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layer-check)
endfunction()

# gvm_all: every module; each brings the layers below it, in link order.
function(gvm_finish_modules)
  get_property(mods GLOBAL PROPERTY GVM_MODULES)
  add_library(gvm_all INTERFACE)
  target_include_directories(gvm_all INTERFACE ${CMAKE_SOURCE_DIR})
  list(REVERSE mods)
  target_link_libraries(gvm_all INTERFACE ${mods})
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

# gvm_tools_all: every builder's library (each links the ones it uses).
function(gvm_finish_tools)
  get_property(libs GLOBAL PROPERTY GVM_TOOL_LIBS)
  add_library(gvm_tools_all INTERFACE)
  list(REVERSE libs)
  target_link_libraries(gvm_tools_all INTERFACE ${libs})
endfunction()
