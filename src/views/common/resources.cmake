# The mascot pictures and the fallback icons, compiled into the shared view library. Linked as
# object files so the resources register themselves even from the static library.
qt_add_resources(tindle_views_common "tindle_resources"
  PREFIX "/"
  BASE ${PROJECT_SOURCE_DIR}/resources
  FILES
    ${PROJECT_SOURCE_DIR}/resources/images/orrick.svg
    ${PROJECT_SOURCE_DIR}/resources/images/orrick-head.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/plus.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/tablecells.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/terminal.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/square.grid.3x2.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/xmark.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/gearshape.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/app/sqlite-tindle.svg
)
