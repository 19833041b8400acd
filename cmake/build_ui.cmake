# cmake -DUI_DIR=ui -DOUT_DIR=dir -DNPM=npm -DSTAMP=file -P build_ui.cmake
# Type-checks and builds the dashboard into OUT_DIR with the packages that `npm ci` installed in
# UI_DIR (scripts/build.sh runs it), then touches STAMP.
if(NOT EXISTS "${UI_DIR}/node_modules/.package-lock.json")
  message(FATAL_ERROR "ui/node_modules is missing: run `npm ci` in ui/ (scripts/build.sh does)")
endif()
file(TIMESTAMP "${UI_DIR}/package-lock.json" lock_time "%s" UTC)
file(TIMESTAMP "${UI_DIR}/node_modules/.package-lock.json" installed_time "%s" UTC)
if(lock_time GREATER installed_time)
  message(FATAL_ERROR "ui/package-lock.json is newer than ui/node_modules: run `npm ci` in ui/ "
                      "(scripts/build.sh does)")
endif()
execute_process(
  COMMAND "${NPM}" run --silent build -- --outDir "${OUT_DIR}" --emptyOutDir --logLevel warn
  WORKING_DIRECTORY "${UI_DIR}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the dashboard build failed (npm run build in ui/)")
endif()
foreach(required index.html assets/index.js assets/index.css)
  if(NOT EXISTS "${OUT_DIR}/${required}")
    message(FATAL_ERROR "the dashboard build made no ${required}")
  endif()
endforeach()
file(TOUCH "${STAMP}")
