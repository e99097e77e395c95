# Where the installation puts the program's files, and the lists of files that
# the install rules and the install test share.

include(GNUInstallDirs)
# The program's private folder: Pellox finds Languages/ and its help file
# beside its executable; bin/pellox links to it.
set(PELLOX_INSTALL_PKGDIR "${CMAKE_INSTALL_LIBDIR}/pellox")
set(PELLOX_INSTALL_FULL_PKGDIR "${CMAKE_INSTALL_FULL_LIBDIR}/pellox")
# Relative to the prefix; systemd-udevd reads /usr/lib/udev/rules.d and /usr/local/lib/udev/rules.d.
set(PELLOX_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Folder of the readers' adapters' udev rule")

# The desktop entry's and AppStream id, also the icon's name: the maker's domain reversed.
string(REPLACE "." ";" pellox_domain_parts "${PELLOX_MAKER_DOMAIN}")
list(REVERSE pellox_domain_parts)
list(JOIN pellox_domain_parts "." pellox_reverse_domain)
set(PELLOX_APP_ID "${pellox_reverse_domain}.Pellox")
set(PELLOX_MIME_TYPE "application/x-pellox-rcf")

# Beside the program: the shipped language files and the help file.
file(GLOB PELLOX_LANGUAGE_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Languages/*.lng")
set(PELLOX_HELP_FILE "")
# The program's icon, which the About box shows too: one SVG and PNG
# renderings, each named <size>.png, for the hicolor theme.
set(PELLOX_ICON_SVG "")
set(PELLOX_ICON_PNGS "")

set(PELLOX_MAN_PAGES pellox-cli)
if(PELLOX_GUI)
  list(APPEND PELLOX_MAN_PAGES pellox)
endif()
