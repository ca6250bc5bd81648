# Every external library, found once and exposed as an imported target (Debian 12 packages, see scripts/setup).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)

pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(FTGL REQUIRED IMPORTED_TARGET ftgl)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
# LibRaw's headers only: kits/imageio loads the library itself the first time a camera raw photo is read.
pkg_check_modules(LIBRAW REQUIRED libraw_r)
add_library(Quellane::libraw_headers INTERFACE IMPORTED)
target_include_directories(Quellane::libraw_headers INTERFACE ${LIBRAW_INCLUDE_DIRS})
find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc imgcodecs)

find_library(GIF_LIBRARY gif REQUIRED)
add_library(Quellane::gif INTERFACE IMPORTED)
target_link_libraries(Quellane::gif INTERFACE ${GIF_LIBRARY})

add_library(Quellane::opencv INTERFACE IMPORTED)
target_include_directories(Quellane::opencv INTERFACE ${OpenCV_INCLUDE_DIRS})
# The codecs are not linked into the program: kits/imageio loads them with the module in kits/opencvcodecs.
target_link_libraries(Quellane::opencv INTERFACE opencv_core opencv_imgproc)
# For tests that write pictures of the formats only OpenCV writes.
add_library(Quellane::opencv_codecs INTERFACE IMPORTED)
target_link_libraries(Quellane::opencv_codecs INTERFACE Quellane::opencv opencv_imgcodecs)
