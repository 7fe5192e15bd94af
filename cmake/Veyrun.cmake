# Build helpers shared by every folder: libraries by globbing their sources, one test
# executable per library, fuzz targets, benchmarks and the two programs.

include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# Outside libraries, found once, named by the short names used in VEYRUN_LIBRARY_DEPS.
function(veyrun_find_dependencies)
  find_package(ZLIB REQUIRED)
  find_package(OpenSSL REQUIRED COMPONENTS Crypto)
  find_package(EXPAT REQUIRED)
  pkg_check_modules(LZO2 REQUIRED IMPORTED_TARGET GLOBAL lzo2)
  pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
  pkg_check_modules(SDL2TTF REQUIRED IMPORTED_TARGET GLOBAL SDL2_ttf)
  pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET GLOBAL vorbisfile)
  pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libavutil libswscale libswresample)
  # FFmpeg is loaded at the first movie (platform/movie/ffmpeg_library.cpp), not linked: the
  # programs take its headers only.
  add_library(veyrun_ffmpeg_headers INTERFACE IMPORTED GLOBAL)
  set_target_properties(veyrun_ffmpeg_headers PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${FFMPEG_INCLUDE_DIRS}"
    INTERFACE_COMPILE_OPTIONS "${FFMPEG_CFLAGS_OTHER}"
    INTERFACE_LINK_LIBRARIES "${CMAKE_DL_LIBS}")
  pkg_check_modules(PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
  pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
  pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET GLOBAL freetype2 fontconfig)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET GLOBAL libcurl)
  pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET GLOBAL libsodium)
  pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET GLOBAL lua5.1)
  pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET GLOBAL jsoncpp)
  pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET GLOBAL sqlite3)
  pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET GLOBAL pugixml)
  pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET GLOBAL pixman-1)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endfunction()

# What each library links from outside; edit one line when a library needs more.
set(VEYRUN_EXTERNAL_engine ZLIB::ZLIB OpenSSL::Crypto EXPAT::EXPAT PkgConfig::LZO2 Threads::Threads)
set(VEYRUN_EXTERNAL_platform PkgConfig::SDL2 PkgConfig::VORBISFILE veyrun_ffmpeg_headers PkgConfig::LZO2 PkgConfig::JPEG)
set(VEYRUN_EXTERNAL_gfx PkgConfig::PNG PkgConfig::JPEG PkgConfig::FREETYPE)
set(VEYRUN_EXTERNAL_client_data PkgConfig::JSONCPP PkgConfig::PUGIXML)
set(VEYRUN_EXTERNAL_client_ui PkgConfig::LUA51)
set(VEYRUN_EXTERNAL_client_app PkgConfig::JSONCPP PkgConfig::HTTPLIB)
set(VEYRUN_EXTERNAL_client_progression PkgConfig::SQLITE3)
set(VEYRUN_EXTERNAL_launcher PkgConfig::CURL PkgConfig::SODIUM PkgConfig::SDL2 PkgConfig::SDL2TTF)
# What only a library's test executable links from outside.
set(VEYRUN_TEST_EXTERNAL_launcher PkgConfig::HTTPLIB)
set(VEYRUN_TEST_EXTERNAL_client_world PkgConfig::JSONCPP)
set(VEYRUN_TEST_EXTERNAL_gfx PkgConfig::JSONCPP)
# Programs and tools a library's tests run: built whenever the test executable is (the
# sanitizer tree builds no other tool).
set(VEYRUN_TEST_PROGRAMS_launcher start)
set(VEYRUN_TEST_PROGRAMS_gfx picturetool shapetool fonttool)
set(VEYRUN_TEST_PROGRAMS_client_data datatool paktool demo)
set(VEYRUN_TEST_PROGRAMS_client_world shapetool worldview demo)
set(VEYRUN_TEST_PROGRAMS_client_ui wndtool shapetool fonttool)
set(VEYRUN_TEST_PROGRAMS_client_app veyrun demo start patchtool paktool wndtool)
set(VEYRUN_TEST_PROGRAMS_client_stage demo shapetool)
set(VEYRUN_TEST_PROGRAMS_client_ui_logic wndtool)
set(VEYRUN_TEST_PROGRAMS_client_social shapetool)

