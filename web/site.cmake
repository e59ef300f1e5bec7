# The web build: the program as .js + .wasm beside the page and the data files, in one
# static folder (build-web/site/) that any static web server can serve.
set(IRONPIT_SITE ${CMAKE_BINARY_DIR}/site)
file(GLOB IRONPIT_WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/frontends/web/*.cpp)
target_sources(ironpitbrawler PRIVATE ${IRONPIT_WEB_SOURCES}
  ${CMAKE_SOURCE_DIR}/src/platform/frontends/window_picture.cpp)
target_compile_definitions(ironpitbrawler PRIVATE IRONPIT_HAVE_WEB=1)
target_compile_options(ironpit_core PUBLIC -fexceptions)
target_compile_options(ironpitbrawler PRIVATE -fexceptions)
target_link_options(ironpitbrawler PRIVATE
  -fexceptions
  -sASYNCIFY
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH
  -sEXIT_RUNTIME
  -sINVOKE_RUN=1
  -sENVIRONMENT=web
  --post-js=${CMAKE_SOURCE_DIR}/web/post.js
  "-sEXPORTED_FUNCTIONS=_main,_ironpit_screen_dump"
  "-sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString,addRunDependency,removeRunDependency")
set_target_properties(ironpitbrawler PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${IRONPIT_SITE})

file(GLOB IRONPIT_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*.html
     ${CMAKE_SOURCE_DIR}/web/*.js ${CMAKE_SOURCE_DIR}/web/*.css ${CMAKE_SOURCE_DIR}/web/*.svg)
list(FILTER IRONPIT_PAGE_FILES EXCLUDE REGEX "/post\\.js$")
set_property(TARGET ironpitbrawler APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/post.js)
file(GLOB IRONPIT_DATA_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/PITBRAWL.*)
add_custom_target(ironpit_site ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${IRONPIT_SITE}/data
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${IRONPIT_PAGE_FILES} ${IRONPIT_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${IRONPIT_DATA_FILES} ${IRONPIT_SITE}/data
  DEPENDS ${IRONPIT_PAGE_FILES} ${IRONPIT_DATA_FILES}
  COMMENT "Page and data files into ${IRONPIT_SITE}")
