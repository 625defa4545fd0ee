# The Debian package: `cpack -G DEB` in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr (so that the autostart entry goes to /etc).
# The libraries it needs are worked out by dpkg-shlibdeps from the binaries;
# the Wayland platform plugin is loaded at run time, so it is named here.

# What the package carries for Debian: its copyright, changelog, and the
# maintainer scripts that tell udev of the access rule.
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/tolvaren)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(package_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${package_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP_PROGRAM} ${PROJECT_SOURCE_DIR}/packaging/changelog
          ${package_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(tolvaren_package_changelog ALL DEPENDS ${package_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${package_changelog} DESTINATION ${package_doc_dir})

# Files under /etc are the administrator's to change: dpkg keeps their edits.
set(package_conffiles ${CMAKE_BINARY_DIR}/packaging/conffiles)
if(IS_ABSOLUTE "${TOLVAREN_AUTOSTART_DIR}")
  file(WRITE ${package_conffiles} "${TOLVAREN_AUTOSTART_DIR}/org.tolvaren.Tolvaren.desktop\n")
else()
  file(WRITE ${package_conffiles} "")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tolvaren)
set(CPACK_PACKAGE_VENDOR "Tolvaren developers")
set(CPACK_PACKAGE_CONTACT "Tolvaren developers <developers@tolvaren.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configure the Halvoren Q318-RGB keyboard")
set(CPACK_PACKAGE_DESCRIPTION
    "Tolvaren configures the Halvoren Q318-RGB Keyboard (USB 0C45:5004) from
the system tray: the key maps of its three onboard profiles, macros,
lighting effects, per-key colours, the report rate, and whole
configurations saved to and restored from profile files. tolvarenctl
does the same from the command line, for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm ${package_conffiles})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
