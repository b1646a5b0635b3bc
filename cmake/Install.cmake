# Installs Orvane as a desktop program and packages it for Debian (cpack, or the `package` target).
#
# The program finds its companions (the converter link, Samples/, the pointer files) in its own
# folder, so the executable and everything beside it go into a private folder and the bin folder
# gets only a relative link to it. The program sees its real folder through the link, since
# Qt reads it from /proc/self/exe.

set(ORVANE_INSTALL_PRIVATEDIR "${CMAKE_INSTALL_LIBDIR}/orvane" CACHE STRING
    "Folder below the prefix that holds the program and its companions")
set(ORVANE_CONVERTER "/usr/bin/pdftops" CACHE FILEPATH
    "The converter that the installed pdftops link points to (Debian's poppler-utils)")

# The links are made here once and installed as links.
set(orvane_links "${CMAKE_CURRENT_BINARY_DIR}/install-links")
file(MAKE_DIRECTORY "${orvane_links}")
file(CREATE_LINK "${ORVANE_CONVERTER}" "${orvane_links}/pdftops" SYMBOLIC)
cmake_path(ABSOLUTE_PATH ORVANE_INSTALL_PRIVATEDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
           OUTPUT_VARIABLE orvane_private_full)
file(RELATIVE_PATH orvane_link_target "${CMAKE_INSTALL_FULL_BINDIR}"
     "${orvane_private_full}/orvane")
file(CREATE_LINK "${orvane_link_target}" "${orvane_links}/orvane" SYMBOLIC)

# No libraries of our own lie beside it, so the installed program needs no run path.
set_target_properties(orvane PROPERTIES INSTALL_RPATH "")
install(TARGETS orvane RUNTIME DESTINATION "${ORVANE_INSTALL_PRIVATEDIR}")
install(FILES assets/HAND-M.CUR assets/drag.ico "${orvane_links}/pdftops"
        DESTINATION "${ORVANE_INSTALL_PRIVATEDIR}")
install(DIRECTORY assets/Samples DESTINATION "${ORVANE_INSTALL_PRIVATEDIR}")
install(FILES "${orvane_links}/orvane" DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES packaging/org.orvane.Orvane.desktop
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size IN ITEMS 32 48 128 256)
    install(FILES assets/orvane-${size}.png
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME org.orvane.Orvane.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Tarnwick)
set(CPACK_PACKAGE_CONTACT "Orvane support <support@orvane.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://orvane.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "\
Orvane converts many PDF files to PostScript in one batch, with the pdftops converter of
poppler-utils. Files are added one by one, by whole folder trees or by dragging them onto
the list; the results go into one folder or beside each source. Example files to try it
on come with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "poppler-utils, fonts-liberation")
# dpkg-shlibdeps names the Qt 6 and C++ runtime packages with their versions; without it, name
# the Qt ones by hand.
find_program(ORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ORVANE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6widgets6, libqt6gui6, libqt6dbus6, libqt6core6")
endif()
include(CPack)
