# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it.
include(GNUInstallDirs)

set(QEN_APP_ID org.qentool.qentool)
install(TARGETS qentool qensim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/${QEN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${QEN_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES packaging/${QEN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The manual pages carry the version set in project(); they and the changelog are
# installed compressed, as Debian's policy has them.
set(QEN_COMPRESSED)
foreach(page qentool.1 qensim.1)
  configure_file(docs/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND QEN_COMPRESSED man/${page})
endforeach()
configure_file(packaging/changelog ${CMAKE_BINARY_DIR}/doc/changelog COPYONLY)
list(APPEND QEN_COMPRESSED doc/changelog)
set(QEN_COMPRESSED_FILES)
foreach(file ${QEN_COMPRESSED})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/${file} > ${CMAKE_BINARY_DIR}/${file}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/${file} VERBATIM)
  list(APPEND QEN_COMPRESSED_FILES ${CMAKE_BINARY_DIR}/${file}.gz)
endforeach()
add_custom_target(qen_compressed_docs ALL DEPENDS ${QEN_COMPRESSED_FILES})
install(FILES ${CMAKE_BINARY_DIR}/man/qentool.1.gz ${CMAKE_BINARY_DIR}/man/qensim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md LICENSE packaging/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        docs/TEST_PLANS.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The example test plans, to start a line's own from.
install(FILES plans/bench_check.json plans/end_of_line.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qentool)
set(CPACK_PACKAGE_VENDOR "The qentool developers")
set(CPACK_PACKAGE_CONTACT "The qentool developers <qentool@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "qentool reads, watches and sets the motor controller of
an e-bike or scooter over a USB-serial adapter (Modbus RTU, 19200 baud): live
data, a fault list, six parameter pages, test modes, parameter backup and
restore, snapshots, ride recording, live plots and a traffic monitor. With
qensim, a controller simulator.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The runtime libraries' Debian packages, found by dpkg-shlibdeps from what the programs link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt SQL's drivers are plugins, which dpkg-shlibdeps cannot see: the test results' SQLite
# always, a line's shared PostgreSQL where it has one.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# The debug panel's texts are Chinese: a font that has them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk, libqt6sql6-psql")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/qentool/qentool")
include(CPack)
