# Bundled fonts and icons, fetched and checksummed by cmake/Fonts.cmake.
