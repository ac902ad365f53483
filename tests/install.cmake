# What a sysop installs. The manual pages render without a single warning; the Debian package
# holds exactly the files it should and runs the board from where it is unpacked. Each test
# skips (status 77) on a machine without the tools it needs (groff; dpkg-dev and file).
add_test(NAME install.man_pages
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_man_pages.sh
                 ${PROJECT_SOURCE_DIR}/man/tiklog.1 ${PROJECT_SOURCE_DIR}/man/tikflip.1
                 ${PROJECT_SOURCE_DIR}/man/tiktop.1)
add_test(NAME install.debian_package
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install_package.sh
                 ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
                 $<TARGET_FILE:tiklog> $<TARGET_FILE:tikflip> ${PROJECT_VERSION})
set_tests_properties(install.man_pages install.debian_package PROPERTIES
                     SKIP_RETURN_CODE 77 LABELS install)
set_tests_properties(install.debian_package PROPERTIES TIMEOUT 300)
