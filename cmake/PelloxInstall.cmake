# Where the installation puts the program's files, and the lists of files that
# the install rules and the install test share.

include(GNUInstallDirs)
# The program's private folder; bin/pellox links to it.
set(PELLOX_INSTALL_PKGDIR "${CMAKE_INSTALL_LIBDIR}/pellox")
set(PELLOX_INSTALL_FULL_PKGDIR "${CMAKE_INSTALL_FULL_LIBDIR}/pellox")
# Languages/ and the help file, the same on every architecture. Pellox looks
# for them beside itself (a build tree), then here, by the path from its own
# folder, so that the installed tree can move.
set(PELLOX_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/pellox")
set(PELLOX_INSTALL_FULL_DATADIR "${CMAKE_INSTALL_FULL_DATADIR}/pellox")
file(RELATIVE_PATH PELLOX_DATA_FROM_PROGRAM "${PELLOX_INSTALL_FULL_PKGDIR}" "${PELLOX_INSTALL_FULL_DATADIR}")
# Relative to the prefix; systemd-udevd reads /usr/lib/udev/rules.d and /usr/local/lib/udev/rules.d.
set(PELLOX_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Folder of the readers' adapters' udev rule")

# The desktop entry's and AppStream id, also the icon's name: the maker's domain reversed.
string(REPLACE "." ";" pellox_domain_parts "${PELLOX_MAKER_DOMAIN}")
list(REVERSE pellox_domain_parts)
list(JOIN pellox_domain_parts "." pellox_reverse_domain)
set(PELLOX_APP_ID "${pellox_reverse_domain}.Pellox")
set(PELLOX_MIME_TYPE "application/x-pellox-rcf")

# What the desktop and the Windows installer say about the program and its
# documents, in English and Russian.
set(PELLOX_COMMENT "Find Lanyx-K1, Parvel 2K and Parvel 3K card readers on the serial ports and configure them")
set(PELLOX_COMMENT_RU "Поиск и настройка считывателей Lanyx-K1, Parvel 2K и Parvel 3K на последовательных портах")
set(PELLOX_DOC_TYPE_NAME "Quorvane reader configuration")
set(PELLOX_DOC_TYPE_NAME_RU "Конфигурация считывателя Quorvane")

# The built program's folder (scripts start build/<preset>/src/Pellox). Beside
# the program in the build tree: the shipped language files and the help file,
# which help/ compiles there.
set(PELLOX_PROGRAM_DIR "${PROJECT_BINARY_DIR}/src")
file(GLOB PELLOX_LANGUAGE_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/Languages/*.lng")
set(PELLOX_HELP_FILE "${PELLOX_PROGRAM_DIR}/Pellox.chm")
# The guide of a language is named as its language file (Pellox-Russian.lng).
set(PELLOX_RUSSIAN_HELP_FILE "${PELLOX_PROGRAM_DIR}/Pellox-Russian.chm")
# The program's icon, drawn once large and once on the 16-pixel grid; src/gui/
# renders it to PNG at these sizes for the window and the About box, and the
# hicolor theme gets the large drawing and every rendering.
set(PELLOX_ICON_SVG "${PROJECT_SOURCE_DIR}/src/gui/icons/Pellox.svg")
set(PELLOX_ICON_SVG_16 "${PROJECT_SOURCE_DIR}/src/gui/icons/Pellox-16.svg")
set(PELLOX_ICON_SIZES 16 24 32 48 64 96 128 256)
set(PELLOX_ICON_PNG_DIR "${PROJECT_BINARY_DIR}/src/icons")
set(PELLOX_ICON_PNGS)
foreach(size ${PELLOX_ICON_SIZES})
  list(APPEND PELLOX_ICON_PNGS "${PELLOX_ICON_PNG_DIR}/Pellox-${size}.png")
endforeach()
# On Windows the renderings in one icon file (src/app/): the program's and
# its documents' icon, and its installer's.
set(PELLOX_ICON_ICO "${PROJECT_BINARY_DIR}/src/app/Pellox.ico")

# The update module's file (src/updater), which the program looks for beside itself.
set(PELLOX_UPDATE_MODULE_FILE "pellox-updater${CMAKE_SHARED_MODULE_SUFFIX}")

# The Windows installer and the document type's ProgID that it registers.
set(PELLOX_WINDOWS_INSTALLER "${PROJECT_BINARY_DIR}/Quorvane-Setup-${PROJECT_VERSION}.exe")
set(PELLOX_DOC_PROGID "Quorvane.Document")
# Its settings (Quorvane.nsi) but the version, for it and the tests' installers.
set(PELLOX_INSTALLER_DEFINES PRODUCT=Quorvane "PUBLISHER=${PELLOX_MAKER_NAME}" "COPYRIGHT=${PELLOX_RIGHTS}"
  "COMMENT=${PELLOX_COMMENT}" "COMMENT_RU=${PELLOX_COMMENT_RU}" DOC_EXT=.rcf "DOC_PROGID=${PELLOX_DOC_PROGID}"
  "DOC_TYPE_NAME=${PELLOX_DOC_TYPE_NAME}" "DOC_TYPE_NAME_RU=${PELLOX_DOC_TYPE_NAME_RU}"
  "URL_INFO_ABOUT=${PELLOX_HOMEPAGE_URL}" "HELP_LINK=${PELLOX_HELP_URL}")

set(PELLOX_MAN_PAGES pellox-cli)
if(PELLOX_GUI)
  list(APPEND PELLOX_MAN_PAGES pellox)
endif()