set_property(GLOBAL PROPERTY VEYRUN_LIBRARIES "")

# Library files compiled on their own when the libraries are built in unity batches
# (VEYRUN_UNITY_LIBRARIES): their file-local names clash with those of a file batched beside them.
# A new clash shows as "redefinition of '{anonymous}::Name'" (or a conflicting declaration) in a
# unity/<target>_<n>.cpp object; list the file named in the error here, or rename the name.
set(VEYRUN_UNITY_SKIP
  client/app/procs/char_proc.cpp
  client/data/tables/pet_tables.cpp
  client/progression/minigame/card_game.cpp
  client/progression/minigame/flipping_stones.cpp
  client/progression/modules/star_card_windows.cpp
  client/stage/input/stage_click.cpp
  client/stage/objects/objects_area.cpp
  client/stage/picking/stage_picking.cpp
  client/ui/game_controls/dialog.cpp
  client/ui/game_controls/exchange_list.cpp
  client/ui/game_controls/row_layout.cpp
  client/ui/game_controls/shop_lists.cpp
  client/ui/wnd/wnd_input.cpp
  client/world/chars/char_walk.cpp
  client/world/chars/player_object.cpp
  client/world/maps/stage_map.cpp
  engine/config/profile_writer.cpp
  engine/config/varnreg.cpp
  engine/crypto/rc6.cpp
  gfx/shape/shape_pixels.cpp
  launcher/lang/strings_1033.cpp
  launcher/lang/strings_1041.cpp
  launcher/lang/strings_1057.cpp
  launcher/lang/strings_2052.cpp
  platform/video/dxvideo.cpp
)

