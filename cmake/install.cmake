# Installation, the window icon built into the program, and the Debian package
# (`cpack -G DEB` in the build directory, after a full build).

include(GNUInstallDirs)

set(quendal_program quendal-adress-etiketten-verwaltung)
# The AppStream id; the metainfo file is named after it.
set(quendal_app_id de.quendal.AdressEtiketten)
set(quendal_data ${PROJECT_SOURCE_DIR}/data)
set(quendal_icon_sizes 16 32 48 64 128 256)

# Files built into the program, each as a byte array `name` in the generated
# header `header`. Written at configure time, and only when the bytes
# changed, so the program is not rebuilt without need; a changed file
# configures again.
function(quendal_embed file header name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
  file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${file})
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/${header}
       CONTENT "#pragma once\n// Generated from ${source}; do not edit.\n\ninline constexpr unsigned char ${name}[] = {\n    ${bytes}\n};\n"
       @ONLY)
endfunction()
# The window icon: the 64-pixel PNG.
quendal_embed(${quendal_data}/icons/${quendal_program}-64.png app_icon_png.h app_icon_png)
# The guide of "Hilfe" → "Erste Schritte", which then needs no path at run time.
quendal_embed(${quendal_data}/erste-schritte.txt guide_text.h guide_text)
target_include_directories(quendal_gui PRIVATE ${PROJECT_BINARY_DIR}/generated)

# The manual page goes into the package compressed, as Debian keeps them;
# -n leaves out the time stamp so that the file is the same on every build.
set(quendal_man_gz ${PROJECT_BINARY_DIR}/man/${quendal_program}.1.gz)
add_custom_command(
  OUTPUT ${quendal_man_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -E copy ${quendal_data}/${quendal_program}.1 ${PROJECT_BINARY_DIR}/man/${quendal_program}.1
  COMMAND gzip -9 -n -f ${PROJECT_BINARY_DIR}/man/${quendal_program}.1
  DEPENDS ${quendal_data}/${quendal_program}.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(manual_page ALL DEPENDS ${quendal_man_gz})

# Installing and packaging take what the build made, as `cmake --install`
# always does, instead of building everything first: build, then `cpack`.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS quendal-adress-etiketten-verwaltung RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${quendal_data}/${quendal_program}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${quendal_data}/${quendal_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${quendal_data}/icons/${quendal_program}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${quendal_icon_sizes})
  install(FILES ${quendal_data}/icons/${quendal_program}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${quendal_program}.png)
endforeach()
install(FILES ${quendal_man_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package. Debian orders "0.3.0~b" before "0.3.0", as the beta
# "0.3.0b" that the program shows should be.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${quendal_program})
set(CPACK_PACKAGE_VERSION 0.3.0~b)
set(CPACK_PACKAGE_VENDOR Quendal)
set(CPACK_PACKAGE_CONTACT "Quendal Adress-Etiketten developers <adress-etiketten@quendal.de>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep postal addresses and write address label text to CSV")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "keep postal addresses and write address label text to CSV
Quendal Adress-Etiketten Verwaltung keeps a list of postal addresses and
writes the text of address labels, each with a sender and a recipient part,
to a CSV file that a label printing or mail merge program prints from.

German user interface. Addresses are kept in a JSON file, the settings in
~/.config/quendal-adress-etiketten/config.ini.")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quendal.de/adress-etiketten/)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps reads the libraries the binary links to and names their
# runtime packages (libtk8.6, libtcl8.6, the C and C++ runtime), never the -dev
# packages that only the build needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Printing: the libraries (cairo, pango, libcups) come from dpkg-shlibdeps;
# the labels are set in DejaVu Sans, which no library names, and in its
# condensed face where a line is too long for the normal one. The label
# designer's sheet collection adds its sheets to the built-in ones.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "glabels-data, fonts-dejavu-extra")
set(CPACK_STRIP_FILES ON)
include(CPack)
