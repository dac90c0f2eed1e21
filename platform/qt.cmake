# Canvas over QPainter: the only part of platform/ that needs Qt. Its interface is
# platform/Canvas.h, so Qt stays private to it.
# Included from platform/CMakeLists.txt when TQ_WITH_QT is on.
file(GLOB TQ_PLATFORM_QT_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/qt_*.cpp)
add_library(tq_platform_qt STATIC ${TQ_PLATFORM_QT_SOURCES})
target_link_libraries(tq_platform_qt PUBLIC tq_platform PRIVATE Qt6::Gui)
