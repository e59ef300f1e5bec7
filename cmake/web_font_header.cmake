# The 8x8 font's table comes from a system header that the Emscripten sysroot lacks:
# point the web build at that one header alone.
set(IRONPIT_FONT_HEADER /usr/include/SDL2/SDL2_gfxPrimitives_font.h)
if(NOT EXISTS ${IRONPIT_FONT_HEADER})
  message(FATAL_ERROR "the web build needs ${IRONPIT_FONT_HEADER} (Debian: libsdl2-gfx-dev)")
endif()
file(COPY ${IRONPIT_FONT_HEADER} DESTINATION ${CMAKE_BINARY_DIR}/font_header/SDL2)
target_include_directories(ironpit_core PRIVATE ${CMAKE_BINARY_DIR}/font_header)
