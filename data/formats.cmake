# The picture formats and display modes as the manual page, the xscreensaver
# page and README.md name them; tests/app/install_test.sh holds README.md to
# the same words. A new reader adds its format to the list.
set(PIVORA_PICTURE_FORMATS JPEG GIF BMP PNG HEIC/HEIF AVIF WebP "JPEG XL")
set(PIVORA_DISPLAY_MODES
    "in true colour, through a 256-colour palette, or dithered to eight colours or to black and white")

# "JPEG, GIF, ..., WebP and JPEG XL"
list(POP_BACK PIVORA_PICTURE_FORMATS _last)
list(JOIN PIVORA_PICTURE_FORMATS ", " PIVORA_FORMATS_TEXT)
if(PIVORA_FORMATS_TEXT)
  string(APPEND PIVORA_FORMATS_TEXT " and ${_last}")
else()
  set(PIVORA_FORMATS_TEXT "${_last}")
endif()
list(APPEND PIVORA_PICTURE_FORMATS ${_last})
file(WRITE ${PROJECT_BINARY_DIR}/picture-formats.txt "${PIVORA_FORMATS_TEXT}\n${PIVORA_DISPLAY_MODES}\n")
