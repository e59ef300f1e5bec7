# The site step (cmake -P, with FILES the list the web build wrote): build-web/site made
# anew. Every file the page needs on each load goes under assets/ with the first 16 hex
# digits of its SHA-256 in its name (NAME-HASH.EXT), so that a server may let browsers
# keep it for a year; index.html, written from web/index.html with each @NAME@ put as
# that file's hashed name, is asked for again each time. The key maps, fetched only
# when a player picks one, stay under data/keymaps/.
include(${FILES})  # IRONPIT_SITE, IRONPIT_INDEX, IRONPIT_ASSETS, IRONPIT_KEYMAPS
if(NOT IRONPIT_SITE OR NOT IRONPIT_INDEX)
  message(FATAL_ERROR "${FILES} names no site or page")
endif()
file(REMOVE_RECURSE ${IRONPIT_SITE})
file(MAKE_DIRECTORY ${IRONPIT_SITE}/assets ${IRONPIT_SITE}/data/keymaps)
file(READ ${IRONPIT_INDEX} page)
foreach(file IN LISTS IRONPIT_ASSETS)
  get_filename_component(name ${file} NAME)
  get_filename_component(stem ${file} NAME_WLE)
  get_filename_component(extension ${file} LAST_EXT)
  file(SHA256 ${file} hash)
  string(SUBSTRING ${hash} 0 16 hash)
  set(hashed assets/${stem}-${hash}${extension})
  file(COPY_FILE ${file} ${IRONPIT_SITE}/${hashed})
  string(FIND "${page}" "@${name}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${IRONPIT_INDEX} does not name @${name}@")
  endif()
  string(REPLACE "@${name}@" "${hashed}" page "${page}")
endforeach()
string(REGEX MATCH "@[A-Za-z0-9_.-]+@" unknown "${page}")
if(unknown)
  message(FATAL_ERROR "${IRONPIT_INDEX} names ${unknown}, no file of the site's")
endif()
file(WRITE ${IRONPIT_SITE}/index.html "${page}")
file(COPY ${IRONPIT_KEYMAPS} DESTINATION ${IRONPIT_SITE}/data/keymaps)
