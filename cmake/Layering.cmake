# The layers, views -> app -> viewmodel -> database -> sql -> models, are kept by the compiler.
#
# Every source names a header from the top of src ("database/DatabaseService.h"). Were src itself
# on the include path, any file could reach any folder. Instead each library offers its folder
# through an include root of its own under the build tree, a directory holding only a link named
# like the folder (build/layers/database/database -> src/database). A library sees the roots of
# what it links: its own and those of the libraries below it. The view model links the database
# layer privately, so its sources reach database/ while the app and the views, which link the
# view model, do not; a view that includes a database header fails to compile.

set(TINDLE_LAYER_ROOTS "${CMAKE_BINARY_DIR}/layers")

# tindle_layer_include_root(<target> <folder under src>): gives <target> the include root that
# holds <folder> alone, and offers it to what links <target>.
function(tindle_layer_include_root target folder)
  string(REPLACE "/" "_" root_name "${folder}")
  set(root "${TINDLE_LAYER_ROOTS}/${root_name}")
  set(link "${root}/${folder}")
  get_filename_component(link_parent "${link}" DIRECTORY)
  file(MAKE_DIRECTORY "${link_parent}")
  if(NOT IS_SYMLINK "${link}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/src/${folder}" "${link}" SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
