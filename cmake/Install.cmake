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

# The bin link is made here once and installed as a link.
set(orvane_links "${CMAKE_CURRENT_BINARY_DIR}/install-links")
file(MAKE_DIRECTORY "${orvane_links}")
cmake_path(ABSOLUTE_PATH ORVANE_INSTALL_PRIVATEDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
           OUTPUT_VARIABLE orvane_private_full)
file(RELATIVE_PATH orvane_link_target "${CMAKE_INSTALL_FULL_BINDIR}"
     "${orvane_private_full}/orvane")
file(CREATE_LINK "${orvane_link_target}" "${orvane_links}/orvane" SYMBOLIC)

# It loads the rest of itself from its own folder by the full path, so the installed program
# needs no run path.
set_target_properties(orvane orvane_program PROPERTIES INSTALL_RPATH "")
install(TARGETS orvane RUNTIME DESTINATION "${ORVANE_INSTALL_PRIVATEDIR}")
install(TARGETS orvane_program LIBRARY DESTINATION "${ORVANE_INSTALL_PRIVATEDIR}/lib")
install(FILES assets/HAND-M.CUR assets/drag.ico DESTINATION "${ORVANE_INSTALL_PRIVATEDIR}")
# The converter link is made when installing, since only then is the prefix known (cpack installs
# with the package's /usr and a DESTDIR). Where the converter lies below that prefix, as in the
# package, the link is relative, as Debian wants; below any other prefix it has to be absolute.
install(CODE "set(orvane_converter [[${ORVANE_CONVERTER}]])
set(orvane_private_dir [[${ORVANE_INSTALL_PRIVATEDIR}]])")
install(CODE [[
    cmake_path(ABSOLUTE_PATH orvane_private_dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
               OUTPUT_VARIABLE orvane_private_full)
    set(orvane_prefix "${CMAKE_INSTALL_PREFIX}")
    cmake_path(IS_PREFIX orvane_prefix "${orvane_converter}" NORMALIZE orvane_below_prefix)
    set(orvane_target "${orvane_converter}")
    if(orvane_below_prefix)
        file(RELATIVE_PATH orvane_target "${orvane_private_full}" "${orvane_converter}")
    endif()
    set(orvane_link "$ENV{DESTDIR}${orvane_private_full}/pdftops")
    message(STATUS "Installing: ${orvane_link} -> ${orvane_target}")
    file(MAKE_DIRECTORY "$ENV{DESTDIR}${orvane_private_full}")
    file(CREATE_LINK "${orvane_target}" "${orvane_link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${orvane_link}")
]])
install(DIRECTORY assets/Samples DESTINATION "${ORVANE_INSTALL_PRIVATEDIR}")
install(FILES "${orvane_links}/orvane" DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES packaging/org.orvane.Orvane.desktop
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
# Where software centres look for what to show about it.
install(FILES packaging/org.orvane.Orvane.metainfo.xml
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
# bash-completion loads it at the first Tab after "orvane", from below each XDG_DATA_DIRS entry.
install(FILES packaging/orvane.bash-completion
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME orvane)
foreach(size IN ITEMS 32 48 128 256)
    install(FILES assets/orvane-${size}.png
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME org.orvane.Orvane.png)
endforeach()

# The manual page and the Debian changelog go in compressed, as Debian wants them: gzip -n, so
# the same sources give the same bytes.
find_program(ORVANE_GZIP gzip REQUIRED)
set(orvane_docs "${CMAKE_CURRENT_BINARY_DIR}/packaging")
set(orvane_compressed)
foreach(name IN ITEMS orvane.1 changelog.Debian)
    add_custom_command(OUTPUT "${orvane_docs}/${name}.gz"
        COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_SOURCE_DIR}/packaging/${name}"
                "${orvane_docs}/${name}"
        COMMAND "${ORVANE_GZIP}" -9nf "${orvane_docs}/${name}"
        DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/packaging/${name}"
        COMMENT "Compressing packaging/${name}"
        VERBATIM)
    list(APPEND orvane_compressed "${orvane_docs}/${name}.gz")
endforeach()
add_custom_target(orvane_docs ALL DEPENDS ${orvane_compressed})
install(FILES "${orvane_docs}/orvane.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${orvane_docs}/changelog.Debian.gz" packaging/copyright
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/orvane")
install(FILES packaging/orvane.lintian-overrides
        DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME orvane)

# The Debian revision is the one the changelog's latest entry names, so the two cannot differ.
file(STRINGS packaging/changelog.Debian orvane_latest_entry LIMIT_COUNT 1)
if(NOT orvane_latest_entry MATCHES "^orvane \\(([^()]+)-([^()-]+)\\) ")
    message(FATAL_ERROR "packaging/changelog.Debian: cannot read the version of the first entry")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE "${CMAKE_MATCH_2}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(WARNING "packaging/changelog.Debian starts with ${CMAKE_MATCH_1}, the project is at "
                    "${PROJECT_VERSION}: add an entry for it")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR Tarnwick)
set(CPACK_PACKAGE_CONTACT "Orvane support <support@orvane.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://orvane.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 79 characters: the control file puts a space before each.
set(CPACK_PACKAGE_DESCRIPTION "\
Orvane converts many PDF files to PostScript in one batch, with the pdftops
converter of poppler-utils. Files are added one by one, by whole folder trees
or by dragging them onto the list; the results go into one folder or beside
each source. Example files to try it on come with it.

Without the window, orvane --convert does the same from scripts, with every
output option as a flag, several converters at once and JSON output; it can
also watch a folder and convert each file that arrives.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "poppler-utils, fonts-liberation")
# Qt's own dialogs and buttons in the user's language; Orvane's texts are built in.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# dpkg-shlibdeps names the Qt 6 and C++ runtime packages with their versions; without it, name
# the Qt ones by hand.
find_program(ORVANE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ORVANE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libqt6widgets6, libqt6gui6, libqt6dbus6, libqt6core6")
endif()
include(CPack)
