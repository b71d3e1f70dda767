# The mascot pictures and the fallback icons, compiled into the shared view library. Linked as
# object files so the resources register themselves even from the static library.
qt_add_resources(tindle_views_common "tindle_resources"
  PREFIX "/"
  BASE ${PROJECT_SOURCE_DIR}/resources
  FILES
    ${PROJECT_SOURCE_DIR}/resources/images/orrick.svg
    ${PROJECT_SOURCE_DIR}/resources/images/orrick-head.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/arrow.clockwise.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/bolt.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/bookmark.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/books.vertical.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/chevron.left.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/chevron.right.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/clock.arrow.circlepath.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/doc.text.magnifyingglass.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/exclamationmark.triangle.fill.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/exclamationmark.triangle.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/folder.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/gearshape.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/line.3.horizontal.decrease.circle.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/minus.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/play.fill.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/plus.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/point.3.connected.trianglepath.dotted.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/slider.horizontal.3.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/square.and.arrow.down.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/square.and.arrow.up.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/square.grid.3x2.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/stop.fill.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/tablecells.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/terminal.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/trash.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/xmark.svg
    ${PROJECT_SOURCE_DIR}/resources/icons/app/sqlite-tindle.svg
)