# _veyrun_unity_batches(<out> <target> <batch size> <files kept apart> <sources>...)
# Sets <out> to the sources compiled in batches of <batch size>: build/<tree>/unity/<target>_<n>.cpp
# includes its files by their paths below the source folder (which every target has on its
# include path), so a batch's text is the same in every checkout and the compiler cache shares it
# between worktrees (CMake's own unity files include by absolute path). The files kept apart
# (paths below the source folder) are compiled one by one.
function(_veyrun_unity_batches out target size skip)
  set(result "")
  set(batch "")
  set(count 0)
  set(index 0)
  set(sources ${ARGN})
  list(SORT sources)
  foreach(src ${sources})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel IN_LIST skip OR NOT src MATCHES "\\.cpp$")
      list(APPEND result ${src})
      continue()
    endif()
    string(APPEND batch "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL size)
      _veyrun_write_batch(file ${target} ${index} "${batch}")
      list(APPEND result ${file})
      set(batch "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  if(count GREATER 0)
    _veyrun_write_batch(file ${target} ${index} "${batch}")
    list(APPEND result ${file})
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Writes a batch file only when its text changes (so a new configure rebuilds only what moved).
function(_veyrun_write_batch out target index text)
  set(file ${CMAKE_BINARY_DIR}/unity/${target}_${index}.cpp)
  set(VEYRUN_BATCH_TEXT "// Generated by cmake/Veyrun.cmake: one compile for these files.\n${text}")
  file(CONFIGURE OUTPUT ${file} CONTENT "@VEYRUN_BATCH_TEXT@" @ONLY)
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# veyrun_add_library(<target> <folder> [<dependency targets>...])
# Every .cpp below <folder> is part of the library except *_main.cpp (program entries).
# A folder without sources yet makes no target.
function(veyrun_add_library target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
  list(FILTER sources EXCLUDE REGEX "_main\\.cpp$")
  set_property(GLOBAL PROPERTY VEYRUN_FOLDER_${target} ${folder})
  if(NOT sources)
    return()
  endif()
  if(VEYRUN_UNITY_LIBRARIES)
    _veyrun_unity_batches(sources ${target} ${VEYRUN_UNITY_LIBRARY_BATCH} "${VEYRUN_UNITY_SKIP}" ${sources})
  endif()
  add_library(${target} STATIC ${sources})
  if(VEYRUN_UNITY_LIBRARIES)
    # A batch's later files count as included ones: gcc then warns of a type in one file's
    # anonymous namespace used by another of its types (-Wsubobject-linkage), harmless here.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(dep ${ARGN})
    if(TARGET ${dep})
      target_link_libraries(${target} PUBLIC ${dep})
    endif()
  endforeach()
  if(VEYRUN_EXTERNAL_${target})
    target_link_libraries(${target} PUBLIC ${VEYRUN_EXTERNAL_${target}})
  endif()
  set_property(GLOBAL APPEND PROPERTY VEYRUN_LIBRARIES ${target})
endfunction()

function(_veyrun_existing out)
  set(result "")
  foreach(t ${ARGN})
    if(TARGET ${t})
      list(APPEND result ${t})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The two programs: veyrun (client/app/veyrun_main.cpp) and start (launcher/start_main.cpp).
# Without VEYRUN_TOOLS they are built only when a test needs them (VEYRUN_TEST_PROGRAMS_<lib>).
function(veyrun_add_programs)
  if(VEYRUN_FUZZ)
    return()
  endif()
  set(exclude "")
  if(NOT VEYRUN_TOOLS)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  if(EXISTS ${CMAKE_SOURCE_DIR}/client/app/veyrun_main.cpp)
    add_executable(veyrun ${exclude} ${CMAKE_SOURCE_DIR}/client/app/veyrun_main.cpp)
    _veyrun_existing(libs client_social client_progression client_ui_logic client_stage client_app
                     client_world client_ui client_data gfx platform engine)
    target_link_libraries(veyrun PRIVATE ${libs})
    target_include_directories(veyrun PRIVATE ${CMAKE_SOURCE_DIR})
  endif()
  if(EXISTS ${CMAKE_SOURCE_DIR}/launcher/start_main.cpp)
    add_executable(start ${exclude} ${CMAKE_SOURCE_DIR}/launcher/start_main.cpp)
    _veyrun_existing(libs launcher engine)
    target_link_libraries(start PRIVATE ${libs})
    target_include_directories(start PRIVATE ${CMAKE_SOURCE_DIR})
  endif()
endfunction()

# One CTest test per GoogleTest suite of <target> (a large suite split into parts of at most
# VEYRUN_TEST_CASES_PER_PROCESS cases), found after each link like gtest_discover_tests does.
function(_veyrun_discover_suites target environment)
  set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  string(REPLACE ";" "$<SEMICOLON>" environment "${environment}")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${ctest_file}
    COMMAND ${CMAKE_COMMAND} -D TEST_TARGET=${target} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
            -D TEST_WORKING_DIR=${CMAKE_BINARY_DIR} -D TEST_ENVIRONMENT=${environment}
            -D CASES_PER_TEST=${VEYRUN_TEST_CASES_PER_PROCESS} -D CTEST_FILE=${ctest_file}
            -P ${CMAKE_SOURCE_DIR}/cmake/GTestSuites.cmake
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS \"${ctest_file}\")\n  include(\"${ctest_file}\")\n"
    "else()\n  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Shared test helpers (tests/support) and one GoogleTest executable per library
# from tests/<library folder>/**/*.cpp; every test case is its own CTest test, or with
# VEYRUN_TEST_CASES_PER_PROCESS above 1 every suite (see _veyrun_discover_suites).
function(veyrun_add_tests)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  add_library(test_support STATIC ${support})
  target_include_directories(test_support PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(test_support PUBLIC GTest::gtest GTest::gmock Threads::Threads PkgConfig::PNG OpenSSL::Crypto)
  target_compile_definitions(test_support PUBLIC
    VEYRUN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VEYRUN_BINARY_DIR="${CMAKE_BINARY_DIR}")

  # The game world's test harness (tests/client/stage/support): one library linked into the
  # tests of client_stage and of every client library above it.
  file(GLOB stage_harness_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/client/stage/support/*.cpp)
  # Its feature fixture (feature_fixture*.cpp) needs the feature libraries: a library of its own,
  # linked into the tests of client_progression and client_social.
  set(feature_harness_sources ${stage_harness_sources})
  list(FILTER stage_harness_sources EXCLUDE REGEX "/feature_fixture[^/]*\\.cpp$")
  list(FILTER feature_harness_sources INCLUDE REGEX "/feature_fixture[^/]*\\.cpp$")
  if(stage_harness_sources AND TARGET client_stage)
    add_library(stage_harness STATIC ${stage_harness_sources})
    target_link_libraries(stage_harness PUBLIC client_stage test_support)
  endif()
  # The headless UI harness (tests/client/ui/harness): a static library of its own, linked into
  # the tests of the UI toolkit and of every client library above it.
  file(GLOB harness CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/client/ui/harness/*.cpp)
  if(harness AND TARGET client_ui)
    add_library(ui_harness STATIC ${harness})
    target_link_libraries(ui_harness PUBLIC client_ui test_support)
  endif()
  set(ui_harness_users client_ui client_world client_app client_stage client_ui_logic client_progression client_social)
  if(feature_harness_sources AND TARGET stage_harness AND TARGET ui_harness AND TARGET client_progression
     AND TARGET client_social)
    add_library(feature_harness STATIC ${feature_harness_sources})
    target_link_libraries(feature_harness PUBLIC stage_harness ui_harness client_progression client_social)
  endif()
  # The harnesses are test code: compiled as the test files are (see below).
  foreach(harness_target test_support stage_harness ui_harness feature_harness)
    if(TARGET ${harness_target})
      target_compile_options(${harness_target} PRIVATE -O0 $<$<BOOL:${VEYRUN_SANITIZE}>:-fno-sanitize=undefined>)
    endif()
  endforeach()

  get_property(libs GLOBAL PROPERTY VEYRUN_LIBRARIES)
  foreach(lib ${libs})
    get_property(folder GLOBAL PROPERTY VEYRUN_FOLDER_${lib})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/tests/client/stage/support/")
    list(FILTER sources EXCLUDE REGEX "/tests/client/ui/harness/")
    if(NOT sources)
      continue()
    endif()
    if(VEYRUN_UNITY_TESTS)
      _veyrun_unity_batches(sources ${lib}_tests ${VEYRUN_UNITY_TEST_BATCH} "" ${sources})
    endif()
    add_executable(${lib}_tests ${sources})
    # The test files themselves are compiled without optimisation: they are most of the compile
    # work (2.5 to 3 times less time than -O2, or -O1 with the sanitizers), while the code they
    # test, the libraries, keeps the tree's optimisation.
    # In the sanitizer tree the test files keep AddressSanitizer but not UBSan, whose checks make
    # their objects cost half as much again to compile: the code under test has both.
    # A batch's later files count as included ones: gcc then warns of every test fixture in an
    # anonymous namespace (-Wsubobject-linkage), which is harmless inside one executable.
    target_compile_options(${lib}_tests PRIVATE -O0 $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>
                           $<$<BOOL:${VEYRUN_SANITIZE}>:-fno-sanitize=undefined>)
    target_link_libraries(${lib}_tests PRIVATE ${lib} test_support GTest::gtest_main ${VEYRUN_TEST_EXTERNAL_${lib}})
    if(TARGET stage_harness AND lib MATCHES "^client_(stage|ui_logic|progression|social)$")
      target_link_libraries(${lib}_tests PRIVATE stage_harness)
    endif()
    if(TARGET ui_harness AND lib IN_LIST ui_harness_users)
      target_link_libraries(${lib}_tests PRIVATE ui_harness)
    endif()
    if(TARGET feature_harness AND lib MATCHES "^client_(progression|social)$")
      target_link_libraries(${lib}_tests PRIVATE feature_harness)
    endif()
    _veyrun_existing(programs ${VEYRUN_TEST_PROGRAMS_${lib}})
    if(programs)
      add_dependencies(${lib}_tests ${programs})
    endif()
    set(environment "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;VEYRUN_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    if(VEYRUN_TEST_CASES_PER_PROCESS GREATER 1)
      _veyrun_discover_suites(${lib}_tests "${environment}")
    else()
      gtest_discover_tests(${lib}_tests
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        DISCOVERY_TIMEOUT 120
        PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300)
    endif()
  endforeach()

  # Python tools' own tests: tests/tools/<tool>/test_*.py, one CTest test per module
  # (tools.<tool>.<module>), run with unittest from the module's folder.
  file(GLOB_RECURSE tool_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/tools/*/test_*.py)
  if(tool_tests)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
  endif()
  foreach(py ${tool_tests})
    get_filename_component(dir ${py} DIRECTORY)
    get_filename_component(tool ${dir} NAME)
    get_filename_component(module ${py} NAME_WE)
    add_test(NAME tools.${tool}.${module} COMMAND ${Python3_EXECUTABLE} -m unittest -v ${module}
             WORKING_DIRECTORY ${dir})
    set_tests_properties(tools.${tool}.${module} PROPERTIES TIMEOUT 300 ENVIRONMENT "VEYRUN_BINARY_DIR=${CMAKE_BINARY_DIR}")
  endforeach()
endfunction()

# Fuzz targets: tests/fuzz/<name>.cpp defines LLVMFuzzerTestOneInput and names the library it
# needs in a line "// fuzz-link: <target>". With VEYRUN_FUZZ each becomes a libFuzzer binary
# fuzz_<name>. In ordinary test builds all of them go into one program, fuzz_replay, whose test
# fuzz.<name> replays tests/fuzz/corpus/<name>/ through that target: each file is compiled with
# its entry points renamed after it (FuzzOne_<name>, FuzzInit_<name>) and a generated table names
# them (one link instead of one per target, and the files compile in batches like the tests).
function(veyrun_add_fuzz_targets)
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
  list(FILTER targets EXCLUDE REGEX "replay_main\\.cpp$")
  if(NOT VEYRUN_FUZZ AND NOT VEYRUN_FUZZ_REPLAY)
    return()
  endif()
  if(NOT VEYRUN_FUZZ AND NOT VEYRUN_TESTS)
    return()
  endif()
  set(all_libs "")
  set(names "")
  foreach(src ${targets})
    get_filename_component(name ${src} NAME_WE)
    file(STRINGS ${src} link_line REGEX "fuzz-link:")
    string(REGEX REPLACE ".*fuzz-link:[ ]*" "" link_libs "${link_line}")
    separate_arguments(link_libs)
    if(VEYRUN_FUZZ)
      add_executable(fuzz_${name} ${src})
      target_link_libraries(fuzz_${name} PRIVATE ${link_libs})
      target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
      target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
    else()
      list(APPEND all_libs ${link_libs})
      list(APPEND names ${name})
    endif()
  endforeach()
  if(VEYRUN_FUZZ OR NOT names)
    return()
  endif()
  list(REMOVE_DUPLICATES all_libs)
  # The table of targets, and the batches: each file between its renaming defines.
  set(declarations "")
  set(rows "")
  set(batch "")
  set(count 0)
  set(index 0)
  set(sources ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
  foreach(name ${names})
    string(APPEND declarations "extern \"C\" int FuzzOne_${name}(const uint8_t*, size_t);\n"
                               "extern \"C\" __attribute__((weak)) int FuzzInit_${name}(int*, char***);\n")
    string(APPEND rows "    {\"${name}\", FuzzOne_${name}, FuzzInit_${name}},\n")
    set(rename "#define LLVMFuzzerTestOneInput FuzzOne_${name}\n#define LLVMFuzzerInitialize FuzzInit_${name}\n")
    set(restore "#undef LLVMFuzzerTestOneInput\n#undef LLVMFuzzerInitialize\n")
    if(VEYRUN_UNITY_TESTS)
      string(APPEND batch "${rename}#include \"tests/fuzz/${name}.cpp\"\n${restore}")
      math(EXPR count "${count} + 1")
      if(count EQUAL 16)
        _veyrun_write_batch(file fuzz_replay ${index} "${batch}")
        list(APPEND sources ${file})
        set(batch "")
        set(count 0)
        math(EXPR index "${index} + 1")
      endif()
    else()
      set(src ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}.cpp)
      set_source_files_properties(${src} PROPERTIES COMPILE_DEFINITIONS
        "LLVMFuzzerTestOneInput=FuzzOne_${name};LLVMFuzzerInitialize=FuzzInit_${name}")
      list(APPEND sources ${src})
    endif()
  endforeach()
  if(count GREATER 0)
    _veyrun_write_batch(file fuzz_replay ${index} "${batch}")
    list(APPEND sources ${file})
  endif()
  set(VEYRUN_FUZZ_TABLE_TEXT "// Generated by cmake/Veyrun.cmake: the fuzz targets of the replay program.
#include \"tests/fuzz/replay_targets.h\"

${declarations}
const FuzzReplayTarget kFuzzReplayTargets[] = {
${rows}};
const size_t kFuzzReplayTargetCount = sizeof(kFuzzReplayTargets) / sizeof(kFuzzReplayTargets[0]);
")
  set(table ${CMAKE_BINARY_DIR}/unity/fuzz_replay_targets.cpp)
  file(CONFIGURE OUTPUT ${table} CONTENT "@VEYRUN_FUZZ_TABLE_TEXT@" @ONLY)
  add_executable(fuzz_replay ${sources} ${table})
  target_link_libraries(fuzz_replay PRIVATE ${all_libs})
  # The harnesses are compiled without optimisation (a fifth less compile time); they keep both
  # sanitizers, since the decoders' inline code is compiled here too. A batch's later files count
  # as included ones (see the tests' batches for the warning this silences).
  target_compile_options(fuzz_replay PRIVATE -O0 $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_include_directories(fuzz_replay PRIVATE ${CMAKE_SOURCE_DIR})
  foreach(name ${names})
    add_test(NAME fuzz.${name}
             COMMAND fuzz_replay ${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 600
                         ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
  endforeach()
endfunction()

# Benchmarks: bench/<name>.cpp with a line "// bench-link: <targets>" becomes bench_<name>.
function(veyrun_add_benchmarks)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(src ${benches})
    get_filename_component(name ${src} NAME_WE)
    file(STRINGS ${src} link_line REGEX "bench-link:")
    string(REGEX REPLACE ".*bench-link:[ ]*" "" link_libs "${link_line}")
    separate_arguments(link_libs)
    add_executable(bench_${name} ${src})
    target_link_libraries(bench_${name} PRIVATE ${link_libs} benchmark::benchmark_main)
    target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  endforeach()
endfunction()

# Sanitized trees: every executable gets the leak rules for system libraries
# (tests/support/leak_rules), one strong definition that both compilers' runtimes yield to.
# veyrun_link_leak_rules(<every target of the tree>)
function(veyrun_link_leak_rules)
  if(NOT VEYRUN_SANITIZE AND NOT VEYRUN_FUZZ)
    return()
  endif()
  add_library(veyrun_leak_rules OBJECT ${CMAKE_SOURCE_DIR}/tests/support/leak_rules/system_library_leaks.cpp)
  foreach(t ${ARGN})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${t} PRIVATE $<TARGET_OBJECTS:veyrun_leak_rules>)
    endif()
  endforeach()
endfunction()
