# `npm ci` in web/ for the web build (cmake -P, with NPM and DIR set): esbuild, which
# bundles the page, and qrcode-generator, which goes into the bundle, as
# web/package-lock.json pins them.
execute_process(COMMAND ${NPM} ci --no-audit --no-fund --loglevel=error
                WORKING_DIRECTORY ${DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "`npm ci` in ${DIR} failed (${result}): the web build takes esbuild and "
          "qrcode-generator from the npm registry, as web/package-lock.json pins them. Reach "
          "the registry (or run `npm ci` in web/ where it can be reached) and build again.")
endif()
# Newer than package-lock.json now, whatever npm left of it: the build's mark that
# node_modules is up to date.
file(TOUCH ${DIR}/node_modules/.package-lock.json)
