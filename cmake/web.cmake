# The page: rowcap.html, one self-contained file that runs the same rules
# in a browser: the core built with Debian's emscripten into WebAssembly
# beside its own back end (src/system/system_browser.cc, no threads), and
# the page's modules (web/page, web/run, web/workers) bundled by esbuild
# into the page's script and the worker's, the zip library with them,
# all inside it beside the styles. The build stops when the page grows
# past its size limit.
set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)

# Debian's emscripten finds the JavaScript modules its tools need there.
set(node_modules /usr/share/nodejs)
set_property(GLOBAL PROPERTY RULE_LAUNCH_COMPILE "${CMAKE_COMMAND} -E env NODE_PATH=${node_modules}")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=${node_modules}")

set(ROWCAP_PAGE_LIMIT 400000 CACHE STRING "The most bytes rowcap.html may have")

# Adds the core `target` (target.js, its WebAssembly inside) built from
# the page's entry, the core, the browser's back ends and the sources
# after `exports`, which names the functions it offers beyond the runner's.
# Its WebAssembly keeps the names of its imports and exports, by which
# web/run/core.js finds the read that may wait and the run: emscripten
# keeps them where its library of exports is linked (-lexports.js), whose
# one function the core never calls and so does not carry.
# The core is built with WebAssembly's bulk memory operations, so that
# its copies and fills are the engine's own (memory.copy, memory.fill)
# rather than loops of WebAssembly: every browser that runs the page has
# them.
rowcap_back_ends(seam_back_end threads_back_end browser)
function(add_page_core target exports)
  add_executable(${target} web/entry.cc ${rowcap_core_sources} ${seam_back_end}
    ${threads_back_end} ${ARGN})
  target_include_directories(${target} PRIVATE src)
  target_compile_definitions(${target} PRIVATE ROWCAP_VERSION="${PROJECT_VERSION}")
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -fno-exceptions -flto -mbulk-memory
                         $<$<BOOL:${ROWCAP_WERROR}>:-Werror>)
  target_link_options(${target} PRIVATE
    -flto -mbulk-memory -sMODULARIZE=1 -sEXPORT_NAME=createRowcapCore -sENVIRONMENT=web,worker -sSINGLE_FILE=1
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=16777216 -sFILESYSTEM=0 -sDYNAMIC_EXECUTION=0
    -lexports.js
    -sEXPORTED_FUNCTIONS=_rowcap_run,_rowcap_start_is_utf8,_rowcap_utf8_start_window,_rowcap_cause_key,_malloc,_free${exports}
    -sEXPORTED_RUNTIME_METHODS=HEAPU8,HEAP32)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
endfunction()
add_page_core(rowcap_core "" ${rowcap_no_seam_faults})

# The zip library the page carries, the bundler that makes its scripts,
# and the accessibility checker its tests run on it, at the versions its
# lock file names.
find_program(NPM_PROGRAM npm)
if(NOT NPM_PROGRAM)
  message(FATAL_ERROR "The page carries a zip library that npm installs: install npm "
                      "(Debian: apt-get install npm) and configure again.")
endif()
set(web_modules ${CMAKE_BINARY_DIR}/web-modules)
add_custom_command(
  OUTPUT ${web_modules}/node_modules/fflate/package.json ${web_modules}/node_modules/esbuild/package.json
         ${web_modules}/node_modules/axe-core/axe.min.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${web_modules}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/package.json
          ${CMAKE_SOURCE_DIR}/web/package-lock.json ${web_modules}
  COMMAND ${NPM_PROGRAM} ci --prefix ${web_modules} --no-audit --no-fund --ignore-scripts
  DEPENDS ${CMAKE_SOURCE_DIR}/web/package.json ${CMAKE_SOURCE_DIR}/web/package-lock.json
  VERBATIM)
# One target installs them: each page's target waits for it, so that two
# pages built in parallel never run npm into the same folder at once.
add_custom_target(rowcap_web_modules
  DEPENDS ${web_modules}/node_modules/fflate/package.json ${web_modules}/node_modules/esbuild/package.json
          ${web_modules}/node_modules/axe-core/axe.min.js)

set(ROWCAP_PAGE_REPORT_LIMIT 33554432 CACHE STRING
    "The most bytes of a report that the page keeps whole; past it, its beginning and its summary")
set(ROWCAP_PAGE_CONSOLE_LIMIT 1073741824 CACHE STRING
    "The most bytes of a console that window.rowcap.convert returns; past it, a RangeError")

