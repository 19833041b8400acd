# cmake -DDIST=dir -DICONS=dir -DOUT=file.c -DCOMPILER=glib-compile-resources -P embed_ui.cmake
# Compiles every file of the built dashboard (under /quillmere/ui) and the tray icon (under
# /quillmere/icons) into one GResource, as C source with quillmere_get_resource().
file(GLOB_RECURSE ui_files RELATIVE "${DIST}" "${DIST}/*")
list(SORT ui_files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n")
string(APPEND xml "  <gresource prefix=\"/quillmere/ui\">\n")
foreach(file IN LISTS ui_files)
  string(APPEND xml "    <file alias=\"${file}\">ui/${file}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n  <gresource prefix=\"/quillmere/icons\">\n")
string(APPEND xml "    <file alias=\"tray.png\">icons/tray.png</file>\n")
string(APPEND xml "  </gresource>\n</gresources>\n")
get_filename_component(out_dir "${OUT}" DIRECTORY)
set(stage "${out_dir}/resource-sources")
file(REMOVE_RECURSE "${stage}")
file(COPY "${DIST}/" DESTINATION "${stage}/ui")
file(COPY "${ICONS}/tray.png" DESTINATION "${stage}/icons")
file(WRITE "${stage}/quillmere.gresource.xml" "${xml}")
execute_process(
  COMMAND "${COMPILER}" --sourcedir "${stage}" --target "${OUT}" --generate-source
          --c-name quillmere "${stage}/quillmere.gresource.xml"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "glib-compile-resources failed")
endif()