# The page's modules, bundled into its scripts: web/bundle.mjs says which.
find_program(NODE_PROGRAM node REQUIRED)
file(GLOB_RECURSE page_modules CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/page/*.js
     ${CMAKE_SOURCE_DIR}/web/run/*.js ${CMAKE_SOURCE_DIR}/web/workers/*.js)
set(web_bundles ${CMAKE_BINARY_DIR}/web-bundles)
add_custom_command(
  OUTPUT ${web_bundles}/page.js ${web_bundles}/worker.js ${web_bundles}/runner.js ${web_bundles}/zip_stream.cjs
  COMMAND ${NODE_PROGRAM} ${CMAKE_SOURCE_DIR}/web/bundle.mjs ${web_modules}/node_modules ${web_bundles}
  DEPENDS ${page_modules} ${CMAKE_SOURCE_DIR}/web/bundle.mjs
          ${web_modules}/node_modules/fflate/package.json ${web_modules}/node_modules/esbuild/package.json
  VERBATIM)
add_custom_target(rowcap_web_bundles
  DEPENDS ${web_bundles}/page.js ${web_bundles}/worker.js ${web_bundles}/runner.js ${web_bundles}/zip_stream.cjs)
add_dependencies(rowcap_web_bundles rowcap_web_modules)

find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(page_parts web/page.html web/page.css)
list(TRANSFORM page_parts PREPEND ${CMAKE_SOURCE_DIR}/)
# Makes the page `out` with limits of `report_limit` bytes for the form's
# reports and `console_limit` for convert's console.
function(rowcap_assemble_page out report_limit console_limit)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/assemble.py
            --template ${CMAKE_SOURCE_DIR}/web/page.html --styles ${CMAKE_SOURCE_DIR}/web/page.css
            --script ${web_bundles}/page.js --worker ${web_bundles}/worker.js
            --core $<TARGET_FILE:rowcap_core>
            --version ${PROJECT_VERSION} --report-limit ${report_limit} --console-limit ${console_limit}
            --limit ${ROWCAP_PAGE_LIMIT} --out ${out}
    DEPENDS ${page_parts} ${CMAKE_SOURCE_DIR}/web/assemble.py rowcap_core
            ${web_bundles}/page.js ${web_bundles}/worker.js
    VERBATIM)
endfunction()
rowcap_assemble_page(rowcap.html ${ROWCAP_PAGE_REPORT_LIMIT} ${ROWCAP_PAGE_CONSOLE_LIMIT})
add_custom_target(rowcap_page ALL DEPENDS rowcap.html)
add_dependencies(rowcap_page rowcap_web_bundles)

# The zip for the web: the page, a README for its users and the licence.
install(FILES ${CMAKE_BINARY_DIR}/rowcap.html DESTINATION .)
# Its texts are UTF-8 with a byte-order mark and CR LF, which Notepad
# opens readably on every Windows version.
add_custom_command(
  OUTPUT README.txt LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/web/README.txt -DOUT=README.txt -DBOM=ON -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/LICENSE -DOUT=LICENSE.txt -DBOM=ON -P ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/web/README.txt ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/cmake/crlf.cmake
  VERBATIM)
add_custom_target(web_texts ALL DEPENDS README.txt LICENSE.txt)
install(FILES ${CMAKE_BINARY_DIR}/README.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
set(CPACK_PACKAGE_NAME rowcap)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME rowcap-${PROJECT_VERSION}-web)
include(cmake/reproducible.cmake)
include(CPack)

if(ROWCAP_TESTS)
  enable_testing()
  # The same page with limits low enough for a test to pass them quickly.
  rowcap_assemble_page(rowcap-small-limits.html 1048576 1048576)
  add_custom_target(rowcap_page_small_limits ALL DEPENDS rowcap-small-limits.html)
  add_dependencies(rowcap_page_small_limits rowcap_web_bundles)
  # The program built for this machine, to require the same bytes from
  # both.
  include(cmake/host_program.cmake)
  add_test(NAME web_page_in_chromium
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/web_test.py
                   ${CMAKE_BINARY_DIR}/rowcap.html ${host_program}
                   ${CMAKE_BINARY_DIR}/rowcap-small-limits.html)
  set_tests_properties(web_page_in_chromium PROPERTIES TIMEOUT 900)
  # The core with the tests' plan of failures, which no page that users
  # get holds: a failed read, write and close driven in Chromium.
  add_page_core(rowcap_faults_core ",_rowcap_plan_failure" tests/fault_plan.cc tests/web/fault_entry.cc)
  target_include_directories(rowcap_faults_core PRIVATE tests)
  add_test(NAME web_seam_faults
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/web_fault_test.py
                   $<TARGET_FILE:rowcap_faults_core> ${web_bundles}/runner.js)
  set_tests_properties(web_seam_faults PROPERTIES TIMEOUT 300)
  # The page's size, as the building notes give it.
  add_test(NAME documents_page_size
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/doc_figures_test.py page
                   ${CMAKE_BINARY_DIR}/rowcap.html)
  add_test(NAME web_host_contract
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/web_host_contract_test.py
                   $<TARGET_FILE:rowcap_core> ${web_bundles}/runner.js ${CMAKE_SOURCE_DIR})
  set_tests_properties(web_host_contract PROPERTIES TIMEOUT 120)
  add_test(NAME web_size_limit
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/web/assemble.py --check-size
                   ${CMAKE_BINARY_DIR}/rowcap.html --limit 1000)
  set_tests_properties(web_size_limit PROPERTIES
                       PASS_REGULAR_EXPRESSION "rowcap.html is [0-9]+ bytes, more than the limit of 1000")
  add_test(NAME web_zip_writer_past_4_gib
           COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/web_zip_stream_test.py
                   ${web_bundles}/zip_stream.cjs ${web_modules}/node_modules ${CMAKE_BINARY_DIR})
  set_tests_properties(web_zip_writer_past_4_gib PROPERTIES TIMEOUT 600)
  add_test(NAME web_zip
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/web/web_zip_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_VERSION})
endif()
